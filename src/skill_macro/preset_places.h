#pragma once
// The four preset places of the Auto Skill tab: their labels, the names given to them, and
// where the presets of an imported file go. Pure logic over the places; the tab's commands
// do the asking, storing and saving.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skill_macro/settings_file.h"
#include "skill_presets/saved_settings.h"

namespace skill_macro {

// "n · name", or "n · (ว่าง)" for an empty place; place 1 first.
std::vector<std::string> preset_labels(const PresetPlaces& places);

// The place a label of the preset box names (its first word, less one, clamped to 0..3),
// or none when that word is no number.
std::optional<int> place_of_label(std::string_view label);

// The name a save into place `index` gives: the name box with white space runs made one
// blank and none at the ends, cut to PRESET_NAME_MAX code points; "พรีเซ็ต n" when empty.
std::string place_name(std::string_view box_text, int index);

// Whether saving `name` into place `index` must be refused: the place is filled under
// another name and some other place already carries `name`.
bool name_clashes(const PresetPlaces& places, int index, std::string_view name);

// `name`, or "name (2)", "name (3)" … cut so that it stays within PRESET_NAME_MAX code
// points, whichever no filled place other than `index` carries.
std::string unique_preset_name(const PresetPlaces& places, std::string_view name, int index);

// Where the presets of one import go.
struct ImportPlan {
    std::vector<int> targets;                   // places, in the order the presets fill them
    std::vector<skill_presets::PresetItem> items;  // the i-th goes to targets[i]
    std::optional<PresetPlace> replacing;       // the preset overwritten when no place is empty
};

// Empty places first, the selected one before the others; with none empty, the first preset
// alone replaces the selected place. Presets beyond the places found are dropped.
ImportPlan plan_import(const PresetPlaces& places, int selected,
                       std::vector<skill_presets::PresetItem> items);

// The yes/no question listing what the import stores.
std::string import_question(const ImportPlan& plan, int selected);

// Stores the plan's presets, each under a name unique at the moment it is stored.
void store_import(PresetPlaces& places, const ImportPlan& plan);

// The status text after an import of `stored` presets.
std::string import_done_text(std::size_t stored, bool screen_data, int skipped);

}  // namespace skill_macro
