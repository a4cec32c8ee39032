// The four preset places: the preset box, the name box and the load, save and delete
// commands. Every command that changes a place saves the settings file at once; when that
// save fails, its reason stays on the status line instead of the command's own text.
#include "core/user_error.h"
#include "skill_macro/form_settings.h"
#include "skill_macro/preset_places.h"
#include "skill_macro/skill_panel.h"

namespace skill_macro {
namespace {

// Places are counted from 0 in code and from 1 on screen: index 0 shows as "1".
std::string place_number(int index) { return std::to_string(index + 1); }
std::string in_quotes(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// Rebuilds the box from the places, so it must run after any change to presets or preset_index. It
// also replaces the name box with the stored name, or empties it for an empty place, so a name
// typed but not saved is lost.
void SkillPanel::refresh_presets() {
    const std::vector<std::string> labels = preset_labels(presets);
    std::vector<tk::Obj> values(labels.begin(), labels.end());
    preset_box.configure({"-values", tk::Obj::list(values)});
    preset_pick.set(labels[static_cast<std::size_t>(preset_index)]);
    const auto& chosen = presets[static_cast<std::size_t>(preset_index)];
    preset_name.set(chosen ? chosen->name : std::string());
}

// Choosing a place only moves preset_index and shows its name; the form changes on load. A text
// that matches no label leaves the selection as it was.
void SkillPanel::preset_selected() {
    const auto index = place_of_label(preset_pick.get());
    if (!index) return;
    preset_index = *index;
    const auto& chosen = presets[static_cast<std::size_t>(preset_index)];
    preset_name.set(chosen ? chosen->name : std::string());
}

bool SkillPanel::confirm(const std::string& text) {
    return host.dialogs.ask_yes_no(host.root.path(), "พรีเซ็ตสกิล", text);
}

void SkillPanel::preset_save() {
    skill_presets::SavedSettings data;
    try {
        // The form is checked before anything is stored, so a bad entry leaves the place with its
        // old contents.
        data = collect(form(), ctrl_store());
    } catch (const core::UserError& e) {
        status.set("บันทึกพรีเซ็ตไม่ได้: " + std::string(e.what()));
        return;
    }
    const int index = preset_index;
    const std::string name = place_name(preset_name.get(), index);
    if (name_clashes(presets, index, name)) {
        status.set("มีพรีเซ็ตชื่อ " + in_quotes(name) + " อยู่แล้ว ตั้งชื่ออื่น");
        return;
    }
    // The place must be filled before save(), which writes presets to the file. If writing fails,
    // the new contents remain in memory.
    presets[static_cast<std::size_t>(index)] = PresetPlace{name, skill_presets::to_json(data)};
    refresh_presets();
    // save() sets a status of its own, so the command's text has to come after it, and only on
    // success.
    if (!save()) return;
    status.set("บันทึกพรีเซ็ต " + place_number(index) + " " + in_quotes(name) + " แล้ว");
}

void SkillPanel::preset_load() {
    const int index = preset_index;
    if (!presets[static_cast<std::size_t>(index)]) {
        status.set("พรีเซ็ต " + place_number(index) + " ยังว่าง · ตั้งค่าแล้วกดบันทึกพรีเซ็ต");
        return;
    }
    // Any run is stopped before the form and the Left Ctrl areas change under it.
    stop();
    const PresetPlace chosen = *presets[static_cast<std::size_t>(index)];
    // Values the preset lacks or that cannot be read are passed over, so some fields may keep what
    // the form showed before. save() then stores the resulting form as the current settings.
    apply_settings(chosen.data);
    if (!save()) return;
    status.set("โหลดพรีเซ็ต " + place_number(index) + " " + in_quotes(chosen.name) + " แล้ว (กรอบแถบสกิลไม่เปลี่ยน)");
}

void SkillPanel::preset_delete() {
    // Bound once, before the question is asked, so the place named in the question is the one that
    // is cleared.
    auto& chosen = presets[static_cast<std::size_t>(preset_index)];
    if (!chosen) {
        status.set("พรีเซ็ตนี้ว่างอยู่แล้ว");
        return;
    }
    if (!confirm("ลบพรีเซ็ต " + in_quotes(chosen->name) + " ?\n(การตั้งค่าที่แสดงอยู่ตอนนี้ไม่ถูกลบ)")) return;
    chosen.reset();
    refresh_presets();
    if (!save()) return;
    status.set("ลบพรีเซ็ตแล้ว");
}

}  // namespace skill_macro
