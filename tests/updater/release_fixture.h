#pragma once
// What the update tests build themselves: an Ed25519 key pair and signed envelopes, ZIP files
// written byte by byte (so a test can lie about sizes, names, extra fields and attributes,
// repeat a name, or forge an end record), and an HTTPS client that answers from memory.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sodium.h>
#include <zlib.h>

#include "core/base64.h"
#include "core/json_text.h"
#include "platform/https.h"

namespace release_fixture {

struct KeyPair {
    std::array<unsigned char, 32> public_key{};
    std::array<unsigned char, 64> secret_key{};
    KeyPair() {
        if (sodium_init() < 0) throw std::runtime_error("sodium");
        crypto_sign_keypair(public_key.data(), secret_key.data());
    }
    std::string sign(const std::string& payload) const {
        std::string sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                             secret_key.data());
        return sig;
    }
    std::string envelope(const std::string& payload) const {
        core::Json e = core::Json::object();
        e["payload"] = core::base64_encode(payload);
        e["signature"] = core::base64_encode(sign(payload));
        return core::dump(e);
    }
};

inline std::string sha256_hex(const std::string& bytes) {
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : d) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

inline core::Json manifest_for(const std::string& version, const std::string& archive) {
    core::Json m = core::Json::object();
    m["version"] = version;
    m["app"] = "Pelq-Fishing-Update-v1";
    m["file"] = "SorelFishingBot-Online-" + version + "-Windows-x64.zip";
    m["size"] = archive.size();
    m["sha256"] = sha256_hex(archive);
    m["notes"] = "แก้ไขการตกปลา";
    return m;
}

struct ZipEntry {
    std::string name;  // stored bytes as they stand
    std::string data;
    bool utf8_flag = true;
    std::uint32_t external = 0;                // external attributes
    std::optional<std::uint32_t> declared;     // uncompressed size claimed; data size otherwise
    std::optional<std::uint32_t> crc;          // CRC claimed; the real one otherwise
    std::string extra;                         // extra fields, in both headers
    bool deflate = false;                      // the data deflated (method 8), else stored
};

inline ZipEntry file(std::string name, std::string data = "x") {
    ZipEntry e;
    e.name = std::move(name);
    e.data = std::move(data);
    return e;
}
inline ZipEntry folder(std::string name) { return file(std::move(name), ""); }

// An Info-ZIP Unicode path field naming the entry `unicode`, valid for the stored name
// `stored` (it carries that name's CRC, as a reader checks).
inline std::string unicode_path_field(const std::string& stored, const std::string& unicode) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size())));
    std::string body = "\x01";
    for (int k = 0; k < 4; ++k) body += static_cast<char>((crc >> (8 * k)) & 0xFF);
    body += unicode;
    const std::size_t n = body.size();
    return std::string{'\x75', '\x70', static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)} + body;
}

inline void put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
inline void put64(std::string& s, std::uint64_t v) {
    put32(s, static_cast<std::uint32_t>(v));
    put32(s, static_cast<std::uint32_t>(v >> 32));
}

// The end of central directory record (22 bytes), for `comment_length` bytes of comment.
inline std::string end_record(std::uint32_t count, std::uint32_t size, std::uint32_t offset,
                              std::uint32_t comment_length = 0) {
    std::string out;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, size);
    put32(out, offset);
    put16(out, comment_length);
    return out;
}

// The ZIP64 end of central directory record (56 bytes) and its locator (20 bytes), which
// says the record begins at `record_offset`.
inline std::string zip64_end_record(std::uint64_t count, std::uint64_t size, std::uint64_t offset) {
    std::string out;
    put32(out, 0x06064b50);
    put64(out, 44);  // what follows this field
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, count);
    put64(out, count);
    put64(out, size);
    put64(out, offset);
    return out;
}
inline std::string zip64_locator(std::uint64_t record_offset) {
    std::string out;
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, record_offset);
    put32(out, 1);
    return out;
}

