#include "updater/extract.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include <zip.h>

#include "core/files.h"
#include "core/new_file.h"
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
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void zip_failure(const std::string& what, zip_error_t* error) {
    const std::string text = what + ": " + zip_error_strerror(error);
    throw std::runtime_error(text);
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

// Little-endian numbers read one after another from the bytes of one record. The parsers below
// check the record's length first, so reading past it is a fault of this file, and throws.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}
    std::uint16_t u16() { return static_cast<std::uint16_t>(next(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(next(4)); }
    std::uint64_t u64() { return next(8); }

private:
    std::uint64_t next(std::size_t width) {
        if (width > bytes_.size() - at_) damaged_directory();
        std::uint64_t v = 0;
        for (std::size_t k = width; k-- > 0;) v = (v << 8) | static_cast<unsigned char>(bytes_[at_ + k]);
        at_ += width;
        return v;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
};

constexpr std::uint16_t UTF8_FLAG = 0x800;  // general purpose bit 11
constexpr std::uint16_t UNICODE_PATH_FIELD = 0x7075;
// A size field that says "see the ZIP64 extra field".
constexpr std::uint32_t IN_ZIP64 = 0xFFFFFFFF;

// A central directory record's fixed part; the name, extra fields and comment follow it.
struct CentralHeader {
    static constexpr std::size_t SIZE = 46;
    static constexpr std::uint32_t SIGNATURE = 0x02014b50;  // "PK\1\2"
    std::uint32_t signature = 0;
    std::uint16_t made_by = 0, needed = 0, flags = 0, method = 0, time = 0, date = 0;
    std::uint32_t crc = 0, compressed_size = 0, size = 0;
    std::uint16_t name_length = 0, extra_length = 0, comment_length = 0, disk = 0, internal_attributes = 0;
    std::uint32_t external_attributes = 0, local_header_offset = 0;

    std::uint64_t record_length() const {
        return SIZE + std::uint64_t{name_length} + extra_length + comment_length;
    }
};

// The end of central directory record; its comment follows it.
struct EndRecord {
    static constexpr std::size_t SIZE = 22;
    static constexpr std::uint32_t SIGNATURE = 0x06054b50;  // "PK\5\6"
    std::uint32_t signature = 0;
    std::uint16_t disk = 0, directory_disk = 0, disk_entries = 0, entries = 0;
    std::uint32_t directory_size = 0, directory_offset = 0;
    std::uint16_t comment_length = 0;
};

// The ZIP64 end record's locator, right before the end record.
struct Zip64Locator {
    static constexpr std::size_t SIZE = 20;
    static constexpr std::uint32_t SIGNATURE = 0x07064b50;  // "PK\6\7"
    std::uint32_t signature = 0, end_record_disk = 0;
    std::uint64_t end_record_offset = 0;
    std::uint32_t disks = 0;
};

// The ZIP64 end record's fixed part, whose numbers stand for the end record's.
struct Zip64EndRecord {
    static constexpr std::size_t SIZE = 56;
    static constexpr std::uint32_t SIGNATURE = 0x06064b50;  // "PK\6\6"
    std::uint32_t signature = 0;
    std::uint64_t record_size = 0;
    std::uint16_t made_by = 0, needed = 0;
    std::uint32_t disk = 0, directory_disk = 0;
    std::uint64_t disk_entries = 0, entries = 0, directory_size = 0, directory_offset = 0;
};

// Each parser takes the record's bytes and answers none when they are too few or the
// signature is another.
std::optional<CentralHeader> parse_central_header(std::string_view bytes) {
    if (bytes.size() < CentralHeader::SIZE) return std::nullopt;
    FieldReader f(bytes);
    CentralHeader h;
    h.signature = f.u32();
    h.made_by = f.u16();
    h.needed = f.u16();
    h.flags = f.u16();
    h.method = f.u16();
    h.time = f.u16();
    h.date = f.u16();
    h.crc = f.u32();
    h.compressed_size = f.u32();
    h.size = f.u32();
    h.name_length = f.u16();
    h.extra_length = f.u16();
    h.comment_length = f.u16();
    h.disk = f.u16();
    h.internal_attributes = f.u16();
    h.external_attributes = f.u32();
    h.local_header_offset = f.u32();
    if (h.signature != CentralHeader::SIGNATURE) return std::nullopt;
    return h;
}

std::optional<EndRecord> parse_end_record(std::string_view bytes) {
    if (bytes.size() < EndRecord::SIZE) return std::nullopt;
    FieldReader f(bytes);
    EndRecord r;
    r.signature = f.u32();
    r.disk = f.u16();
    r.directory_disk = f.u16();
    r.disk_entries = f.u16();
    r.entries = f.u16();
    r.directory_size = f.u32();
    r.directory_offset = f.u32();
    r.comment_length = f.u16();
    if (r.signature != EndRecord::SIGNATURE) return std::nullopt;
    return r;
}

std::optional<Zip64Locator> parse_zip64_locator(std::string_view bytes) {
    if (bytes.size() < Zip64Locator::SIZE) return std::nullopt;
    FieldReader f(bytes);
    Zip64Locator l;
    l.signature = f.u32();
    l.end_record_disk = f.u32();
    l.end_record_offset = f.u64();
    l.disks = f.u32();
    if (l.signature != Zip64Locator::SIGNATURE) return std::nullopt;
    return l;
}

std::optional<Zip64EndRecord> parse_zip64_end_record(std::string_view bytes) {
    if (bytes.size() < Zip64EndRecord::SIZE) return std::nullopt;
    FieldReader f(bytes);
    Zip64EndRecord r;
    r.signature = f.u32();
    r.record_size = f.u64();
    r.made_by = f.u16();
    r.needed = f.u16();
    r.disk = f.u32();
    r.directory_disk = f.u32();
    r.disk_entries = f.u64();
    r.entries = f.u64();
    r.directory_size = f.u64();
    r.directory_offset = f.u64();
    if (r.signature != Zip64EndRecord::SIGNATURE) return std::nullopt;
    return r;
}

// An extra field of a record: its id and its data.
struct ExtraField {
    std::uint16_t id = 0;
    std::string_view data;
};

// A record's extra fields in order, as far as they are whole.
std::vector<ExtraField> extra_fields(std::string_view extra) {
    std::vector<ExtraField> fields;
    while (extra.size() >= 4) {
        FieldReader f(extra);
        const std::uint16_t id = f.u16(), size = f.u16();
        if (size > extra.size() - 4) break;
        fields.push_back({id, extra.substr(4, size)});
        extra.remove_prefix(4 + std::size_t{size});
    }
    return fields;
}

// The same entry as libzip's of that index: its CRC and the sizes the record holds itself.
bool same_entry(const CentralHeader& h, const zip_stat_t& st) {
    return (st.valid & ZIP_STAT_CRC) && h.crc == st.crc && (h.size == IN_ZIP64 || h.size == st.size) &&
           (h.compressed_size == IN_ZIP64 || !(st.valid & ZIP_STAT_COMP_SIZE) || h.compressed_size == st.comp_size);
}

// Whether libzip's text `libzip` (a C string) is `stored`: libzip turns a NUL in a stored name
// into a blank, and a C string ends at the first NUL anyway.
bool same_text(std::string_view stored, std::string_view libzip) {
    if (stored.substr(0, stored.find('\0')) == libzip) return true;
    if (stored.size() != libzip.size()) return false;
    for (std::size_t k = 0; k < stored.size(); ++k) {
        if (stored[k] != libzip[k] && !(stored[k] == '\0' && libzip[k] == ' ')) return false;
    }
    return true;
}

// Whether libzip's name of an entry (its raw bytes) comes from this record: it is the stored
// name, or the text of one of its Info-ZIP Unicode path fields, which libzip takes instead
// when the field's CRC is that of the stored name. The field's text follows a version byte
// and that CRC.
bool names_alike(std::string_view stored, std::string_view extra, std::string_view libzip) {
    if (same_text(stored, libzip)) return true;
    for (const ExtraField& field : extra_fields(extra)) {
        if (field.id == UNICODE_PATH_FIELD && field.data.size() >= 5 && same_text(field.data.substr(5), libzip)) {
            return true;
        }
    }
    return false;
}

// The data of the Info-ZIP Unicode path fields among a record's extra fields, in order.
std::vector<std::string> unicode_paths(std::string_view extra) {
    std::vector<std::string> paths;
    for (const ExtraField& field : extra_fields(extra)) {
        if (field.id == UNICODE_PATH_FIELD) paths.emplace_back(field.data);
    }
    return paths;
}

// The central directory's records as stored, read beside libzip: libzip replaces a stored name
// with that of an Info-ZIP Unicode path field and does not tell the general purpose flags,
// while the name that counts is the stored one, decoded by bit 11.
class StoredDirectory {
public:
    struct Record {
        std::string name;  // bytes as stored
        bool utf8 = false;  // general purpose bit 11
    };

    // Finds the directory that libzip read: its entries are `entries` and `names` (libzip's
    // raw names), in this order. As readers of the format do, every "PK\5\6" in the last
    // 64 KiB is a candidate (a stored zip brings its own, and a comment or bytes after the end
    // record may hold one). Readers differ on which end record counts: libzip weighs the
    // local data each directory spans, others take the last. So every candidate whose
    // directory parses whole must agree with libzip's entries, and all of them must name every
    // entry alike; else the archive is refused as damaged, as it is when none agrees. A
    // candidate whose directory does not parse whole (a stored zip's own, whose offsets count
    // from its own start) is passed by, and so is one over an empty directory (a stored empty
    // zip's), which names nothing. Candidates over the same directory are judged once: a
    // comment may hold thousands of copies of the end record.
    StoredDirectory(const std::filesystem::path& archive, const std::vector<zip_stat_t>& entries,
                    const std::vector<std::string>& names)
        : in_(archive, std::ios::binary), length_(std::filesystem::file_size(archive)) {
        const std::uint64_t tail_start = length_ > MAX_TAIL ? length_ - MAX_TAIL : 0;
        std::string tail;
        if (!read_at(tail_start, length_ - tail_start, tail)) damaged_directory();
        std::optional<Span> taken;
        std::set<Directory> judged;
        for (std::size_t at = tail.size() >= EndRecord::SIZE ? tail.size() - EndRecord::SIZE + 1 : 0; at-- > 0;) {
            if (tail.compare(at, 4, "PK\x05\x06") != 0) continue;  // the end record's signature
            const std::optional<Directory> directory = directory_of(tail_start + at);
            if (!directory || !judged.insert(*directory).second) continue;
            const std::optional<Whole> read = whole(*directory, entries, names);
            if (!read || (directory->count == 0 && !entries.empty())) continue;
            if (!read->agrees) damaged_directory();
            if (!taken) {
                taken = read->span;
            } else if (!named_alike(*taken, read->span, entries.size())) {
                damaged_directory();
            }
        }
        if (!taken) damaged_directory();
        next_ = taken->offset;
        end_ = taken->end;
    }

    // The next record, in directory order; the directory was checked whole before.
    Record next() {
        const std::optional<StoredRecord> r = record_at(next_, end_);
        if (!r) damaged_directory();
        next_ += r->header.record_length();
        return Record{r->name, (r->header.flags & UTF8_FLAG) != 0};
    }

private:
    static constexpr std::uint64_t MAX_TAIL = EndRecord::SIZE + 0xFFFF + Zip64Locator::SIZE;

    // The directory an end record names, with the ZIP64 end record's numbers when it has one.
    struct Directory {
        std::uint64_t offset = 0, size = 0, count = 0;
        auto operator<=>(const Directory&) const = default;
    };

    // A candidate's directory: where its first record begins and its last ends.
    struct Span {
        std::uint64_t offset = 0, end = 0;
    };

    // A central directory record as it stands, without its comment.
    struct StoredRecord {
        CentralHeader header;
        std::string name, extra;
    };

    // The directory of the end record at `at`, when the two hold together: with a ZIP64
    // locator before the record, the ZIP64 end record that the locator points at lies between
    // the directory and the locator, and its numbers count; the directory ends at or before
    // the (ZIP64) end record. No layout that libzip reads is refused here or in whole() (a gap
    // before the end record, a comment length past the end of the file), so the directory
    // libzip read is always among those that parse whole, and the comment is not looked at.
    // Nothing of a candidate throws.
    std::optional<Directory> directory_of(std::uint64_t at) {
        std::string bytes;
        if (!read_at(at, EndRecord::SIZE, bytes)) return std::nullopt;
        const std::optional<EndRecord> record = parse_end_record(bytes);
        if (!record) return std::nullopt;
        Directory d{record->directory_offset, record->directory_size, record->entries};
        std::uint64_t directory_limit = at;  // the directory ends here at the latest

        std::optional<Zip64Locator> locator;
        if (at >= Zip64Locator::SIZE && read_at(at - Zip64Locator::SIZE, Zip64Locator::SIZE, bytes)) {
            locator = parse_zip64_locator(bytes);
        }
        if (locator) {
            const std::uint64_t locator_at = at - Zip64Locator::SIZE, zip64_at = locator->end_record_offset;
            if (zip64_at > locator_at || locator_at - zip64_at < Zip64EndRecord::SIZE ||
                !read_at(zip64_at, Zip64EndRecord::SIZE, bytes)) {
                return std::nullopt;
            }
            const std::optional<Zip64EndRecord> zip64 = parse_zip64_end_record(bytes);
            if (!zip64) return std::nullopt;
            d = Directory{zip64->directory_offset, zip64->directory_size, zip64->entries};
            directory_limit = zip64_at;
        }
        if (d.offset > directory_limit || d.size > directory_limit - d.offset) return std::nullopt;
        return d;
    }

    // A directory that parses whole, and whether it lists libzip's entries.
    struct Whole {
        Span span;
        bool agrees = false;
    };

    // The directory when it parses whole, by its structure alone: it is filled exactly by its
    // count of records, each beginning with "PK\1\2". It agrees when it has as many records as
    // libzip has entries, each agreeing with libzip's entry of its index in CRC, sizes and name
    // (names_alike). One pass over the records serves both.
    std::optional<Whole> whole(const Directory& d, const std::vector<zip_stat_t>& entries,
                               const std::vector<std::string>& names) {
        const std::uint64_t end = d.offset + d.size;
        std::uint64_t p = d.offset;
        bool agrees = d.count == entries.size();
        // Each record takes at least 46 bytes, so a count that the size cannot hold ends soon.
        for (std::uint64_t i = 0; i < d.count; ++i) {
            const std::optional<StoredRecord> r = record_at(p, end);
            if (!r) return std::nullopt;
            agrees = agrees && same_entry(r->header, entries[i]) && names_alike(r->name, r->extra, names[i]);
            p += r->header.record_length();
        }
        if (p != end) return std::nullopt;
        return Whole{{d.offset, end}, agrees};
    }

    // Whether two directories that agree with libzip, of `count` records each, name every entry
    // alike: the same general purpose flags, stored name and Unicode path fields.
    bool named_alike(Span a, Span b, std::size_t count) {
        auto naming = [&](Span& s) {
            const std::optional<StoredRecord> r = record_at(s.offset, s.end);
            if (!r) damaged_directory();
            s.offset += r->header.record_length();
            return std::tuple(r->header.flags, r->name, unicode_paths(r->extra));
        };
        for (std::size_t i = 0; i < count; ++i) {
            if (naming(a) != naming(b)) return false;
        }
        return true;
    }

    // The record at `at` when the whole of it lies before `end`.
    std::optional<StoredRecord> record_at(std::uint64_t at, std::uint64_t end) {
        std::string bytes;
        if (at > end || end - at < CentralHeader::SIZE || !read_at(at, CentralHeader::SIZE, bytes)) {
            return std::nullopt;
        }
        const std::optional<CentralHeader> header = parse_central_header(bytes);
        if (!header || header->record_length() > end - at) return std::nullopt;
        StoredRecord r{*header, {}, {}};
        const std::uint64_t name_at = at + CentralHeader::SIZE;
        if (!read_at(name_at, header->name_length, r.name) ||
            !read_at(name_at + header->name_length, header->extra_length, r.extra)) {
            return std::nullopt;
        }
        return r;
    }

    // The n bytes at `at`, when the file holds them all.
    bool read_at(std::uint64_t at, std::uint64_t n, std::string& bytes) {
        if (at > length_ || n > length_ - at) return false;
        bytes.assign(static_cast<std::size_t>(n), '\0');
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(at));
        in_.read(bytes.data(), static_cast<std::streamsize>(n));
        return static_cast<bool>(in_);
    }

    std::ifstream in_;
    std::uint64_t length_ = 0;
    std::uint64_t next_ = 0, end_ = 0;
};

Archive open_archive(const std::filesystem::path& archive) {
    int code = 0;
    // Without ZIP_CHECKCONS: libzip would refuse two entries of one name before any is
    // written, with its own English text; the seen-set below refuses the second in turn.
    zip_t* z = zip_open(core::path_utf8(archive).c_str(), ZIP_RDONLY, &code);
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
    if (!entry) zip_failure("cannot read " + core::path_utf8(target.filename()), zip_get_error(z));
    // Exclusive: nothing of that name may stand there, not even a link, which is never
    // followed.
    errno = 0;
    File out(core::create_new_file(target));
    if (!out) {
        if (errno == EEXIST) {
            throw std::filesystem::filesystem_error("file exists", target,
                                                    std::make_error_code(std::errc::file_exists));
        }
        throw std::filesystem::filesystem_error("cannot create", target, std::make_error_code(std::errc::io_error));
    }
    std::vector<char> buffer(1 << 16);
    std::uint64_t written = 0;
    for (;;) {
        // Asking for one byte past what is left shows an entry that holds more than it says.
        const std::uint64_t left = declared - written;
        const zip_uint64_t want = left + 1 < buffer.size() ? left + 1 : buffer.size();
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), want);
        if (n < 0) zip_failure("cannot read " + core::path_utf8(target.filename()), zip_file_get_error(entry.get()));
        if (n == 0) break;
        if (static_cast<std::uint64_t>(n) > left) {
            throw std::runtime_error(core::path_utf8(target.filename()) + ": more data than the archive declares");
        }
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out.get()) != static_cast<std::size_t>(n)) {
            throw std::filesystem::filesystem_error("cannot write", target, std::make_error_code(std::errc::io_error));
        }
        written += static_cast<std::uint64_t>(n);
    }
    if (written != declared) {
        throw std::runtime_error(core::path_utf8(target.filename()) + ": less data than the archive declares");
    }
    if (std::fclose(out.release()) != 0) {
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

    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name) zip_failure("cannot read the update archive", zip_get_error(z.get()));
        names.emplace_back(name);
    }
    StoredDirectory directory(archive, stats, names);
    std::filesystem::create_directories(destination);
    std::set<std::u32string> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const zip_stat_t& st = stats[static_cast<std::size_t>(i)];
        const StoredDirectory::Record stored = directory.next();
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
        for (std::size_t k = 1; k < parts.size(); ++k) target /= core::utf8_path(parts[k]);
        if (!seen.insert(case_fold(core::decode_utf8(core::path_utf8(target)))).second) {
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
