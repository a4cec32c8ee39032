/*
 * Moves the food and water settings between typed text, checked values and the JSON text of a
 * file. check_settings turns a form into Settings through whole_number, the range tests and
 * item_scan, and settings_text writes those values together with the areas. read_settings goes the
 * other way, but hands limits and the cool-down back as text, since the number and range tests
 * belong to check_settings. Bad form input ends in a core::UserError, while a bad file fills
 * StoredSettings::fault beside the values read before it.
 */
#include "food_water/food_settings.h"

#include <climits>

#include "core/json_reader.h"
#include "core/json_text.h"
#include "core/user_error.h"

namespace food_water {

std::optional<int> item_scan(std::string_view name) {
    for (const auto& [key, scan] : ITEM_KEYS)
        if (name == key) return scan;
    return std::nullopt;
}

bool valid_area(const core::Area& a) {
    for (double v : a)
        if (!(v >= 0.0 && v <= 1.0)) return false;
    return a[0] + a[2] <= 1.0 && a[1] + a[3] <= 1.0;
}

// The pointer leads into items_, so a later set() that appends may move the storage and leave it
// dangling.
const core::Area* Areas::find(Kind kind) const {
    for (const auto& [k, a] : items_)
        if (k == kind) return &a;
    return nullptr;
}

void Areas::set(Kind kind, const core::Area& area) {
    for (auto& [k, a] : items_)
        if (k == kind) {
            a = area;
            return;
        }
    items_.emplace_back(kind, area);
}

// Trims blanks at both ends, takes one optional sign, then requires digits up to the end. A blank
// after the sign, as in "+ 5", is therefore an error.
int whole_number(const std::string& text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t i = 0, end = text.size();
    while (i < end && blank(text[i])) ++i;
    while (end > i && blank(text[end - 1])) --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Covers empty text, blanks only and a lone sign; without it these would read as 0.
    if (i == end) throw core::UserError("ค่า \"" + text + "\" ไม่ใช่จำนวนเต็ม");
    long long value = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') throw core::UserError("ค่า \"" + text + "\" ไม่ใช่จำนวนเต็ม");
        // Digits stop adding up once the value reaches INT_MAX, which keeps long long from
        // overflowing, yet the loop still checks the remaining characters. With a 32-bit int,
        // "99999999999" grows to 9999999999, skips the last digit and is then cut to 2147483647.
        if (value < INT_MAX) value = value * 10 + (text[i] - '0');
    }
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(negative ? -value : value);
}

Settings check_settings(const FormText& form) {
    Settings s;
    for (Kind k : KINDS) s.limits[k] = whole_number(form.limits[k]);
    s.cooldown = whole_number(form.cooldown);
    // Ranges are tested only after all three numbers were read, so a limit of 0 beside a cool-down
    // of "abc" reports "abc" and not the range.
    for (Kind k : KINDS)
        if (s.limits[k] < 1 || s.limits[k] > 100) throw core::UserError(RANGE_TEXT);
    if (s.cooldown < 20 || s.cooldown > 300) throw core::UserError(RANGE_TEXT);
    for (Kind k : KINDS)
        if (!item_scan(form.keys[k])) throw core::UserError(KEYS_TEXT);
    if (form.keys.food == form.keys.water) throw core::UserError(KEYS_TEXT);
    s.keys = form.keys;
    return s;
}

// Writes what it is given without checking it. A kind with no area gets no member in "rois", which
// read_settings accepts, while both kinds get a key and a limit, whose absence it reports as a
// fault.
std::string settings_text(const Areas& areas, const Settings& settings) {
    core::Json rois = core::Json::object();
    for (const auto& [kind, a] : areas.items()) rois[std::string(kind_name(kind))] = {a[0], a[1], a[2], a[3]};
    core::Json keys = core::Json::object(), limits = core::Json::object();
    for (Kind k : KINDS) {
        keys[std::string(kind_name(k))] = settings.keys[k];
        limits[std::string(kind_name(k))] = settings.limits[k];
    }
    core::Json file = core::Json::object();
    file["rois"] = std::move(rois);
    file["keys"] = std::move(keys);
    file["limits"] = std::move(limits);
    file["cooldown"] = settings.cooldown;
    return core::dump(file);
}

