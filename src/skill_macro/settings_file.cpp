/*
 * Reads, checks and writes the tab's settings record as JSON. read_settings_file() yields either a
 * record or a reason for the status line, and the readers after it pick single parts out of that
 * record, falling back to null, 0 or an unchanged place when a part has the wrong shape. For a
 * save, settings_record() merges the parts back into one object, which write_settings_file() turns
 * into text and writes. No state is kept between calls.
 */
#include "skill_macro/settings_file.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "core/files.h"
#include "core/json_reader.h"
#include "core/number_text.h"
#include "core/utf8.h"

namespace skill_macro {
namespace {

// One lasting null value, so that member() can return a reference even when there is nothing to
// refer to.
const core::Json NULL_JSON;

// Preset places nest seven levels deep; a file deeper than this was not written by us.
constexpr std::size_t MAX_DEPTH = 64;

const std::string REPLACED_AT_SAVE = " · ใช้ค่าเริ่มต้น (บันทึกครั้งถัดไปจะเขียนทับไฟล์นี้)";

// Never throws for a missing key or a non-object, so lookups can be chained as in stored_area(). A
// found member is a reference into obj and is valid only as long as obj is.
const core::Json& member(const core::Json& obj, std::string_view key) {
    if (!obj.is_object()) return NULL_JSON;
    auto it = obj.find(key);
    return it == obj.end() ? NULL_JSON : *it;
}

// Cuts by code points, not bytes: a Thai letter takes three bytes in UTF-8, and a byte cut could
// split one.
std::string first_code_points(const std::string& text, std::size_t n) {
    std::u32string cps = core::decode_utf8(text);
    if (cps.size() <= n) return text;
    cps.resize(n);
    return core::encode_utf8(cps);
}

bool usable_place(const core::Json& entry) {
    return entry.is_object() && member(entry, "name").is_string() && member(entry, "data").is_object();
}

}  // namespace

core::Json to_json(const PresetPlace& place) {
    core::Json j = core::Json::object();
    j["name"] = place.name;
    j["data"] = place.data;
    return j;
}

SettingsRead read_settings_file(const std::filesystem::path& path) {
    SettingsRead out;
    std::string bytes;
    try {
        // One byte more than the limit is asked for, so a file of exactly 4194304 bytes passes and
        // a longer one is noticed without being read whole.
        bytes = core::read_file_head(path, SETTINGS_MAX_BYTES + 1);
    } catch (const std::system_error& e) {
        // A missing file is the normal first run: no record and no problem text.
        if (e.code() != std::errc::no_such_file_or_directory) {
            out.problem = "อ่านไฟล์ skill-macro.json ไม่ได้ (" + e.code().message() + ")" + REPLACED_AT_SAVE;
        }
        return out;
    }
    if (bytes.size() > SETTINGS_MAX_BYTES) {
        out.problem = "ไฟล์ skill-macro.json ใหญ่เกิน " + std::to_string(SETTINGS_MAX_BYTES) +
                      " ไบต์ จึงไม่ได้อ่าน" + REPLACED_AT_SAVE;
        return out;
    }
    // Checked before parsing, so bad encoding gets its own message instead of the one for broken
    // JSON.
    if (!core::valid_utf8(bytes)) {
        out.problem = "ไฟล์ skill-macro.json มีข้อความที่อ่านไม่ได้ (ไม่ใช่ UTF-8)" + REPLACED_AT_SAVE;
        return out;
    }
    auto parsed = core::parse_json_bounded(bytes, MAX_DEPTH);
    if (!parsed) {
        out.problem = "ไฟล์ skill-macro.json เสีย (ไม่ใช่ JSON ที่อ่านได้)" + REPLACED_AT_SAVE;
        return out;
    }
    if (!parsed->is_object()) {
        out.problem = "ไฟล์ skill-macro.json ไม่มีข้อมูลการตั้งค่า" + REPLACED_AT_SAVE;
        return out;
    }
    out.record = std::move(*parsed);
    return out;
}

const core::Json& stored_area(const core::Json& record, std::string_view group) {
    return member(member(record, "rois"), group);
}

void read_places(const core::Json& record, PresetPlaces& places) {
    const core::Json& stored = member(record, "presets");
    if (!stored.is_array()) return;
    const std::size_t n = std::min<std::size_t>(stored.size(), PRESET_COUNT);
    for (std::size_t i = 0; i < n; ++i) {
        const core::Json& entry = stored[i];
        // The index still moves on, so a null or damaged entry does not shift the places after it.
        if (!usable_place(entry)) continue;
        places[i] = PresetPlace{first_code_points(entry["name"].get<std::string>(), PRESET_NAME_MAX),
                                entry["data"]};
    }
}

int stored_preset_index(const core::Json& record) {
    if (!record.is_object() || !record.contains("preset_index")) return 0;
    // Clamped as a double before the cast, so a huge number cannot overflow the int. With four
    // places, 7 becomes 3 and -2 becomes 0.
    const auto n = core::json_whole(record["preset_index"], true);
    if (!n) return 0;
    return static_cast<int>(std::clamp(*n, 0.0, static_cast<double>(PRESET_COUNT - 1)));
}

core::Json settings_record(core::Json base, const core::Json& rois, const PresetPlaces& places,
                           int preset_index) {
    if (!base.is_object()) base = core::Json::object();
    core::Json stored = core::Json::array();
    // An empty place is written as null to hold its position; read_places() skips it on loading,
    // so the later places keep their numbers.
    for (const auto& place : places) stored.push_back(place ? to_json(*place) : core::Json(nullptr));
    base["rois"] = rois.is_object() ? rois : core::Json::object();
    base["presets"] = std::move(stored);
    base["preset_index"] = preset_index;
    return base;
}

std::string settings_text(const core::Json& record) { return core::dump(record, core::JsonText::Ascii); }

void write_settings_file(const std::filesystem::path& path, const core::Json& record) {
    core::write_file_atomic(path, settings_text(record));
}

}  // namespace skill_macro
