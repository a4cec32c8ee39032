// Commands of the tab whose real versions belong to the tab's other parts. Each group goes
// when its part lands; until then the tab is built, shows its form and holds nothing.
#include "skill_macro/skill_panel.h"

namespace skill_macro {

// --- screen areas and capture ---

void SkillPanel::select(Group) {}

void SkillPanel::test() {}

// --- run loop ---

void SkillPanel::toggle() {
    if (running || start_at != 0)
        stop();
    else
        start();
}

void SkillPanel::start() {
    if (running || start_at != 0) stop();
}

void SkillPanel::stop(const std::optional<std::string>& message) {
    running = false;
    start_at = 0;
    paused_at.reset();
    release_all();
    status.set(message ? *message : STOPPED_STATUS);
}

void SkillPanel::tick() {
    if (closed) return;
    tick_timer = in.after(30, [this] { tick(); });
}

void SkillPanel::close() {
    closed = true;
    stop();
}

void SkillPanel::release_all() {}

bool SkillPanel::blocks_fishing() const { return running || start_at != 0; }

bool SkillPanel::ctrl_busy() const { return false; }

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
