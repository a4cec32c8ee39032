#pragma once
// Whole-file reads and writes for settings files.
#include <filesystem>
#include <optional>
#include <string>

namespace core {

// The file's bytes, or none when it is missing or unreadable.
std::optional<std::string> read_file(const std::filesystem::path& path);

// Replaces the file's contents so that a crash mid-write leaves either the old or the new
// file, never a torn one: the bytes go to a sibling temporary file that is then renamed
// over the target. Throws std::runtime_error when the write fails.
void write_file_atomic(const std::filesystem::path& path, const std::string& bytes);

}  // namespace core
