/*
 * Turns the typed text of one slot, plus its stored area and reference, into a checked Left Ctrl
 * setting, and words the slot's button from it. ctrl_cfg reads each field on its own and,
 * depending on strict, either lets an error through or puts a default in its place.
 * ctrl_button_text uses the lenient reading, so a half-filled form still gets a summary.
 */
#include "skill_macro/ctrl_setting.h"

#include <cmath>

#include "core/user_error.h"
#include "skill_ctrl/counter_picture.h"
#include "skill_summon/summon_header.h"

namespace skill_macro {
namespace {

using skill_ctrl::CtrlMode;

// Only meaningful for the two modes that watch an area; anything but Count gets the summon
// wording.
std::string_view mode_noun(CtrlMode mode) { return mode == CtrlMode::Count ? "ตัวนับ" : "ป้อม/โทเทม"; }

// A header reference or an empty one gives a null pointer here, so a reference left from the other
// mode fails the check as well.
bool unpacks(const skill_ctrl::CtrlRef& ref) {
    const auto* picture = std::get_if<skill_ctrl::CounterPicture>(&ref);
    return picture && skill_ctrl::unpack_shape(*picture).has_value();
}

bool usable_header(const skill_ctrl::CtrlRef& ref) {
    const auto* header = std::get_if<skill_summon::HeaderRef>(&ref);
    return header && skill_summon::valid_ref(*header);
}

}  // namespace

skill_ctrl::CtrlSetting ctrl_cfg(const Form& form, const CtrlStore& store, Slot slot, bool strict) {
    const SlotForm& f = form[slot];
    const std::string s(skill_core::slot_name(slot));
    skill_ctrl::CtrlSetting out;
    out.mode = skill_ctrl::mode_from_text(f.ctrl_mode).value_or(CtrlMode::None);
    // With mode none nothing is enforced even when strict, so leftover bad text in an unused slot
    // does not block it.
    const bool check = strict && out.mode != CtrlMode::None;
    const bool summon = out.mode == CtrlMode::Summon;

    const std::string times_name = "จำนวนครั้ง Ctrl (ช่อง " + s + ")";
    try {
        // Zero is allowed for a summon because the first mode needs no press; the other modes need
        // at least one.
        const double times = summon ? number(f.ctrl_times, times_name, 0, skill_summon::MAX_PRESSES)
                                    : number(f.ctrl_times, times_name, 1, 20);
        // A count of 2.5 passes the range but is refused here; a lenient call then takes the
        // default count.
        if (times != std::floor(times)) throw core::UserError(times_name + " ต้องเป็นจำนวนเต็ม");
        out.times = static_cast<int>(times);  // within 0..20 here
    } catch (const core::UserError&) {
        if (check) throw;
        out.times = skill_ctrl::CTRL_DEFAULT.times;
    }
    try {
        out.delay = number(f.ctrl_delay, "เวลารอร่ายสกิล (ช่อง " + s + ")", 0.1, 15);
    } catch (const core::UserError&) {
        // The delay is read in each mode, but a bad one matters only where it is used.
        if (check && out.mode == CtrlMode::After) throw;
        out.delay = skill_ctrl::CTRL_DEFAULT.delay;
    }

    // Copied whatever the mode, so an area or reference is not lost from the setting while another
    // mode is selected.
    if (const auto it = store.rois.find(slot); it != store.rois.end()) out.roi = it->second;
    const bool panel = out.mode == CtrlMode::Count || summon;
    if (check && panel && !out.roi)
        throw core::UserError("ช่อง " + s + ": ยังไม่ได้เลือกกรอบ" + std::string(mode_noun(out.mode)) +
                              " (กดปุ่ม Left Ctrl ของช่องนั้น → ขั้น 1)");
    if (const auto it = store.refs.find(slot); it != store.refs.end()) out.ref = it->second;
    if (check && out.mode == CtrlMode::Count && !unpacks(out.ref))
        throw core::UserError("ช่อง " + s + ": ยังไม่ได้จำภาพตัวนับ (กดปุ่ม Left Ctrl ของช่องนั้น → ขั้น 2)");
    if (check && summon && !usable_header(out.ref))
        throw core::UserError("ช่อง " + s +
                              ": ยังไม่ได้จำ UI ป้อม/โทเทม (กดปุ่ม Left Ctrl ของช่องนั้น → ขั้น 2 ตอน UI ขึ้นอยู่)");
    out.kind = skill_summon::kind_from_value(f.ctrl_kind).value_or(skill_summon::SummonKind::Turret);
    return out;
}

std::optional<std::string> ctrl_button_text(const Form& form, const CtrlStore& store, Slot slot) {
    try {
        std::string text = skill_ctrl::ctrl_summary(ctrl_cfg(form, store, slot));
        if (const auto rule = follow_cfg(form, slot))
            text += " → " + std::string(skill_core::slot_name(rule->slot)) + "×" + std::to_string(rule->times);
        return text;
    } catch (const core::UserError&) {
        return std::nullopt;
    }
}

}  // namespace skill_macro
