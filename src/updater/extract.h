#pragma once
// Safe extraction of a release archive: every entry must lie under the top folder
// "SorelFishingBot-Online" and lands below `destination` without that folder. Any thread.
#include <cstdint>
#include <filesystem>

namespace updater {

inline constexpr const char* TOP_FOLDER = "SorelFishingBot-Online";
inline constexpr std::size_t MAX_ENTRIES = 5000;
inline constexpr std::uint64_t MAX_UNPACKED = 1024ULL * 1024 * 1024;

inline constexpr const char* TOO_LARGE = "ไฟล์แตกแล้วใหญ่เกินไป";
inline constexpr const char* UNSAFE_PATH = "พาธในไฟล์อัปเดตไม่ปลอดภัย";
inline constexpr const char* DUPLICATE_NAME = "ไฟล์อัปเดตมีชื่อซ้ำ";
inline constexpr const char* NO_PROGRAM = "ไม่พบโปรแกรมในไฟล์อัปเดต";

// Checks the entry count and the declared sizes of all entries before anything is written,
// then tests and writes the entries one at a time in directory order: a refused entry stops
// with the ones before it written. Names are taken as stored in the directory that libzip
// reads (every end record in the last 64 KiB is tried, past any "PK\5\6" that stored data, a
// comment or trailing bytes hold; one whose directory does not parse whole, as a stored zip's
// own does not, is passed by), as UTF-8 when flagged so, else as code page 437 (an Info-ZIP
// Unicode path field is ignored); "\" counts as "/"; empty and "." components are dropped.
// Another directory there that parses whole but lists other entries than libzip's (their
// count, a CRC, a size, a name), or fits libzip's entries as well but names one otherwise
// (its flags, a name byte, a Unicode path field), makes the archive one that readers read two
// ways: refused as damaged, before anything is written. Refused (core::UserError
// UNSAFE_PATH): an absolute name, fewer than two components, another top folder, a ".."
// component or one holding ":" or ending in a blank or ".", a symbolic link. Two entries whose
// targets are equal after case folding give DUPLICATE_NAME. A target is created only where
// nothing of its name stands (a link there is never followed). An entry never yields more
// bytes than it declares, and its CRC-32 is checked. Ends with NO_PROGRAM unless
// destination/SorelFishingBot.exe is a regular file. Throws std::runtime_error with the ZIP
// reader's text for a damaged archive, std::filesystem::filesystem_error for the disk.
void extract(const std::filesystem::path& archive, const std::filesystem::path& destination);

}  // namespace updater
