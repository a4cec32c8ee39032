#pragma once
// What the update tests build themselves: an Ed25519 key pair and signed envelopes, ZIP files
// written byte by byte (so a test can lie about sizes, names, extra fields and attributes,
// and repeat a name), and an HTTPS client that answers from memory.
#include <array>
#include <cstdint>
#include <optional>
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

// A ZIP of stored entries, local headers and central directory agreeing with each other.
inline std::string make_zip(const std::vector<ZipEntry>& entries) {
    std::string out, central;
    auto u16 = [](std::string& s, std::uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    for (const ZipEntry& e : entries) {
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = e.crc.value_or(static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()))));
        const std::uint32_t size = e.declared.value_or(static_cast<std::uint32_t>(e.data.size()));
        const std::uint32_t flags = e.utf8_flag ? 0x800 : 0;
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, flags);
        u16(out, 0);  // stored
        u16(out, 0);
        u16(out, 0x21);
        u32(out, crc);
        u32(out, static_cast<std::uint32_t>(e.data.size()));
        u32(out, size);
        u16(out, static_cast<std::uint32_t>(e.name.size()));
        u16(out, static_cast<std::uint32_t>(e.extra.size()));
        out += e.name;
        out += e.extra;
        out += e.data;

        u32(central, 0x02014b50);
        u16(central, 0x0314);  // made by Unix, so the upper attribute bits are a mode
        u16(central, 20);
        u16(central, flags);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0x21);
        u32(central, crc);
        u32(central, static_cast<std::uint32_t>(e.data.size()));
        u32(central, size);
        u16(central, static_cast<std::uint32_t>(e.name.size()));
        u16(central, static_cast<std::uint32_t>(e.extra.size()));
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, e.external);
        u32(central, offset);
        central += e.name;
        central += e.extra;
    }
    const auto cd_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, static_cast<std::uint32_t>(entries.size()));
    u16(out, static_cast<std::uint32_t>(entries.size()));
    u32(out, static_cast<std::uint32_t>(central.size()));
    u32(out, cd_offset);
    u16(out, 0);
    return out;
}

// Answers every request with one status and body, handed over in pieces of `piece` bytes.
class MemoryHttps : public platform::Https {
public:
    int status = 200;
    std::string body;
    std::size_t piece = 16384;
    std::vector<platform::HttpsRequest> requests;
    std::size_t delivered = 0;  // bytes the sink took before it stopped reading

    int send(const platform::HttpsRequest& request, const platform::HttpsSink& sink) override {
        requests.push_back(request);
        delivered = 0;
        if (status < 200 || status > 299) return status;
        for (std::size_t at = 0; at < body.size(); at += piece) {
            const std::string_view p = std::string_view(body).substr(at, piece);
            delivered += p.size();
            if (!sink(p)) break;
        }
        return status;
    }
};

}  // namespace release_fixture
