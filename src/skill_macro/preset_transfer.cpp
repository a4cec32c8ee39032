// Preset files: the selected place exported to a file a friend can import, and the presets of
// such a file stored into the places, empty ones first, after the user's yes.
#include <system_error>

#include "app_version/version.h"
#include "core/files.h"
#include "skill_macro/preset_places.h"
#include "skill_macro/skill_panel.h"
#include "skill_presets/preset_file.h"
#include "skill_presets/preset_name.h"

namespace skill_macro {
namespace {

const std::vector<std::pair<std::string, std::string>> FILE_TYPES = {
    {"พรีเซ็ตสกิล Pelq", "*.json"},
    {"ทุกไฟล์", "*.*"},
};

}  // namespace

void SkillPanel::preset_export() {
    const auto& chosen = presets[static_cast<std::size_t>(preset_index)];
    if (!chosen) {
        status.set("พรีเซ็ตนี้ยังว่าง · บันทึกพรีเซ็ตก่อนแล้วจึงส่งออก");
        return;
    }
    std::string text;
    try {
        text = skill_presets::export_text(to_json(*chosen), app_version::VERSION);
    } catch (const skill_presets::PresetFileError& e) {
        status.set("ส่งออกไม่ได้: " + std::string(e.what()));
        return;
    }
    tk::FileRequest request;
    request.parent = host.root.path();
    request.title = "ส่งออกพรีเซ็ต";
    request.default_extension = ".json";
    request.initial_file = skill_presets::safe_filename(chosen->name) + ".json";
    request.types = FILE_TYPES;
    const auto path = host.dialogs.save_file(request);
    if (!path || path->empty()) return;
    try {
        // Replacing a file of that name goes through a temporary file, so a failed write
        // leaves the old one whole.
        core::write_file_atomic(*path, text);
    } catch (const std::runtime_error& e) {
        status.set("ส่งออกไม่ได้: " + std::string(e.what()));
        return;
    }
    status.set("ส่งออกพรีเซ็ต \"" + chosen->name + "\" เป็นไฟล์แล้ว · ส่งไฟล์นี้ให้เพื่อน แล้วให้เพื่อนกด \"นำเข้าไฟล์…\"");
}

void SkillPanel::preset_import() {
    tk::FileRequest request;
    request.parent = host.root.path();
    request.title = "นำเข้าพรีเซ็ต";
    request.types = FILE_TYPES;
    const auto path = host.dialogs.open_file(request);
    if (!path || path->empty()) return;
    std::string raw;
    try {
        // One byte past the limit, so that a longer file is refused as too large.
        raw = core::read_file_head(*path, skill_presets::MAX_FILE_BYTES + 1);
    } catch (const std::system_error& e) {
        status.set("นำเข้าไม่ได้: เปิดไฟล์ไม่ได้ (" + e.code().message() + ")");
        return;
    }
    import_presets(raw);
}

void SkillPanel::import_presets(std::string_view raw) {
    skill_presets::ImportResult read;
    try {
        read = skill_presets::parse_import(raw);
    } catch (const skill_presets::PresetFileError& e) {
        status.set("นำเข้าไม่ได้: " + std::string(e.what()));
        return;
    }
    const ImportPlan plan = plan_import(presets, preset_index, std::move(read.presets));
    if (!confirm(import_question(plan, preset_index))) {
        status.set("ยกเลิกการนำเข้าพรีเซ็ต");
        return;
    }
    store_import(presets, plan);
    preset_index = plan.targets.front();
    refresh_presets();
    if (!save()) return;
    bool screen_data = false;
    for (const auto& item : plan.items) screen_data = screen_data || skill_presets::has_screen_data(item.data);
    status.set(import_done_text(plan.items.size(), screen_data, read.skipped));
}

}  // namespace skill_macro
