// The form as saved settings (collect, apply_settings, reset_defaults) and the settings file
// "skill-macro.json" (load, save).
#include <stdexcept>

#include "core/user_error.h"
#include "skill_macro/area_checks.h"
#include "skill_macro/form_settings.h"
#include "skill_macro/settings_file.h"
#include "skill_macro/skill_panel.h"

namespace skill_macro {
namespace {

using core::Json;

const char* const RESET_STATUS = "คืนค่าเริ่มต้นแล้ว (กรอบแถบสกิลที่เลือกไว้ยังอยู่) · กดบันทึกถ้าต้องการเก็บ";
const char* const SAVED_STATUS = "บันทึกการตั้งค่าสกิลแล้ว";
const char* const PARTLY_SAVED_STATUS = "บันทึกกรอบ/พรีเซ็ตแล้ว แต่ค่าที่กรอกไม่ถูกต้องจึงยังไม่บันทึก: ";
const char* const NOT_SAVED_STATUS = "บันทึกไม่ได้: ";

Json area_json(const core::Area& roi) { return Json::array({roi[0], roi[1], roi[2], roi[3]}); }

}  // namespace

void SkillPanel::apply_settings(const Json& data) {
    Form f = form();
    skill_macro::apply_settings(data, f, ctrl_rois, ctrl_refs,
                                [this](const core::Area& roi) { return overlaps_food(roi); });
    ref_shapes.clear();  // the pictures may have changed under the same slots
    put_form(f);
    refresh_ctrl_text();
}

void SkillPanel::reset_defaults() {
    stop();
    Form f = form();
    reset_form(f, ctrl_rois, ctrl_refs);
    ref_shapes.clear();
    put_form(f);
    refresh_ctrl_text();
    status.set(RESET_STATUS);
}

void SkillPanel::load() {
    SettingsRead read = read_settings_file(config_path);
    if (!read.record) {
        // The damaged file stays as it is until the user saves, which replaces it: say so now.
        if (!read.problem.empty()) status.set(read.problem);
        return;
    }
    // A member the tab does not know or cannot use (one from a newer version, say) is passed
    // over without a word: the rest loads, and a save with an invalid form keeps it.
    const Json& record = *read.record;
    for (const auto& g : skill_core::GROUPS) {
        const Json& area = stored_area(record, g.key);
        if (!skill_core::valid_roi(area)) continue;
        const core::Area roi{area[0].get<double>(), area[1].get<double>(), area[2].get<double>(), area[3].get<double>()};
        if (overlaps_food(roi)) continue;
        rois[g.group] = roi;
        roi_text[g.group].set(ROI_SET_TEXT);
    }
    apply_settings(record);
    read_places(record, presets);
    preset_index = stored_preset_index(record);
    refresh_presets();
}

bool SkillPanel::save() {
    std::optional<std::string> note;
    Json record;
    try {
        record = skill_presets::to_json(collect(form(), ctrl_store()));
    } catch (const core::UserError& e) {
        // Keep the stored settings as they are on disk; only the areas and places change.
        note = e.what();
        SettingsRead stored = read_settings_file(config_path);
        record = stored.record ? std::move(*stored.record) : Json::object();
    }
    Json areas = Json::object();
    for (const auto& [group, roi] : rois) areas[std::string(skill_core::group_key(group))] = area_json(roi);
    try {
        write_settings_file(config_path, settings_record(std::move(record), areas, presets, preset_index));
    } catch (const std::runtime_error& e) {
        status.set(NOT_SAVED_STATUS + std::string(e.what()));
        return false;
    }
    status.set(note ? PARTLY_SAVED_STATUS + *note : std::string(SAVED_STATUS));
    return true;
}

}  // namespace skill_macro
