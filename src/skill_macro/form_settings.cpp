/*
 * Converts between the form's text and the saved-settings record, strictly one way and leniently
 * the other. collect() checks every slot, used or not, and stops at the first bad entry.
 * apply_settings() goes through the same slots and then the globals, each in its own try block, so
 * bad data in one part does not stop the next. The form, the areas and the references are changed
 * in place as values are read, which makes the order of reads inside a part significant.
 */
#include "skill_macro/form_settings.h"

#include <cmath>
#include <optional>
#include <string>

#include "core/number_text.h"
#include "core/rounding.h"
#include "core/user_error.h"
#include "skill_macro/ctrl_setting.h"
#include "skill_summon/summon_header.h"

namespace skill_macro {
namespace {

using core::Json;
using skill_core::SLOTS;
using skill_core::slot_name;

// A stored value of the wrong kind, or one that does not convert: ends the part it is in.
struct Unusable {};

std::string letter(Slot s) { return std::string(slot_name(s)); }

// Python-style truth: false, null, 0, "", [] and {} are false.
bool truth(const Json& v) {
    // Containers and texts count by emptiness, so the text "0" and the array [0] are both true.
    switch (v.type()) {
        case Json::value_t::null: return false;
        case Json::value_t::boolean: return v.get<bool>();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return v.get<double>() != 0.0;
        case Json::value_t::string:
        case Json::value_t::array:
        case Json::value_t::object: return !v.empty();
        default: return true;
    }
}

// Stored numbers: JSON numbers and decimal texts; true and false are not numbers here.
double real_of(const Json& v) {
    const auto x = core::json_real(v, false);
    if (!x) throw Unusable{};
    return *x;
}

double whole_of(const Json& v) {
    const auto x = core::json_whole(v, false);
    if (!x) throw Unusable{};
    return *x;
}

bool within(double x, double lo, double hi) { return x >= lo && x <= hi; }

// An integer in plain digits, a real in its shortest form keeping ".0", a text as it is.
std::string own_text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    return core::dump(v);
}

// The value must already be whole and in a small range, as the callers ensure; 5.0 then gives "5",
// where std::to_string on the double would give "5.000000".
std::string digits(double whole) { return std::to_string(static_cast<long long>(whole)); }

// Returns a reference to the member or to the fallback itself, so the fallback must outlive the
// result. That is why callers keep their fallbacks in static constants; a temporary would leave a
// dangling reference.
const Json& member_or(const Json& obj, const char* key, const Json& fallback) {
    auto it = obj.find(key);
    return it == obj.end() ? fallback : *it;
}

// A missing key reaches this as an empty object and passes; a key that is present with another
// kind of value ends the part.
const Json& mapping(const Json& v) {
    if (!v.is_object()) throw Unusable{};
    return v;
}

int order_of(const SlotForm& row, Slot s) {
    const auto n = core::parse_whole_text(row.order);
    if (!n || !within(*n, 0, 99)) throw core::UserError("ลำดับของช่อง " + letter(s) + " ต้องเป็นเลข 0–99");
    return static_cast<int>(*n);
}

void apply_slot(const Json& data, Slot s, Form& form, CtrlRois& rois, CtrlRefs& refs,
                const TouchesFood& touches_food) {
    static const Json EMPTY = Json::object();
    static const Json NONE;
    SlotForm& row = form[s];
    const std::string key = letter(s);

    // A "slots" value that is not an object throws here for each slot in turn, so no slot is
    // changed at all, while the globals are still read.
    const Json& slots = mapping(member_or(data, "slots", EMPTY));
    // A missing, null or empty entry leaves order and priority as they were and goes on to the
    // timings.
    if (const Json& item = member_or(slots, key.c_str(), NONE); truth(item)) {
        if (!item.is_array()) throw Unusable{};
        const double n = whole_of(item.at(0));
        // An order out of range also skips the priority flag, so the two are taken together or not
        // at all.
        if (within(n, 0, 99)) {
            row.order = digits(n);
            // The size test must come before item[1], since indexing past the end of a const array
            // is undefined. The order just set stays, but the rest of this slot is given up.
            if (item.size() < 2) throw Unusable{};
            row.prio = truth(item[1]);
        }
    }

    const Json& ex = mapping(member_or(mapping(member_or(data, "extra", EMPTY)), key.c_str(), EMPTY));
    struct Timing { const char* key; std::string SlotForm::*field; double lo, hi; };
    for (const Timing& t : {Timing{"fallback", &SlotForm::fb, 0, 600}, Timing{"hold", &SlotForm::hold, 0.05, 10},
                            Timing{"wait", &SlotForm::wait, 0.5, 10}}) {
        // The test also guards the const operator[] below, which must not be used with an absent
        // key.
        if (!ex.contains(t.key)) continue;
        // The number is used only for the range test; the form gets the stored spelling, so a text
        // "0.50" stays "0.50".
        if (within(real_of(ex[t.key]), t.lo, t.hi)) row.*t.field = own_text(ex[t.key]);
    }

    if (ex.contains("every_s") || ex.contains("every")) {
        const double seconds = skill_presets::every_seconds(ex);
        // Zero becomes an empty box, the form's sign for "off". Otherwise 12.3456 is rounded to
        // 12.346 before it is written.
        row.every = seconds == 0.0 ? std::string() : general_number(core::round_places(seconds, 3));
    }

    if (ex.contains("follow")) {
        const Json& follow = ex["follow"];
        // A follow-up that is present but unusable, by target, by pointing at its own slot or by
        // count, switches the follow-up off; a missing key leaves the form's choice alone. Missing
        // times count as 0 and so fail the 1..20 test.
        bool taken = false;
        if (follow.is_object()) {
            const Json& target = member_or(follow, "slot", NONE);
            const auto to = target.is_string() ? skill_core::slot_from_name(target.get<std::string>()) : std::nullopt;
            if (to && *to != s) {
                static const Json ZERO = 0;
                const double times = whole_of(member_or(follow, "times", ZERO));
                if (within(times, 1, 20)) {
                    row.follow_slot = target.get<std::string>();
                    row.follow_times = digits(times);
                    taken = true;
                }
            }
        }
        if (!taken) row.follow_slot = std::string(FOLLOW_NONE);
    }

    const auto ctrl = skill_ctrl::valid_ctrl(member_or(ex, "ctrl", NONE));
    if (!ctrl) return;
    row.ctrl_mode = std::string(skill_ctrl::ctrl_text(ctrl->mode));
    row.ctrl_times = std::to_string(ctrl->times);
    row.ctrl_delay = core::format_real(ctrl->delay);
    row.ctrl_kind = std::string(skill_summon::kind_value(ctrl->kind));
    // An empty touches_food accepts every area, as it is tested before being called. An area that
    // is absent or refused clears both maps, so no older area stays behind under the new mode.
    if (ctrl->roi && !(touches_food && touches_food(*ctrl->roi))) {
        rois[s] = *ctrl->roi;
        if (!std::holds_alternative<std::monostate>(ctrl->ref)) {
            refs[s] = ctrl->ref;
        } else {
            // Without this, a reference belonging to the slot's previous area would be paired with
            // the new one.
            refs.erase(s);
        }
    } else {
        rois.erase(s);
        refs.erase(s);
    }
}

void apply_globals(const Json& data, Form& form) {
    static const Json EMPTY = Json::object();
    static const Json NO = false;
    static const Json YES = true;
    static const Json CLICK = skill_presets::CLICK_DEFAULT;
    static const Json GAP = 0.5;
    static const Json PAUSE = 1;

    const Json& attack = mapping(member_or(data, "attack", EMPTY));
    // Set before the interval is read, so an unreadable interval still leaves this flag changed
    // while zero_ready, gap and pause keep their old values.
    form.attack_on = truth(member_or(attack, "enabled", NO));
    const double interval = real_of(member_or(attack, "interval", CLICK));
    if (within(interval, skill_presets::CLICK_MIN, skill_presets::CLICK_MAX)) form.click_every = general_number(interval);
    form.zero_ready = truth(member_or(data, "zero_ready", YES));
    const Json& gap = member_or(data, "gap", GAP);
    if (within(real_of(gap), 0.3, 3)) form.gap = own_text(gap);
    // The fallback is an integer, so a missing pause shows as "1" and not "1.0".
    const Json& pause = member_or(data, "round_pause", PAUSE);
    if (within(real_of(pause), 0, 30)) form.round_pause = own_text(pause);
}

}  // namespace

