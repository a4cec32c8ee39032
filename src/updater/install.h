#pragma once
// Side-by-side install of a verified release: a new version folder under
// LOCALAPPDATA/SorelFishingBot/versions, the archive downloaded into it while its size and
// SHA-256 are counted, extracted into its "app" folder and accepted only when the new
// executable's own --smoke-test passes. The running version's folder is never touched.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/json_text.h"
#include "platform/https.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "updater/manifest.h"

namespace updater {

inline constexpr const char* NOT_NEWER = "เวอร์ชันนี้ไม่ได้ใหม่กว่ารุ่นปัจจุบัน";
inline constexpr const char* SIZE_MISMATCH = "ขนาดดาวน์โหลดไม่ตรงกับประกาศ";
inline constexpr const char* INCOMPLETE = "ไฟล์ดาวน์โหลดไม่สมบูรณ์ กรุณาลองใหม่";
inline constexpr const char* DOWNLOADING = "กำลังดาวน์โหลด ";
inline constexpr const char* INSTALLING = "กำลังตรวจและติดตั้งไฟล์…";
inline constexpr std::size_t DOWNLOAD_CHUNK = 262144;
inline constexpr double DOWNLOAD_TIMEOUT_SECONDS = 30.0;
inline constexpr double SMOKE_TIMEOUT_SECONDS = 45.0;
inline constexpr const char* SMOKE_TEST = "--smoke-test";

using Env = platform::Env;

// What the update needs from outside: the service, the system and the running version.
struct Setup {
    platform::Https& https;
    platform::Platform& os;
    std::string origin;       // the service's base URL, no trailing "/"
    Env env = platform::process_env();  // LOCALAPPDATA (versions folder), SystemRoot (shortcuts)
    std::string running;      // the running program's VERSION
    double smoke_timeout_seconds = SMOKE_TIMEOUT_SECONDS;
    std::array<unsigned char, 32> key = public_key();  // verifies the manifest
};

// A required environment variable is not set; what() names it.
class MissingVariable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// LOCALAPPDATA/SorelFishingBot/versions. Throws MissingVariable.
std::filesystem::path versions_folder(const Env& env);

// Installs the manifest's release (trusted as check() verified it; only "version", "file",
// "size" and "sha256" are read) and returns the new executable's absolute path,
// version folder/app/SorelFishingBot.exe. progress gets "กำลังดาวน์โหลด N%" after each
// 262144-byte chunk, then "กำลังตรวจและติดตั้งไฟล์…"; it runs on the calling thread. Every
// failure is thrown (core::UserError with the texts above or those of extract(), HttpError,
// platform::HttpsError, MissingVariable, std::runtime_error for the self-test). A failed
// attempt removes nothing: its version folder keeps what it got to, and the next attempt
// makes a new one. Blocks for the whole download and self-test; worker threads only.
std::filesystem::path install(const Setup& setup, const core::Json& manifest,
                              const std::function<void(const std::string&)>& progress);

}  // namespace updater
