#pragma once
// Whole-file reads and writes for settings files.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// A path from UTF-8 text, and a path's UTF-8 text. The narrow forms of std::filesystem::path
// (path(std::string), .string()) use the ANSI code page on Windows, which cannot spell every
// name (a Thai user folder, say): text from settings, the environment or messages goes
// through these.
std::filesystem::path utf8_path(std::string_view text);
std::string path_utf8(const std::filesystem::path& path);

// The file's bytes, or none when it is missing or unreadable.
std::optional<std::string> read_file(const std::filesystem::path& path);

// At most the first `max_bytes` bytes of the file, so that a huge file costs no more than
// that. Throws std::system_error carrying the system's reason when the file cannot be
// opened or read (std::errc::no_such_file_or_directory when it is missing).
std::string read_file_head(const std::filesystem::path& path, std::size_t max_bytes);

// Replaces the file's contents so that a crash or a power cut mid-write leaves either the old
// or the new file, never a torn or empty one: the bytes go to a new sibling file under a random
// name (never one that exists), are flushed to the disk, and that file is then renamed over the
// target, which keeps its permission bits. A target without its owner's write
// permission (the read-only attribute on Windows) is left as it is. Throws
// std::runtime_error when the write fails, having changed nothing; its text ends with the
// system's reason.
void write_file_atomic(const std::filesystem::path& path, const std::string& bytes);

// The name write_file_atomic gives its temporary for the random number `random`: the target's
// name, a dot, `random` as 16 hex digits and ".tmp".
std::filesystem::path temporary_sibling(const std::filesystem::path& path, std::uint64_t random);

}  // namespace core
