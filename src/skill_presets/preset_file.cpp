/*
 * Writes one preset as the JSON text of a preset file, reads such text back into presets, and
 * describes a preset in one line. Both directions pass the settings through clean_data, so stored
 * or imported records are not copied as they came. Import first checks the file as a whole (size,
 * encoding, syntax, format mark, version) and throws PresetFileError at the first failure. Entries
 * are then judged one by one: a bad one is counted as skipped, and the import fails only if none
 * is left.
 */
#include "skill_presets/preset_file.h"

#include <cstdio>
#include <optional>

#include "core/json_reader.h"
#include "core/utf8.h"

namespace skill_presets {
namespace {

const char* const MSG_JSON = "อ่านไฟล์ไม่ได้ ไม่ใช่ไฟล์พรีเซ็ต (JSON)";
const char* const MSG_KIND = "ไม่ใช่ไฟล์พรีเซ็ตสกิลของ Pelq Fishing";
const char* const MSG_VERSION = "ไฟล์พรีเซ็ตไม่มีเลขรุ่นที่ถูกต้อง";
const char* const MSG_NEWER = "ไฟล์นี้สร้างจากโปรแกรมรุ่นใหม่กว่า ให้อัปเดตโปรแกรมก่อนนำเข้า";
const char* const MSG_ENTRY = "รูปแบบพรีเซ็ตในไฟล์ไม่ถูกต้อง";
const char* const MSG_NONE = "ไม่พบพรีเซ็ตในไฟล์";

// At most six significant digits, no trailing zeros, exponent form for very large or small.
std::string short_number(double x) {
    // %g switches to exponent form from seven digits before the point: 0.25 gives "0.25", 2000000
    // gives "2e+06".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", x);
    return buf;
}

// Cuts by code points, not bytes, so a multi-byte Thai letter is never split into invalid UTF-8.
std::string first_chars(std::string_view text, std::size_t n) {
    std::u32string cps = core::decode_utf8(text);
    if (cps.size() > n) cps.resize(n);
    return core::encode_utf8(cps);
}

// Lives at namespace scope because member() returns a reference to it.
const core::Json NULL_JSON;

// A missing key reads the same as a stored null, so callers need no separate test. The reference
// points into obj and must not outlive it.
const core::Json& member(const core::Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? NULL_JSON : *it;
}

// The version check: a JSON integer, never true/false or a real.
enum class Version { Invalid, Newer, Ok };
// The unsigned branch must come first: is_number_integer() also accepts unsigned values, and one
// above the int64 range would turn negative and read as Invalid instead of Newer.
Version check_version(const core::Json& v) {
    if (v.is_number_unsigned()) {
        return v.get<std::uint64_t>() > static_cast<std::uint64_t>(FILE_VERSION) ? Version::Newer
               : v.get<std::uint64_t>() >= 1 ? Version::Ok : Version::Invalid;
    }
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        if (n < 1) return Version::Invalid;
        return n > FILE_VERSION ? Version::Newer : Version::Ok;
    }
    return Version::Invalid;
}

}  // namespace

std::string export_text(const core::Json& item, std::string_view app_version) {
    // An item that is no object is exported as cleaned null data under the fallback name, not
    // refused.
    const core::Json& stored = item.is_object() ? member(item, "data") : NULL_JSON;
    core::Json data = to_json(clean_data(stored));
    // Adds "every", computed from every_s, beside the seconds, which stay. Each cleaned record
    // must hold a numeric every_s, since get<double>() throws on null.
    for (auto& [slot, record] : data["extra"].items()) {
        record["every"] = legacy_minutes(record["every_s"].get<double>());
    }
    std::string name = clean_name(item.is_object() ? member(item, "name") : core::Json(""));
    if (name.empty()) name = "พรีเซ็ต";
    core::Json file = core::Json::object();
    file["format"] = std::string(FORMAT);
    file["version"] = FILE_VERSION;
    file["app"] = first_chars(app_version, 20);
    file["name"] = name;
    file["data"] = std::move(data);
    return core::dump(file, core::JsonText::Utf8);
}

std::string export_text(const PresetItem& item, std::string_view app_version) {
    return export_text(to_json(item), app_version);
}

