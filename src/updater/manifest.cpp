/*
 * Fetches the release manifest and decides whether it can be acted on. check() gathers the answer
 * body under a byte limit, judges the HTTP status, then hands the body to verify_manifest(), which
 * unwraps the envelope, verifies the signature over the decoded payload bytes and tests the fields
 * one by one. Malformed structure is thrown as ManifestError, while most refused field values
 * carry a core::UserError text. install() relies on these tests when it builds the download URL
 * and compares size and digest.
 */
#include "updater/manifest.h"

#include <algorithm>
#include <map>

#include <sodium.h>

#include "core/base64.h"
#include "core/json_reader.h"
#include "core/user_error.h"
#include "core/utf8.h"

namespace updater {
namespace {

// Deep enough for any manifest; a hostile body cannot nest further.
constexpr std::size_t MAX_DEPTH = 32;
constexpr std::size_t MAX_NOTES_CHARS = 4000;

// The reference points into the object passed in, so that object must outlive it and stay
// unmodified.
const core::Json& member(const core::Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) throw ManifestError(std::string("missing key \"") + key + "\"");
    return *it;
}

std::string strict_base64(const core::Json& envelope, const char* key) {
    const core::Json& v = member(envelope, key);
    if (!v.is_string()) throw ManifestError(std::string("\"") + key + "\" is not text");
    std::optional<std::string> bytes = core::base64_decode(v.get_ref<const std::string&>());
    if (!bytes) throw ManifestError(std::string("\"") + key + "\" is not strict Base64");
    return *bytes;
}

core::Json parse_object(std::string_view text, const char* what) {
    if (!core::valid_utf8(text)) throw ManifestError(std::string(what) + " is not UTF-8 text");
    std::optional<core::Json> v = core::parse_json_bounded(text, MAX_DEPTH);
    if (!v) throw ManifestError(std::string(what) + " is not JSON");
    if (!v->is_object()) throw ManifestError(std::string(what) + " is not a JSON object");
    return std::move(*v);
}

// sodium_init() returns 1 when the library is already initialised, so repeated calls pass and a
// negative result alone is a failure.
void ensure_sodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

// Lower case matters: install() compares this text for equality with the output of to_hex(), which
// writes a-f in lower case.
bool lower_hex64(const std::string& s) {
    return s.size() == 64 &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

Version version(std::string_view text) {
    Version out{};
    std::size_t group = 0;
    int digits = 0;
    if (!core::valid_utf8(text)) throw core::UserError(BAD_VERSION);
    for (char32_t c : core::decode_utf8(text)) {
        if (c == U'.') {
            // Refuses an empty group, as in "1..2", and a third dot, which would move group past
            // the end of the array.
            if (digits == 0 || group == 2) throw core::UserError(BAD_VERSION);
            ++group;
            digits = 0;
            continue;
        }
        const int d = core::digit_value(c);
        // The digit count is tested before the digit is added, so a group stays at 9999 or below.
        // Leading zeros count as digits but not in the value: "1.02.3" gives {1, 2, 3}, equal to
        // "1.2.3".
        if (d < 0 || digits == 4) throw core::UserError(BAD_VERSION);
        out[group] = out[group] * 10 + d;
        ++digits;
    }
    // Catches text that ends early: "1.2" stops in group 1, and "1.2." reaches group 2 with no
    // digit.
    if (group != 2 || digits == 0) throw core::UserError(BAD_VERSION);
    return out;
}

Version version(const core::Json& value) {
    if (!value.is_string()) throw core::UserError(BAD_VERSION);
    return version(value.get_ref<const std::string&>());
}

core::Json verify_manifest(std::string_view raw, const std::array<unsigned char, 32>& key) {
    const core::Json envelope = parse_object(raw, "the update answer");
    const std::string payload = strict_base64(envelope, "payload");
    const std::string signature = strict_base64(envelope, "signature");

    ensure_sodium();
    // The length test must come first, because the verify call takes no signature length and reads
    // crypto_sign_BYTES bytes from the pointer.
    if (signature.size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                    reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                                    key.data()) != 0) {
        throw InvalidSignature();
    }

    core::Json manifest = parse_object(payload, "the signed manifest");
    const core::Json& ver = member(manifest, "version");
    // Called for its exceptions; the result is dropped. Once it returns, the value is known to be
    // a string, which the get_ref below needs.
    version(ver);
    const std::string& ver_text = ver.get_ref<const std::string&>();
    if (member(manifest, "app") != APP_TAG) throw core::UserError(NOT_OURS);
    // The name must repeat the version text exactly as written, so "1.2.3" requires
    // "SorelFishingBot-Online-1.2.3-Windows-x64.zip". A value that is not a string compares
    // unequal and is refused here too.
    if (member(manifest, "file") != "SorelFishingBot-Online-" + ver_text + "-Windows-x64.zip") {
        throw core::UserError(BAD_FILE_NAME);
    }
    const core::Json& size = member(manifest, "size");
    // JSON integers only: 1.0 and 1e3 are reals here and fail, as do booleans.
    const bool size_ok = (size.is_number_integer() && size.is_number_unsigned())
                             ? size.get<std::uint64_t>() >= 1 && size.get<std::uint64_t>() <= MAX_SIZE
                             : size.is_number_integer() && size.get<std::int64_t>() >= 1 &&
                                   size.get<std::int64_t>() <= MAX_SIZE;
    // The lower bound of 1 also keeps the progress percentage in install.cpp from dividing by
    // zero.
    if (!size_ok) throw core::UserError(BAD_SIZE);
    const core::Json& sha = member(manifest, "sha256");
    if (!sha.is_string()) throw ManifestError("\"sha256\" is not text");
    if (!lower_hex64(sha.get_ref<const std::string&>())) throw core::UserError(BAD_SHA256);
    auto notes = manifest.find("notes");
    // The limit counts code points, not bytes: 4000 Thai letters take 12000 bytes in UTF-8 and
    // still pass. Missing notes are refused as well.
    if (notes == manifest.end() || !notes->is_string() ||
        core::decode_utf8(notes->get_ref<const std::string&>()).size() > MAX_NOTES_CHARS) {
        throw core::UserError(BAD_NOTES);
    }
    return manifest;
}

core::Json verify_manifest(std::string_view raw) { return verify_manifest(raw, public_key()); }

std::string http_error_text(int status) {
    static const std::map<int, const char*> reasons = {
        {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"}, {307, "Temporary Redirect"},
        {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"}, {403, "Forbidden"},
        {404, "Not Found"}, {429, "Too Many Requests"}, {500, "Internal Server Error"},
        {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"},
    };
    std::string text = "HTTP Error " + std::to_string(status);
    // A status outside the table yields the number alone, such as "HTTP Error 418".
    if (auto it = reasons.find(status); it != reasons.end()) text += std::string(": ") + it->second;
    return text;
}

core::Json check(platform::Https& https, const std::string& origin, const std::array<unsigned char, 32>& key) {
    platform::HttpsRequest request;
    request.url = origin + MANIFEST_ROUTE;
    request.timeout_seconds = CHECK_TIMEOUT_SECONDS;
    std::string body;
    bool too_large = false;
    const int status = https.send(request, [&](std::string_view piece) {
        // One more byte than the limit is enough to refuse; the rest is never read.
        const std::size_t room = MAX_MANIFEST_BYTES + 1 - body.size();
        // The body stops at 32769 bytes, so room cannot wrap below zero. With 32000 bytes held and
        // a piece of 1000, room is 769: the body reaches 32769 and the transfer is stopped.
        body.append(piece.substr(0, room));
        if (body.size() > MAX_MANIFEST_BYTES) {
            too_large = true;
            return false;
        }
        return true;
    });
    // Status is judged before size, so an oversized error page is reported as its HTTP error.
    if (status < 200 || status > 299) throw HttpError(status, http_error_text(status));
    if (too_large) throw core::UserError(MANIFEST_TOO_LARGE);
    return verify_manifest(body, key);
}

core::Json check(platform::Https& https, const std::string& origin) { return check(https, origin, public_key()); }

}  // namespace updater
