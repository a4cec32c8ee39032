#include "core/files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/new_file.h"

namespace core {
namespace {

// Names tried before giving up: one clash of 64 random bits is already a rarity.
constexpr int TEMPORARY_ATTEMPTS = 16;

// The reason the last failed call left in errno; the streams themselves keep none.
std::error_code last_error(std::errc otherwise) {
    const int e = errno;
    return e != 0 ? std::error_code(e, std::generic_category()) : std::make_error_code(otherwise);
}

// A temporary sibling of `path` under a name no user file has, created only where nothing of
// that name exists.
std::pair<std::filesystem::path, std::FILE*> create_temporary(const std::filesystem::path& path) {
    thread_local std::mt19937_64 random{(std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}()};
    for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS; ++attempt) {
        auto tmp = temporary_sibling(path, random());
        errno = 0;
        if (std::FILE* file = create_new_file(tmp)) return {tmp, file};
        if (errno != EEXIST) {
            throw std::runtime_error("cannot write " + path_utf8(path) + ": " +
                                     last_error(std::errc::permission_denied).message());
        }
    }
    throw std::runtime_error("cannot write " + path_utf8(path) + ": " +
                             std::make_error_code(std::errc::file_exists).message());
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

std::filesystem::path temporary_sibling(const std::filesystem::path& path, std::uint64_t random) {
    char hex[16];
    const auto digits = static_cast<std::size_t>(std::to_chars(std::begin(hex), std::end(hex), random, 16).ptr - hex);
    // to_chars drops leading zeros; the name keeps one length.
    std::string part(sizeof hex - digits, '0');
    part.append(hex, digits);
    auto tmp = path;
    tmp += "." + part + ".tmp";
    return tmp;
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
    // Read in pieces up to the limit: a small file costs its own size, not the limit's. The
    // size the folder tells is only a hint, since the file may grow while it is read.
    constexpr std::size_t PIECE = 64 * 1024;
    std::string bytes;
    const std::uintmax_t told = std::filesystem::file_size(path, ec);
    // One byte past the told size shows the end in the first read.
    std::size_t piece = ec ? PIECE : static_cast<std::size_t>(std::min<std::uintmax_t>(told + 1, PIECE));
    while (bytes.size() < max_bytes && in) {
        const std::size_t have = bytes.size();
        const std::size_t want = std::min(piece, max_bytes - have);
        piece = PIECE;
        bytes.resize(have + want);
        errno = 0;
        in.read(bytes.data() + have, static_cast<std::streamsize>(want));
        bytes.resize(have + static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw std::system_error(last_error(std::errc::io_error), path_utf8(path));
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

    auto [tmp, file] = create_temporary(path);
    errno = 0;
    std::error_code reason;
    // The replacement keeps the bits the user gave the file (a private one stays private); they
    // are set before any byte goes in.
    if (std::filesystem::is_regular_file(target) && !set_file_permissions(file, target.permissions())) {
        reason = last_error(std::errc::permission_denied);
    }
    // On the disk before the rename: otherwise a power cut can leave the name on an empty file.
    if (!reason && (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || !flush_to_disk(file))) {
        reason = last_error(std::errc::io_error);
    }
    if (std::fclose(file) != 0 && !reason) reason = last_error(std::errc::io_error);
    if (reason) {
        std::filesystem::remove(tmp, ec);
        throw std::runtime_error("cannot write " + path_utf8(path) + ": " + reason.message());
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        const auto why = ec.message();
        std::filesystem::remove(tmp, ec);
        throw std::runtime_error("cannot replace " + path_utf8(path) + ": " + why);
    }
    flush_folder_to_disk(path.parent_path());
}

}  // namespace core
