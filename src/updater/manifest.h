#pragma once
// The signed release manifest: the envelope {"payload", "signature"} whose payload, once its
// Ed25519 signature verifies, is the manifest {"version", "app", "file", "size", "sha256",
// "notes", ...}. Stateless; any thread, also concurrently.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/json_text.h"
#include "platform/https.h"

namespace updater {

inline constexpr std::int64_t MAX_SIZE = 300LL * 1024 * 1024;  // largest archive a manifest may announce
inline constexpr std::size_t MAX_MANIFEST_BYTES = 32768;
inline constexpr const char* APP_TAG = "Pelq-Fishing-Update-v1";
inline constexpr const char* PRODUCT_EXE = "SorelFishingBot.exe";
inline constexpr const char* MANIFEST_ROUTE = "/downloads/latest.json";
inline constexpr double CHECK_TIMEOUT_SECONDS = 15.0;

inline constexpr const char* BAD_VERSION = "ข้อมูลเวอร์ชันไม่ถูกต้อง";
inline constexpr const char* NOT_OURS = "ไฟล์อัปเดตไม่ใช่ของโปรแกรมนี้";
inline constexpr const char* BAD_FILE_NAME = "ชื่อไฟล์อัปเดตไม่ถูกต้อง";
inline constexpr const char* BAD_SIZE = "ขนาดไฟล์ไม่ถูกต้อง";
inline constexpr const char* BAD_SHA256 = "ข้อมูลตรวจสอบไฟล์ไม่ถูกต้อง";
inline constexpr const char* BAD_NOTES = "รายละเอียดอัปเดตไม่ถูกต้อง";
inline constexpr const char* MANIFEST_TOO_LARGE = "ข้อมูลอัปเดตใหญ่เกินไป";

using Version = std::array<int, 3>;  // major, minor, patch; compared element by element

// The release manifest's signature did not verify. Its text is empty on purpose: the update
// window shows its own words for it.
class InvalidSignature : public std::runtime_error {
public:
    InvalidSignature() : std::runtime_error("") {}
};

// The envelope or the signed text is not what it must be (not JSON, not an object, a key
// missing, not strict Base64, a field of the wrong type). what() names what was wrong.
class ManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An answer outside 200-299 (a redirect included, which is never followed).
class HttpError : public std::runtime_error {
public:
    HttpError(int status, const std::string& what) : std::runtime_error(what), status(status) {}
    int status;
};

// Three groups of 1 to 4 decimal digits (any Unicode decimal digit, Thai included) joined by
// ".", nothing before, between or after. Throws core::UserError BAD_VERSION otherwise.
Version version(std::string_view text);
Version version(const core::Json& value);
inline Version version(const std::string& text) { return version(std::string_view(text)); }
inline Version version(const char* text) { return version(std::string_view(text)); }

// The 32 bytes of the built-in public key (public_key.cpp, fixed when a release is built).
const std::array<unsigned char, 32>& public_key();

// The manifest of an answer body, checked in order: envelope, strict Base64 of both fields,
// the signature over the payload bytes (before anything of the payload is read), then the
// manifest's fields. Throws ManifestError, InvalidSignature or core::UserError.
core::Json verify_manifest(std::string_view raw, const std::array<unsigned char, 32>& key);
core::Json verify_manifest(std::string_view raw);

// GET origin + MANIFEST_ROUTE (15 s time-out, no redirect), at most MAX_MANIFEST_BYTES of
// body, then verify_manifest. Throws platform::HttpsError, HttpError, core::UserError
// MANIFEST_TOO_LARGE and whatever verify_manifest throws. Blocks; worker threads only.
core::Json check(platform::Https& https, const std::string& origin,
                 const std::array<unsigned char, 32>& key);
core::Json check(platform::Https& https, const std::string& origin);

// "HTTP Error 404: Not Found" and the like.
std::string http_error_text(int status);

}  // namespace updater
