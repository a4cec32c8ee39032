#pragma once
// Preset files, which users exchange: one JSON object tagged "pelq-skill-preset", version 1,
// holding one preset ("name", "data") or a list of them ("presets"). A received file is data:
// size-limited, read as plain JSON with bounded nesting, and every preset in it rebuilt
// field by field by clean_data. Pure functions; no file access.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "skill_presets/saved_settings.h"

namespace skill_presets {

// Deepest nesting of arrays and objects read from a file (a preset needs 7).
inline constexpr std::size_t MAX_FILE_DEPTH = 64;

// The text of a preset file for one stored preset ({"name", "data"}, as kept in a preset
// place): one line of UTF-8 JSON with "format", "version", "app" (the writer's version, cut
// to 20 characters), "name" and the rebuilt "data", whose slot records also carry the repeat
// time in minutes ("every") for older readers. Throws clean_data's PresetFileError.
std::string export_text(const core::Json& item, std::string_view app_version);
std::string export_text(const PresetItem& item, std::string_view app_version);

struct ImportResult {
    std::vector<PresetItem> presets;  // 1..MAX_IMPORT, in file order
    int skipped = 0;                  // unusable entries plus entries past MAX_IMPORT
};

// The presets of a file's bytes (at most MAX_FILE_BYTES; the caller reads one byte more so
// that a longer file is refused here). Throws PresetFileError with the message to show.
ImportResult parse_import(std::string_view raw, std::span<const Slot> slots = skill_core::SLOTS);

// One line of what a rebuilt preset switches on, shown before an import is accepted.
std::string summary(const SavedSettings& data);

// Whether any slot keeps a Left Ctrl area or picture taken on the sender's screen.
bool has_screen_data(const SavedSettings& data);

}  // namespace skill_presets
