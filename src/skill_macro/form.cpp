/*
 * Turns typed form text into a checked run plan. settings() first sorts the slots into planned and
 * timed ones, then reads follow-ups for those slots, then collects the timings of the slots the
 * run touches. The order matters, because a follow-up can be judged only once the full set of
 * timed slots is known. The small readers share no state and report a bad entry by throwing, so a
 * plan is returned complete or not at all.
 */
#include "skill_macro/form.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/json_text.h"
#include "core/number_text.h"
#include "core/user_error.h"
#include "skill_macro/ctrl_setting.h"

namespace skill_macro {
namespace {

using core::UserError;
using skill_core::slot_name;

// The result is a view into the caller's text, so it must not outlive that text. Text made only of
// blanks gives an empty view, which the readers below take as "off".
std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string slot_text(Slot s) { return std::string(slot_name(s)); }

std::string slot_list() {
    std::string out;
    for (Slot s : skill_core::SLOTS) {
        if (!out.empty()) out += ",";
        out += slot_name(s);
    }
    return out;
}

}  // namespace

// Six significant digits limit what survives: 0.2 gives "0.2", but 1234567 gives "1.23457e+06".
std::string general_number(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
}

// Both constructors convert implicitly, so callers pass plain literals, and the literal's type
// decides the message: bounds 0.05 and 10 read "0.05–10", while 10.0 would read "10.0".
Bound::Bound(int v) : value(v), text(std::to_string(v)) {}
Bound::Bound(double v) : value(v), text(core::format_real(v)) {}

double number(std::string_view text, const std::string& name, const Bound& low, const Bound& high) {
    const std::optional<double> value = core::parse_real_text(text);
    if (!value) throw UserError(name + " ต้องเป็นตัวเลข");
    // NaN fails both comparisons; an overflow has become an infinity and fails one.
    if (!(low.value <= *value && *value <= high.value))
        throw UserError(name + " ต้องอยู่ระหว่าง " + low.text + "–" + high.text);
    return *value;
}

double click_interval(const Form& form) {
    return number(form.click_every, "คลิกซ้ายทุก", skill_presets::CLICK_MIN, skill_presets::CLICK_MAX);
}

double every_seconds(const Form& form, Slot slot) {
    const std::string_view text = trim(form[slot].every);
    if (text.empty()) return 0.0;
    const std::string name = "กดเป็นรอบช่อง " + slot_text(slot);
    // Not read through number(), because there is no upper limit here; the finite test below is
    // what refuses an infinity.
    const std::optional<double> value = core::parse_real_text(text);
    if (!value) throw UserError(name + " ต้องเป็นตัวเลขวินาที");
    if (!std::isfinite(*value) || *value < 0) throw UserError(name + " ต้องเป็นตัวเลขวินาทีที่ไม่ติดลบ");
    return *value;
}

std::optional<FollowSetting> follow_cfg(const Form& form, Slot slot) {
    const std::string_view target_text = trim(form[slot].follow_slot);
    // With no target chosen the count is never read, so a bad count left in the box does no harm.
    if (target_text.empty() || target_text == FOLLOW_NONE) return std::nullopt;
    const std::string owner = slot_text(slot);
    const std::optional<Slot> target = skill_core::slot_from_name(target_text);
    if (!target) throw UserError("สกิลต่อเนื่องของช่อง " + owner + " ต้องเป็นช่อง " + slot_list());
    if (*target == slot) throw UserError("สกิลต่อเนื่องของช่อง " + owner + " ต้องเป็นช่องอื่น");
    const std::string name = "จำนวนครั้งต่อเนื่องของช่อง " + owner;
    const double count = number(form[slot].follow_times, name, 1, 20);
    // The count is parsed as a real, so "2.0" passes as 2 while 2.5 is in range but is refused
    // here.
    if (count != std::floor(count)) throw UserError(name + " ต้องเป็นจำนวนเต็ม");
    // Within 1..20 here, so the conversion is exact.
    return FollowSetting{*target, static_cast<int>(count)};
}

SlotExtra slot_extra(const Form& form, const CtrlStore& store, Slot slot) {
    const SlotForm& f = form[slot];
    const std::string s = slot_text(slot);
    SlotExtra extra{};
    extra.fallback = number(f.fb, "เวลาสำรองช่อง " + s, 0, 600);
    extra.hold = number(f.hold, "เวลากดช่อง " + s, 0.05, 10);
    extra.wait = number(f.wait, "รอตรวจผลช่อง " + s, 0.5, 10);
    extra.ctrl = ctrl_cfg(form, store, slot, true);
    // A summon slot's wait is raised after its own range check: typed hold 3 and wait 0.5 give 3 +
    // SUMMON_SETTLE, while a longer typed wait stays.
    if (extra.ctrl.mode == skill_ctrl::CtrlMode::Summon) extra.wait = std::max(extra.wait, extra.hold + SUMMON_SETTLE);
    return extra;
}

RunPlan settings(const Form& form, const CtrlStore& store) {
    RunPlan out;
    for (Slot slot : skill_core::SLOTS) {
        const std::optional<double> order = core::parse_whole_text(form[slot].order);
        if (!order || *order < 0 || *order > 99)
            throw UserError("ลำดับของช่อง " + slot_text(slot) + " ต้องเป็นเลข 0–99");
        const double every = every_seconds(form, slot);
        // A repeat time wins over an order: order 3 with repeat 5 goes to timed only, and order 3
        // with an empty repeat goes to plan. Order 0 without a repeat leaves the slot out. The
        // order must be valid in each case.
        if (every != 0)
            out.timed[slot] = every;
        else if (*order != 0)
            out.plan[slot] = PlanSlot{static_cast<int>(*order), form[slot].prio};
    }
    if (out.plan.empty() && out.timed.empty()) throw UserError("ตั้งลำดับหรือเวลากดเป็นรอบอย่างน้อย 1 ช่อง");

    // A separate pass, since a target may come later in SLOTS than its owner and timed must be
    // full before the check. Follow-ups of unused slots are not read, so errors in them do not
    // stop a run.
    for (Slot slot : skill_core::SLOTS) {
        if (!out.plan.contains(slot) && !out.timed.contains(slot)) continue;
        const std::optional<FollowSetting> rule = follow_cfg(form, slot);
        if (!rule) continue;
        if (out.timed.contains(rule->slot))
            throw UserError("ช่อง " + slot_text(slot) + ": สกิลต่อเนื่อง " + slot_text(rule->slot) +
                            " ถูกตั้งเป็นกดเป็นรอบ (ต้องดูภาพเพื่อรอคูลดาวน์) ใช้ไม่ได้");
        out.follow[slot] = *rule;
    }
    // Walking targets outside and owners inside gives SLOTS order, and the break keeps a target
    // shared by two owners from being added twice.
    for (Slot slot : skill_core::SLOTS) {
        for (const auto& [owner, rule] : out.follow) {
            if (rule.slot == slot) {
                out.watch.push_back(slot);
                break;
            }
        }
    }
    // A slot that is only a follow-up target, even with order 0, needs its timings too, so its
    // fields are checked like those of a planned slot.
    for (Slot slot : skill_core::SLOTS) {
        const bool watched = std::find(out.watch.begin(), out.watch.end(), slot) != out.watch.end();
        if (out.plan.contains(slot) || out.timed.contains(slot) || watched)
            out.extra[slot] = slot_extra(form, store, slot);
    }
    out.gap = number(form.gap, "เว้นระหว่างปุ่มสกิล", 0.3, 3);
    out.round_pause = number(form.round_pause, "หยุดก่อนรอบใหม่", 0, 30);
    out.attack = form.attack_on;
    out.click_every = click_interval(form);
    return out;
}

}  // namespace skill_macro
