// Commands of the tab whose real versions belong to the tab's other parts. Each group goes
// when its part lands; until then the tab is built, shows its form and holds nothing.
#include "skill_macro/skill_panel.h"

namespace skill_macro {

// --- Left Ctrl dialog ---

void SkillPanel::open_ctrl(Slot slot) { dialog_slot = slot; }

// --- settings file and presets ---

void SkillPanel::load() {}

void SkillPanel::save() {}

void SkillPanel::reset_defaults() {}

void SkillPanel::refresh_presets() {
    std::vector<tk::Obj> labels;
    for (int i = 0; i < PRESET_COUNT; ++i) {
        const auto& item = presets[static_cast<std::size_t>(i)];
        labels.emplace_back(std::to_string(i + 1) + " · " + (item ? item->name : std::string("(ว่าง)")));
    }
    preset_box.configure({"-values", tk::Obj::list(labels)});
    preset_pick.set(labels[static_cast<std::size_t>(preset_index)].str());
    const auto& chosen = presets[static_cast<std::size_t>(preset_index)];
    preset_name.set(chosen ? chosen->name : std::string());
}

void SkillPanel::preset_selected() {}

void SkillPanel::preset_load() {}

void SkillPanel::preset_save() {}

void SkillPanel::preset_delete() {}

void SkillPanel::preset_export() {}

void SkillPanel::preset_import() {}

}  // namespace skill_macro