skill_presets::SavedSettings collect(const Form& form, const CtrlStore& store) {
    skill_presets::SavedSettings out;
    for (Slot s : SLOTS) {
        const SlotForm& row = form[s];
        skill_presets::SavedSlot slot{s, order_of(row, s), row.prio, {}};
        const std::string key = letter(s);
        skill_presets::SavedSlotExtra& ex = slot.extra;
        ex.fallback = number(row.fb, "เวลาสำรองช่อง " + key, 0, 600);
        ex.every_s = every_seconds(form, s);
        ex.follow = follow_cfg(form, s);
        ex.hold = number(row.hold, "เวลากดช่อง " + key, 0.05, 10);
        // Stored as typed: the longer wait of a summon slot is worked out by slot_extra() for a
        // run and is not saved.
        ex.wait = number(row.wait, "รอตรวจผลช่อง " + key, 0.5, 10);
        ex.ctrl = ctrl_cfg(form, store, s, false);
        out.slots.push_back(std::move(slot));
    }
    out.gap = number(form.gap, "เว้นระหว่างปุ่มสกิล", 0.3, 3);
    out.round_pause = number(form.round_pause, "หยุดก่อนรอบใหม่", 0, 30);
    out.attack.enabled = form.attack_on;
    out.attack.interval = click_interval(form);
    out.zero_ready = form.zero_ready;
    return out;
}

void apply_settings(const Json& data, Form& form, CtrlRois& rois, CtrlRefs& refs, const TouchesFood& touches_food) {
    // Not a record at all: every slot and the global block fail at their first step.
    if (!data.is_object()) return;
    // The try block sits inside the loop so that one unreadable slot costs only its own remaining
    // values.
    for (Slot s : SLOTS) {
        try {
            apply_slot(data, s, form, rois, refs, touches_food);
        } catch (const Unusable&) {
        } catch (const Json::exception&) {  // an element that is not there
        }
    }
    try {
        apply_globals(data, form);
    } catch (const Unusable&) {
    } catch (const Json::exception&) {
    }
}

void reset_form(Form& form, CtrlRois& rois, CtrlRefs& refs) {
    const bool preview = form.preview;
    // Assigning a fresh Form overwrites every field, so the trial switch has to be taken out
    // before and put back after.
    form = Form{};
    form.preview = preview;
    rois.clear();
    refs.clear();
}

}  // namespace skill_macro
