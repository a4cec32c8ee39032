/*
 * Rebuilds untrusted preset JSON into a SavedSettings record and writes such records back out.
 * clean_data walks the given slot list, not the keys of the input, so the result has one entry per
 * listed slot in list order and unknown slot names drop out. Each field passes through a small
 * reader that answers a bad value with a default; only a non-object input or a record with no
 * active slot throws. The to_json overloads write the same keys that clean_data reads, so a
 * rebuilt record can be stored and read again.
 */
#include "skill_presets/saved_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace skill_presets {
namespace {

const core::Json NULL_JSON;
const core::Json EMPTY_OBJECT = core::Json::object();

// The member, or null when absent (or when `obj` is no object).
const core::Json& member(const core::Json& obj, const char* key) {
    if (!obj.is_object()) return NULL_JSON;
    auto it = obj.find(key);
    return it == obj.end() ? NULL_JSON : *it;
}

// A JSON integer (never true/false, never a real) within lo..hi.
std::optional<int> integer_in(const core::Json& v, int lo, int hi) {
    // Unsigned and signed values are read separately and compared in 64 bits before narrowing, so
    // 4294967297 is refused instead of wrapping to 1. The cast of hi needs a non-negative bound,
    // which both callers pass.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi)) return std::nullopt;
        const int n = static_cast<int>(u);
        return n >= lo ? std::optional<int>(n) : std::nullopt;
    }
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        if (n < lo || n > hi) return std::nullopt;
        return static_cast<int>(n);
    }
    return std::nullopt;
}

}  // namespace

const SavedSlot* SavedSettings::find(Slot slot) const {
    for (const auto& s : slots) {
        if (s.slot == slot) return &s;
    }
    return nullptr;
}

double _number(const core::Json& value, double low, double high, double fallback) {
    if (value.is_boolean() || !value.is_number()) return fallback;
    const double x = value.get<double>();
    if (!std::isfinite(x)) return fallback;
    return (x >= low && x <= high) ? x : fallback;
}

bool _flag(const core::Json& value, bool fallback) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) {
        const double x = value.get<double>();
        if (x == 0.0) return false;
        if (x == 1.0) return true;
    }
    return fallback;
}

double every_seconds(const core::Json& ex) {
    // The presence of "every_s" decides, not its validity: {"every_s": "x", "every": 5} gives 0,
    // not 300. The infinite upper bound means no limit, since _number has already refused
    // non-finite values.
    if (ex.is_object() && ex.contains("every_s")) {
        return _number(ex.at("every_s"), 0.0, std::numeric_limits<double>::infinity(), 0.0);
    }
    const double minutes = _number(member(ex, "every"), 0.0, EVERY_MAX_MINUTES, 0.0);
    // A tenth of a minute is 6 seconds, the same lower limit that legacy_minutes uses. So 0.05
    // counts as off, while 1.5 becomes 90 seconds.
    if (minutes > 0.0 && minutes < 0.1) return 0.0;
    return minutes * 60.0;
}

double legacy_minutes(double seconds) {
    // Outside 6..86400 seconds the answer is 0.0, which every_seconds reads back as off; 90 gives
    // 1.5, and 3 gives 0.0.
    if (seconds >= 6.0 && seconds <= EVERY_MAX_MINUTES * 60.0) return seconds / 60.0;
    return 0.0;
}

