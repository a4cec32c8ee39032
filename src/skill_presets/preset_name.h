#pragma once
// Preset names: what is kept of a name from a file, and the file name offered for it.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/json_text.h"

namespace skill_presets {

// The longest preset name, in code points (a Thai vowel or tone mark counts as one).
inline constexpr std::size_t MAX_NAME_CHARS = 24;

// Drops every character of Unicode general category C (controls, format characters,
// private use, unassigned), collapses runs of space separators to one blank with none at
// the ends, and keeps the first MAX_NAME_CHARS code points. Malformed UTF-8 bytes read as
// U+FFFD. A value that is not text is cleaned in its JSON form.
std::string clean_name(std::string_view name);
std::string clean_name(const core::Json& name);
inline std::string clean_name(const std::string& name) { return clean_name(std::string_view(name)); }
inline std::string clean_name(const char* name) { return clean_name(std::string_view(name)); }

// A file name stem for a preset name: path and reserved characters become "_", blanks and
// dots leave both ends, a Windows device name gets a leading "_"; never empty ("preset"),
// at most MAX_NAME_CHARS code points, never a path out of its folder.
std::string safe_filename(std::string_view name);

}  // namespace skill_presets