// Raw deflate (no zlib header), as a ZIP entry of method 8 holds it.
inline std::string deflated(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    return out;
}

// A ZIP of the entries, local headers and central directory agreeing with each other, with
// no comment; with zip64, its end is a ZIP64 end record and locator before an end record
// whose fields all say "see ZIP64".
inline std::string make_zip(const std::vector<ZipEntry>& entries, bool zip64 = false) {
    std::string out, central;
    for (const ZipEntry& e : entries) {
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = e.crc.value_or(static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()))));
        const std::uint32_t size = e.declared.value_or(static_cast<std::uint32_t>(e.data.size()));
        const std::string packed = e.deflate ? deflated(e.data) : e.data;
        const std::uint32_t method = e.deflate ? 8 : 0;
        const std::uint32_t flags = e.utf8_flag ? 0x800 : 0;
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flags);
        put16(out, method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        put32(out, static_cast<std::uint32_t>(packed.size()));
        put32(out, size);
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, static_cast<std::uint32_t>(e.extra.size()));
        out += e.name;
        out += e.extra;
        out += packed;

        put32(central, 0x02014b50);
        put16(central, 0x0314);  // made by Unix, so the upper attribute bits are a mode
        put16(central, 20);
        put16(central, flags);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, static_cast<std::uint32_t>(packed.size()));
        put32(central, size);
        put16(central, static_cast<std::uint32_t>(e.name.size()));
        put16(central, static_cast<std::uint32_t>(e.extra.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, e.external);
        put32(central, offset);
        central += e.name;
        central += e.extra;
    }
    const auto cd_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    if (zip64) {
        const std::uint64_t record_offset = out.size();
        out += zip64_end_record(entries.size(), central.size(), cd_offset);
        out += zip64_locator(record_offset);
        out += end_record(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    } else {
        out += end_record(static_cast<std::uint32_t>(entries.size()), static_cast<std::uint32_t>(central.size()),
                          cd_offset);
    }
    return out;
}

// A ZIP of make_zip's with `comment` as its archive comment.
inline std::string with_comment(std::string zip, const std::string& comment) {
    const std::size_t at = zip.size() - 2;  // the end record's comment length
    zip[at] = static_cast<char>(comment.size() & 0xFF);
    zip[at + 1] = static_cast<char>((comment.size() >> 8) & 0xFF);
    return zip + comment;
}

// The central directory of a ZIP of make_zip's without ZIP64 or comment, as it stands.
inline std::string central_directory(const std::string& zip) {
    auto u32_at = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(zip[at + static_cast<std::size_t>(k)]);
        return v;
    };
    const std::size_t end = zip.size() - 22;
    return zip.substr(u32_at(end + 16), u32_at(end + 12));
}

// Answers every request with one status and body, handed over in pieces of `piece` bytes.
class MemoryHttps : public platform::Https {
public:
    int status = 200;
    std::string body;
    std::size_t piece = 16384;
    std::vector<platform::HttpsRequest> requests;
    std::size_t delivered = 0;  // bytes the sink took before it stopped reading
    // The connection goes quiet after this many bytes of the body: send() then times out.
    std::optional<std::size_t> silent_after;

    // As the system's clients do: for a 2xx status an empty piece first, then the body.
    int send(const platform::HttpsRequest& request, const platform::HttpsSink& sink) override {
        requests.push_back(request);
        delivered = 0;
        if (status < 200 || status > 299) return status;
        if (!sink(std::string_view())) return status;
        const std::size_t end = std::min(body.size(), silent_after.value_or(body.size()));
        for (std::size_t at = 0; at < end; at += piece) {
            const std::string_view p = std::string_view(body).substr(at, std::min(piece, end - at));
            delivered += p.size();
            if (!sink(p)) return status;
        }
        if (silent_after) throw platform::HttpsError("timed out: no data for 30 s");
        return status;
    }
};

}  // namespace release_fixture
