#include "updater/extract.h"

#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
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

// Code page 437 from 0x80 on; below, it is ASCII.
constexpr char16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::string cp437_to_utf8(std::string_view bytes) {
    std::u32string text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += b < 0x80 ? char32_t{b} : char32_t{CP437_HIGH[b - 0x80]};
    }
    return core::encode_utf8(text);
}

[[noreturn]] void damaged_directory() {
    throw std::runtime_error("cannot read the update archive: its central directory is damaged");
}

std::uint64_t little_endian(std::string_view bytes, std::size_t at, std::size_t width) {
    if (at + width > bytes.size()) damaged_directory();
    std::uint64_t v = 0;
    for (std::size_t k = width; k-- > 0;) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
    return v;
}

// The central directory's records as stored, read beside libzip: libzip replaces a stored name
// with that of an Info-ZIP Unicode path field and does not tell the general purpose flags,
// while the name that counts is the stored one, decoded by bit 11.
class StoredDirectory {
public:
    struct Record {
        std::string name;  // bytes as stored
        bool utf8 = false;  // general purpose bit 11
        std::uint32_t crc = 0;
        std::uint32_t packed = 0, size = 0;  // 0xFFFFFFFF: the sizes are in a ZIP64 field
    };

    explicit StoredDirectory(const std::filesystem::path& archive) : in_(archive, std::ios::binary) {
        const std::uint64_t length = std::filesystem::file_size(archive);
        const std::uint64_t tail_start = length > MAX_TAIL ? length - MAX_TAIL : 0;
        const std::string tail = read_at(tail_start, static_cast<std::size_t>(length - tail_start));
        // The first end record from the front of the tail whose directory lies before it, as
        // libzip takes it: a comment may hold the signature too.
        for (std::size_t at = 0; at + EOCD_SIZE <= tail.size(); ++at) {
            if (tail.compare(at, 4, "PK\x05\x06") != 0) continue;
            std::uint64_t end = tail_start + at, size = little_endian(tail, at + 12, 4),
                          offset = little_endian(tail, at + 16, 4);
            if (at >= LOCATOR_SIZE && tail.compare(at - LOCATOR_SIZE, 4, "PK\x06\x07") == 0) {
                end = little_endian(tail, at - LOCATOR_SIZE + 8, 8);
                if (end > length) continue;
                const std::string record = read_at(end, ZIP64_EOCD_SIZE);
                if (record.compare(0, 4, "PK\x06\x06") != 0) continue;
                size = little_endian(record, 40, 8);
                offset = little_endian(record, 48, 8);
            }
            if (offset > end || size > end - offset) continue;
            next_ = offset;
            end_ = offset + size;
            return;
        }
        damaged_directory();
    }

    // The next record, in directory order.
    Record next() {
        const std::string header = read_at(next_, CDH_SIZE);
        if (header.compare(0, 4, "PK\x01\x02") != 0) damaged_directory();
        Record r;
        r.utf8 = (little_endian(header, 8, 2) & 0x800) != 0;
        r.crc = static_cast<std::uint32_t>(little_endian(header, 16, 4));
        r.packed = static_cast<std::uint32_t>(little_endian(header, 20, 4));
        r.size = static_cast<std::uint32_t>(little_endian(header, 24, 4));
        const std::uint64_t name_length = little_endian(header, 28, 2);
        const std::uint64_t rest = little_endian(header, 30, 2) + little_endian(header, 32, 2);
        if (CDH_SIZE + name_length + rest > end_ - next_) damaged_directory();
        r.name = read_at(next_ + CDH_SIZE, static_cast<std::size_t>(name_length));
        next_ += CDH_SIZE + name_length + rest;
        return r;
    }

private:
    static constexpr std::size_t EOCD_SIZE = 22, LOCATOR_SIZE = 20, ZIP64_EOCD_SIZE = 56, CDH_SIZE = 46;
    static constexpr std::uint64_t MAX_TAIL = EOCD_SIZE + 0xFFFF + LOCATOR_SIZE;

    std::string read_at(std::uint64_t at, std::size_t n) {
        std::string bytes(n, '\0');
        in_.seekg(static_cast<std::streamoff>(at));
        in_.read(bytes.data(), static_cast<std::streamsize>(n));
        if (!in_) damaged_directory();
        return bytes;
    }

    std::ifstream in_;
    std::uint64_t next_ = 0, end_ = 0;
};

// The same entry as libzip's of that index: its CRC and the sizes the record holds itself.
bool same_entry(const StoredDirectory::Record& r, const zip_stat_t& st) {
    constexpr std::uint32_t IN_ZIP64 = 0xFFFFFFFF;
    return (st.valid & ZIP_STAT_CRC) && r.crc == st.crc && (r.size == IN_ZIP64 || r.size == st.size) &&
           (r.packed == IN_ZIP64 || !(st.valid & ZIP_STAT_COMP_SIZE) || r.packed == st.comp_size);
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

    if (static_cast<std::uint64_t>(count) > MAX_ENTRIES) throw core::UserError(TOO_LARGE);
    std::vector<zip_stat_t> stats(static_cast<std::size_t>(count));
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t& st = stats[static_cast<std::size_t>(i)];
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            zip_failure("cannot read the update archive", zip_get_error(z.get()));
        }
        total += st.size;  // each size is below 2^64 and there are at most 5000 of them
        if (total > MAX_UNPACKED || st.size > MAX_UNPACKED) throw core::UserError(TOO_LARGE);
    }

    StoredDirectory directory(archive);
    std::filesystem::create_directories(destination);
    std::set<std::u32string> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const zip_stat_t& st = stats[static_cast<std::size_t>(i)];
        const StoredDirectory::Record stored = directory.next();
        if (!same_entry(stored, st)) damaged_directory();
        std::string name = stored.name.substr(0, stored.name.find('\0'));
        if (!stored.utf8) {
            name = cp437_to_utf8(name);
        } else if (!core::valid_utf8(name)) {
            throw core::UserError(UNSAFE_PATH);
        }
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
        copy_entry(z.get(), index, st.size, target);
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
