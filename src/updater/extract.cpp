#include "updater/extract.h"

#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <zip.h>

#include "core/user_error.h"
#include "core/utf8.h"
#include "updater/case_fold.h"
#include "updater/manifest.h"

namespace updater {
namespace {

constexpr std::uint32_t UNIX_TYPE_MASK = 0170000;
constexpr std::uint32_t UNIX_SYMLINK = 0120000;

struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

[[noreturn]] void zip_failure(const std::string& what, zip_error_t* error) {
    const std::string text = what + ": " + zip_error_strerror(error);
    throw std::runtime_error(text);
}

std::filesystem::path utf8_path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_text(const std::filesystem::path& p) {
    const std::u8string s = p.generic_u8string();
    return std::string(s.begin(), s.end());
}

bool unsafe_component(const std::string& c) {
    return c == ".." || c.find(':') != std::string::npos || c.back() == ' ' || c.back() == '.';
}

Archive open_archive(const std::filesystem::path& archive) {
    int code = 0;
    // Without ZIP_CHECKCONS: libzip would refuse two entries of one name before any is
    // written, with its own English text; the seen-set below refuses the second in turn.
    zip_t* z = zip_open(path_text(archive).c_str(), ZIP_RDONLY, &code);
    if (!z) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string text = std::string("cannot read the update archive: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error(text);
    }
    return Archive(z);
}

void copy_entry(zip_t* z, zip_uint64_t index, std::uint64_t declared, const std::filesystem::path& target) {
    // Opened before the target exists: an encrypted or unsupported entry leaves no file.
    Entry entry(zip_fopen_index(z, index, 0));
    if (!entry) zip_failure("cannot read " + path_text(target.filename()), zip_get_error(z));
    if (std::filesystem::exists(std::filesystem::symlink_status(target))) {
        throw std::filesystem::filesystem_error("file exists", target,
                                                std::make_error_code(std::errc::file_exists));
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::filesystem::filesystem_error("cannot create", target,
                                                std::make_error_code(std::errc::io_error));
    }
    std::vector<char> buffer(1 << 16);
    std::uint64_t written = 0;
    for (;;) {
        // Asking for one byte past what is left shows an entry that holds more than it says.
        const std::uint64_t left = declared - written;
        const zip_uint64_t want = left + 1 < buffer.size() ? left + 1 : buffer.size();
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), want);
        if (n < 0) zip_failure("cannot read " + path_text(target.filename()), zip_file_get_error(entry.get()));
        if (n == 0) break;
        if (static_cast<std::uint64_t>(n) > left) {
            throw std::runtime_error(path_text(target.filename()) + ": more data than the archive declares");
        }
        out.write(buffer.data(), n);
        written += static_cast<std::uint64_t>(n);
    }
    if (written != declared) {
        throw std::runtime_error(path_text(target.filename()) + ": less data than the archive declares");
    }
    out.close();
    if (!out) {
        throw std::filesystem::filesystem_error("cannot write", target, std::make_error_code(std::errc::io_error));
    }
}

}  // namespace

void extract(const std::filesystem::path& archive, const std::filesystem::path& destination) {
    Archive z = open_archive(archive);
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    if (count < 0) zip_failure("cannot read the update archive", zip_get_error(z.get()));

    std::vector<std::uint64_t> sizes(static_cast<std::size_t>(count));
    if (static_cast<std::uint64_t>(count) > MAX_ENTRIES) throw core::UserError(TOO_LARGE);
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            zip_failure("cannot read the update archive", zip_get_error(z.get()));
        }
        sizes[static_cast<std::size_t>(i)] = st.size;
        total += st.size;  // each size is below 2^64 and there are at most 5000 of them
        if (total > MAX_UNPACKED || st.size > MAX_UNPACKED) throw core::UserError(TOO_LARGE);
    }

    std::filesystem::create_directories(destination);
    std::set<std::u32string> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // Strict: code page 437 unless the entry's UTF-8 flag is set; libzip gives UTF-8.
        const char* raw = zip_get_name(z.get(), index, ZIP_FL_ENC_STRICT);
        if (!raw) zip_failure("cannot read the update archive", zip_get_error(z.get()));
        std::string name(raw);  // ends at the first NUL
        if (!core::valid_utf8(name)) throw core::UserError(UNSAFE_PATH);
        for (char& c : name) {
            if (c == '\\') c = '/';
        }

        std::vector<std::string> parts;
        std::size_t start = 0;
        while (start <= name.size()) {
            const std::size_t slash = std::min(name.find('/', start), name.size());
            std::string part = name.substr(start, slash - start);
            if (!part.empty() && part != ".") parts.push_back(std::move(part));
            start = slash + 1;
        }

        std::uint8_t opsys = 0;
        std::uint32_t attributes = 0;
        if (zip_file_get_external_attributes(z.get(), index, 0, &opsys, &attributes) != 0) {
            zip_failure("cannot read the update archive", zip_get_error(z.get()));
        }
        const bool symlink = ((attributes >> 16) & UNIX_TYPE_MASK) == UNIX_SYMLINK;
        bool unsafe = name.starts_with('/') || parts.size() < 2 || parts[0] != TOP_FOLDER || symlink;
        for (const auto& p : parts) unsafe = unsafe || unsafe_component(p);
        if (unsafe) throw core::UserError(UNSAFE_PATH);

        std::filesystem::path target = destination;
        for (std::size_t k = 1; k < parts.size(); ++k) target /= utf8_path(parts[k]);
        if (!seen.insert(case_fold(core::decode_utf8(path_text(target)))).second) {
            throw core::UserError(DUPLICATE_NAME);
        }

        if (name.ends_with('/')) {
            std::filesystem::create_directories(target);
            continue;
        }
        std::filesystem::create_directories(target.parent_path());
        copy_entry(z.get(), index, sizes[static_cast<std::size_t>(i)], target);
        // A program packed on a Unix system keeps its execute bits (Windows has none to keep).
        if ((attributes >> 16) & 0111) {
            std::error_code ignored;
            std::filesystem::permissions(target,
                                         std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_exec,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    z.reset();

    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(destination / PRODUCT_EXE))) {
        throw core::UserError(NO_PROGRAM);
    }
}

}  // namespace updater