SavedSettings clean_data(const core::Json& data, std::span<const Slot> slots) {
    if (!data.is_object()) throw PresetFileError("ไม่มีข้อมูลการตั้งค่าในไฟล์");
    const core::Json& stored_slots = member(data, "slots");
    const core::Json& stored_extra = member(data, "extra");

    SavedSettings out;
    int active = 0;
    for (Slot slot : slots) {
        const std::string key(skill_core::slot_name(slot));
        SavedSlot entry{slot, 0, false, {}};
        const core::Json& item = member(stored_slots, key.c_str());
        // Both elements must be there before either is read; a shorter array leaves the slot off
        // and without priority. Order and priority are then judged apart, so [150, true] keeps the
        // priority but has order 0.
        if (item.is_array() && item.size() >= 2) {
            if (auto order = integer_in(item[0], 0, 99)) entry.order = *order;
            entry.priority = _flag(item[1]);
        }
        if (entry.order != 0) ++active;

        const core::Json& stored = member(stored_extra, key.c_str());
        const core::Json& ex = stored.is_object() ? stored : EMPTY_OBJECT;
        SavedSlotExtra& extra = entry.extra;
        extra.fallback = _number(member(ex, "fallback"), 0, 600, DEFAULT_EXTRA.fallback);
        extra.every_s = every_seconds(ex);
        extra.hold = _number(member(ex, "hold"), 0.05, 10, DEFAULT_EXTRA.hold);
        extra.wait = _number(member(ex, "wait"), 0.5, 10, DEFAULT_EXTRA.wait);

        const core::Json& follow = member(ex, "follow");
        // This lookup may run before the object test below because member answers null for
        // anything that is not an object.
        const core::Json& target = member(follow, "slot");
        if (follow.is_object() && target.is_string()) {
            const auto to = skill_core::slot_from_name(target.get_ref<const std::string&>());
            const bool listed = to && std::find(slots.begin(), slots.end(), *to) != slots.end();
            const auto times = integer_in(member(follow, "times"), 1, 20);
            // A follow-up is kept whole or dropped whole: an unlisted target, the slot itself or a
            // count outside 1..20 leaves none, because no default target would make sense.
            if (listed && *to != slot && times) extra.follow = FollowSetting{*to, *times};
        }
        extra.ctrl = skill_ctrl::valid_ctrl(member(ex, "ctrl"));
        out.slots.push_back(std::move(entry));
    }
    // Judged on the rebuilt orders, so a file whose only orders are out of range, or belong to
    // slots outside the list, is refused too.
    if (active == 0) {
        throw PresetFileError("พรีเซ็ตนี้ไม่มีช่องสกิลที่เปิดใช้เลย (ลำดับเป็น 0 ทุกช่อง)");
    }
    const core::Json& attack = member(data, "attack");
    out.gap = _number(member(data, "gap"), 0.3, 3, 0.5);
    out.round_pause = _number(member(data, "round_pause"), 0, 30, 1.0);
    out.attack.enabled = _flag(member(attack, "enabled"));
    out.attack.interval = _number(member(attack, "interval"), CLICK_MIN, CLICK_MAX, CLICK_DEFAULT);
    out.zero_ready = _flag(member(data, "zero_ready"), true);
    return out;
}

core::Json to_json(const SavedSlotExtra& extra) {
    core::Json j = core::Json::object();
    j["fallback"] = extra.fallback;
    j["every_s"] = extra.every_s;
    if (extra.follow) {
        core::Json f = core::Json::object();
        f["slot"] = std::string(skill_core::slot_name(extra.follow->slot));
        f["times"] = extra.follow->times;
        j["follow"] = std::move(f);
    } else {
        j["follow"] = nullptr;
    }
    j["hold"] = extra.hold;
    j["wait"] = extra.wait;
    // An absent setting leaves the key out, whereas a missing follow-up is written as null;
    // clean_data reads the absent follow-up the same either way.
    if (extra.ctrl) j["ctrl"] = skill_ctrl::to_json(*extra.ctrl);
    return j;
}

core::Json to_json(const SavedSettings& data) {
    core::Json slots = core::Json::object();
    core::Json extra = core::Json::object();
    for (const auto& s : data.slots) {
        const std::string key(skill_core::slot_name(s.slot));
        // The position carries the meaning: clean_data takes element 0 as the order and element 1
        // as the priority.
        slots[key] = core::Json::array({s.order, s.priority});
        extra[key] = to_json(s.extra);
    }
    core::Json j = core::Json::object();
    j["slots"] = std::move(slots);
    j["extra"] = std::move(extra);
    j["gap"] = data.gap;
    j["round_pause"] = data.round_pause;
    core::Json attack = core::Json::object();
    attack["enabled"] = data.attack.enabled;
    attack["interval"] = data.attack.interval;
    j["attack"] = std::move(attack);
    j["zero_ready"] = data.zero_ready;
    return j;
}

core::Json to_json(const PresetItem& item) {
    core::Json j = core::Json::object();
    j["name"] = item.name;
    j["data"] = to_json(item.data);
    return j;
}

}  // namespace skill_presets