ImportResult parse_import(std::string_view raw, std::span<const Slot> slots) {
    // Checked before any decoding or parsing, so an oversized file costs no further work.
    if (raw.size() > MAX_FILE_BYTES) {
        throw PresetFileError("ไฟล์ใหญ่เกินไปสำหรับไฟล์พรีเซ็ต (เกิน " +
                              std::to_string(MAX_FILE_BYTES / 1000) + " KB)");
    }
    std::string_view text = raw;
    // Drops a UTF-8 byte order mark; input shorter than three bytes simply does not match.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (!core::valid_utf8(text)) throw PresetFileError(MSG_JSON);
    const std::optional<core::Json> parsed = core::parse_json_bounded(text, MAX_FILE_DEPTH);
    if (!parsed) throw PresetFileError(MSG_JSON);
    const core::Json& file = *parsed;

    if (!file.is_object()) throw PresetFileError(MSG_KIND);
    const core::Json& format = member(file, "format");
    if (!format.is_string() || format.get_ref<const std::string&>() != FORMAT) {
        throw PresetFileError(MSG_KIND);
    }
    switch (check_version(member(file, "version"))) {
        case Version::Invalid: throw PresetFileError(MSG_VERSION);
        case Version::Newer: throw PresetFileError(MSG_NEWER);
        case Version::Ok: break;
    }

    // Without a "presets" array the file object itself is the single entry, which is the shape
    // export_text writes. An empty array gives count 0 and ends in MSG_NONE.
    const core::Json& listed = member(file, "presets");
    const bool many = listed.is_array();
    const std::size_t count = many ? listed.size() : 1;

    ImportResult out;
    std::optional<std::string> first_problem;
    // MAX_IMPORT limits entries tried, not entries kept, so bad ones use up places too. A list of
    // MAX_IMPORT + 3 with two bad entries among the first MAX_IMPORT yields MAX_IMPORT - 2 presets
    // and skipped = 5.
    for (std::size_t i = 0; i < count && i < MAX_IMPORT; ++i) {
        const core::Json& entry = many ? listed[i] : file;
        try {
            if (!entry.is_object()) throw PresetFileError(MSG_ENTRY);
            // contains() guards the const operator[], which must not be asked for a missing key.
            std::string name = entry.contains("name") ? clean_name(entry["name"]) : std::string();
            if (name.empty()) name = "พรีเซ็ตที่นำเข้า";
            SavedSettings data = clean_data(member(entry, "data"), slots);
            out.presets.push_back(PresetItem{std::move(name), std::move(data)});
        } catch (const PresetFileError& e) {
            // Only PresetFileError skips an entry; any other exception ends the whole import. The
            // first reason is kept for the case that nothing could be imported.
            ++out.skipped;
            if (!first_problem) first_problem = e.what();
        }
    }
    if (count > MAX_IMPORT) out.skipped += static_cast<int>(count - MAX_IMPORT);
    if (out.presets.empty()) throw PresetFileError(first_problem.value_or(MSG_NONE));
    return out;
}

// Lists slots in SLOTS order, not by their order value; a slot with order 0 is left out of every
// part. The pointers collected here point into data.
std::string summary(const SavedSettings& data) {
    std::vector<const SavedSlot*> used;
    for (Slot s : skill_core::SLOTS) {
        const SavedSlot* entry = data.find(s);
        if (entry && entry->order != 0) used.push_back(entry);
    }
    auto letter = [](const SavedSlot* s) { return std::string(skill_core::slot_name(s->slot)); };
    auto join = [](const std::vector<std::string>& items, const char* sep) {
        std::string out;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i) out += sep;
            out += items[i];
        }
        return out;
    };

    std::vector<std::string> all, prio, every, ctrl, follow;
    for (const SavedSlot* s : used) {
        all.push_back(letter(s));
        if (s->priority) prio.push_back(letter(s));
        if (s->extra.every_s != 0.0) every.push_back(letter(s) + "/" + short_number(s->extra.every_s) + "วิ");
        if (s->extra.ctrl && s->extra.ctrl->mode != skill_ctrl::CtrlMode::None) {
            std::string_view label = skill_ctrl::ctrl_text(s->extra.ctrl->mode);
            // Cuts a bracketed explanation off the label; without " (" find returns npos and the
            // whole label stays.
            label = label.substr(0, label.find(" ("));
            ctrl.push_back(letter(s) + " " + std::string(label));
        }
        if (s->extra.follow) {
            follow.push_back(letter(s) + "→" + std::string(skill_core::slot_name(s->extra.follow->slot)) +
                             "×" + std::to_string(s->extra.follow->times));
        }
    }
    std::vector<std::string> parts;
    // This part and the click part always appear, the others only when they have entries.
    parts.push_back("ช่องที่ใช้: " + (all.empty() ? std::string("-") : join(all, " ")));
    if (!prio.empty()) parts.push_back("Priority: " + join(prio, " "));
    if (!every.empty()) parts.push_back("กดเป็นรอบ: " + join(every, " "));
    if (!ctrl.empty()) parts.push_back("Ctrl: " + join(ctrl, ", "));
    if (!follow.empty()) parts.push_back("กดต่อเนื่อง: " + join(follow, " "));
    parts.push_back("คลิกซ้าย: " + (data.attack.enabled
                                        ? "ทุก " + short_number(data.attack.interval) + " วิ"
                                        : std::string("ปิด")));
    return join(parts, " · ");
}

// Looks at every stored slot, even one with order 0 or Left Ctrl mode None; an area or a reference
// alone is enough.
bool has_screen_data(const SavedSettings& data) {
    for (const SavedSlot& s : data.slots) {
        const auto& ctrl = s.extra.ctrl;
        if (ctrl && (ctrl->roi || !std::holds_alternative<std::monostate>(ctrl->ref))) return true;
    }
    return false;
}

}  // namespace skill_presets
