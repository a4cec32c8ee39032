#pragma once
// "skill-macro.json", the Auto Skill tab's memory between runs: one line of compact ASCII
// JSON with the form's settings, then "rois" (the two skill-bar areas), "presets" (the four
// preset places) and "preset_index". The pieces here read, check and write that file; the
// tab decides when. No toolkit, GUI thread only.
#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_text.h"
#include "skill_macro/constants.h"

namespace skill_macro {

inline constexpr std::string_view SETTINGS_FILE = "skill-macro.json";
// The largest file read. Four places and the form, every slot with the largest counter
// picture, come to under 400 kB; anything far past that is not ours.
inline constexpr std::size_t SETTINGS_MAX_BYTES = 4u << 20;

// A filled preset place. `data` is kept as it was stored or made; loading the place onto the
// form checks it field by field.
struct PresetPlace {
    std::string name;
    core::Json data;
    friend bool operator==(const PresetPlace&, const PresetPlace&) = default;
};
using PresetPlaces = std::array<std::optional<PresetPlace>, PRESET_COUNT>;

// {"name", "data"}.
core::Json to_json(const PresetPlace& place);

struct SettingsRead {
    std::optional<core::Json> record;  // the stored object; none when the file is not usable
    std::string problem;  // why a file that exists was not used; empty when it was, or is missing
};

// The stored object of the file. A missing file is no problem; an unreadable, oversized,
// non-UTF-8, non-JSON or non-object file gives no record and a Thai reason for the status
// line. Never throws.
SettingsRead read_settings_file(const std::filesystem::path& path);

// The stored area of a group ("a", "b") as it stands in the file, or null. A "rois" that is
// not an object counts as absent, so the rest of the file still loads.
const core::Json& stored_area(const core::Json& record, std::string_view group);

// Fills the places from the record's "presets": each of its first four entries that is an
// object with a text "name" and an object "data" replaces its place, the name cut to
// PRESET_NAME_MAX code points; every other entry leaves its place as it was.
void read_places(const core::Json& record, PresetPlaces& places);

// The stored "preset_index" as a place number 0..3: a number cut toward zero, true/false as
// 1/0, a text of digits; then clamped. 0 when absent or unconvertible.
int stored_preset_index(const core::Json& record);

// The record a save writes: `base` (the form's settings, or the stored object when the form
// cannot be read) with "rois", "presets" and "preset_index" replaced where they stand or
// appended in this order.
core::Json settings_record(core::Json base, const core::Json& rois, const PresetPlaces& places,
                           int preset_index);

// The file's text: compact, ASCII only, members in their record order, no final newline.
std::string settings_text(const core::Json& record);

// Replaces the file atomically. Throws std::runtime_error whose text ends with the
// system's reason.
void write_settings_file(const std::filesystem::path& path, const core::Json& record);

}  // namespace skill_macro