namespace {

// A stored limit or cool-down as the text of its box: only a string or an integer can later
// pass the whole-number check.
std::string box_text(const core::Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return core::dump(v);
    if (v.is_number_float()) return core::format_real(v.get<double>());
    return core::dump(v);  // true, null, [..], {..}: never a whole number
}

bool is_number(const core::Json& v) { return v.is_number(); }

}  // namespace

// Works through the kinds in KINDS order and fills `out` as it goes, so each early return hands
// back the values already stored. A missing "keys" section, for example, still leaves the food
// area in place.
StoredSettings read_settings(const std::optional<std::string>& text) {
    StoredSettings out;
    if (!text) return out;
    const std::optional<core::Json> parsed = core::parse_json_bounded(*text, 64);
    if (!parsed) {
        out.fault = "ไม่ใช่ JSON";
        return out;
    }
    const core::Json& doc = *parsed;
    if (!doc.is_object()) {
        out.fault = "ไม่ใช่ออบเจกต์ JSON";
        return out;
    }
    auto member = [&](const char* name) -> const core::Json* {
        const auto it = doc.find(name);
        return it == doc.end() ? nullptr : &*it;
    };
    // False means the section itself is missing or not an object, with the fault already set. True
    // with a null `found` means only the kind's member is missing, and the caller words that
    // fault.
    auto table = [&](const char* name, Kind kind, const core::Json*& found) {
        const core::Json* t = member(name);
        if (!t || !t->is_object()) {
            out.fault = std::string("ไม่มีส่วน \"") + name + "\"";
            return false;
        }
        const auto it = t->find(std::string(kind_name(kind)));
        found = it == t->end() ? nullptr : &*it;
        return true;
    };

    for (Kind kind : KINDS) {
        const std::string name(kind_name(kind));
        // The area: a missing member is no fault; an unusable value is skipped.
        const core::Json* rois = member("rois");
        if (!rois || !rois->is_object()) {
            out.fault = "ไม่มีส่วน \"rois\"";
            return out;
        }
        if (const auto it = rois->find(name); it != rois->end()) {
            const core::Json& v = *it;
            // True or a non-zero number here ends loading, whereas false, 0, null, text and lists
            // of the wrong length fall through and are skipped.
            if (v.is_boolean() ? v.get<bool>() : (is_number(v) && v.get<double>() != 0.0)) {
                out.fault = "กรอบ \"" + name + "\" ผิดรูปแบบ";
                return out;
            }
            if (v.is_array() && v.size() == 4) {
                core::Area a{};
                bool numbers = true;
                for (std::size_t i = 0; i < 4; ++i) {
                    if (!v[i].is_number()) {
                        numbers = false;
                        break;
                    }
                    a[i] = v[i].get<double>();
                }
                // Checked here because settings files can hold any numbers; four numbers outside
                // the picture leave the kind without an area and raise no fault.
                if (numbers && valid_area(a)) out.areas.emplace_back(kind, a);
            }
        }
        // The key: an unknown name is skipped; a list or an object ends loading.
        const core::Json* key = nullptr;
        if (!table("keys", kind, key)) return out;
        if (!key) {
            out.fault = "ไม่มีปุ่มของ \"" + name + "\"";
            return out;
        }
        if (key->is_array() || key->is_object()) {
            out.fault = "ปุ่มของ \"" + name + "\" ผิดรูปแบบ";
            return out;
        }
        // Each key is checked alone, so both kinds may come back with the same one; check_settings
        // is what refuses equal keys.
        if (key->is_string() && item_scan(key->get<std::string>())) out.keys[kind] = key->get<std::string>();
        // The limit, unchecked.
        const core::Json* limit = nullptr;
        if (!table("limits", kind, limit)) return out;
        if (!limit) {
            out.fault = "ไม่มีเปอร์เซ็นต์ของ \"" + name + "\"";
            return out;
        }
        out.limits[kind] = box_text(*limit);
    }
    const core::Json* cooldown = member("cooldown");
    if (!cooldown) {
        out.fault = "ไม่มีช่วงพัก \"cooldown\"";
        return out;
    }
    out.cooldown = box_text(*cooldown);
    return out;
}

}  // namespace food_water
