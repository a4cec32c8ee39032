#include "core/files.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace core {
namespace {

// The reason the last failed stream call left in errno; the streams themselves keep none.
std::error_code last_error(std::errc otherwise) {
    const int e = errno;
    return e != 0 ? std::error_code(e, std::generic_category()) : std::make_error_code(otherwise);
}

}  // namespace

std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_utf8(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::string read_file_head(const std::filesystem::path& path, std::size_t max_bytes) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        throw std::system_error(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory),
                                path_utf8(path));
    }
    if (std::filesystem::is_directory(path, ec)) {
        throw std::system_error(std::make_error_code(std::errc::is_a_directory), path_utf8(path));
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::system_error(last_error(std::errc::permission_denied), path_utf8(path));
    std::string bytes(max_bytes, '\0');
    errno = 0;
    in.read(bytes.data(), static_cast<std::streamsize>(max_bytes));
    if (in.bad()) throw std::system_error(last_error(std::errc::io_error), path_utf8(path));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void write_file_atomic(const std::filesystem::path& path, const std::string& bytes) {
    // A file the user made read-only stays as it is. The rename below would replace it all the
    // same (it needs only the folder's permission), and root may open anything.
    std::error_code ec;
    const auto target = std::filesystem::status(path, ec);
    if (std::filesystem::exists(target) &&
        (target.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
        throw std::runtime_error("cannot replace " + path_utf8(path) + ": " +
                                 std::make_error_code(std::errc::permission_denied).message());
    }
    auto tmp = path;
    tmp += ".tmp";
    {
        errno = 0;
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw std::runtime_error("cannot write " + path_utf8(tmp) + ": " +
                                     last_error(std::errc::permission_denied).message());
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        out.close();
        if (!out) {
            const auto reason = last_error(std::errc::io_error).message();
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            throw std::runtime_error("cannot write " + path_utf8(tmp) + ": " + reason);
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        const auto reason = ec.message();
        std::filesystem::remove(tmp, ec);
        throw std::runtime_error("cannot replace " + path_utf8(path) + ": " + reason);
    }
}

}  // namespace core
