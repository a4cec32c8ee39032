// Starting a run: the form, the areas, the keys and fishing are checked in a fixed order,
// the run's planners are built afresh, the start line is logged and the 3 s countdown begins.
// The countdown ends in the tick.
#include <algorithm>
#include <exception>

#include "core/user_error.h"
#include "skill_macro/run_text.h"
#include "skill_macro/skill_panel.h"

namespace skill_macro {

namespace {

using skill_core::slot_name;

// The planned slots, then the repeat-time slots, then the follow-up targets (repeats kept).
std::vector<Slot> run_slots(const RunPlan& p) {
    // A slot that is both planned and a follow-up target appears twice here; start() drops the
    // repeat when it builds the Ctrl settings.
    std::vector<Slot> out;
    for (const auto& [slot, entry] : p.plan) out.push_back(slot);
    for (const auto& [slot, every] : p.timed) out.push_back(slot);
    out.insert(out.end(), p.watch.begin(), p.watch.end());
    return out;
}

// Hands the Scheduler only the picture-driven part of the plan. The repeat times are left out
// because TimedPresses gets them separately in start().
skill_core::SchedulerConfig scheduler_config(const RunPlan& p) {
    skill_core::SchedulerConfig c;
    for (const auto& [slot, entry] : p.plan) c.plan.push_back({slot, entry.order, entry.priority});
    c.gap = p.gap;
    for (const auto& [slot, extra] : p.extra)
        c.extra[skill_core::slot_index(slot)] = {extra.wait, extra.fallback};
    c.round_pause = p.round_pause;
    c.watch = p.watch;
    return c;
}

bool reads_area(const skill_ctrl::CtrlSetting& c) {
    // Only these two modes have their area checked at the start; an area stored with another mode
    // is ignored.
    return c.mode == skill_ctrl::CtrlMode::Count || c.mode == skill_ctrl::CtrlMode::Summon;
}

}  // namespace

void SkillPanel::start() {
    // A second call during a run or its countdown stops it instead of starting afresh.
    if (running || start_at != 0) {
        stop();
        return;
    }
    // Every check throws before the first run member is assigned, so a refused start keeps the
    // previous plan and drivers and only shows its message. start_at is set after everything is
    // built, so a failure while building begins no countdown either.
    try {
        RunPlan p = settings(form(), ctrl_store());
        const std::vector<Slot> slots = run_slots(p);

        // Repeat-time slots are left out: they are pressed by the clock, so no row has to be
        // picked for them. step() samples the same set, plan and watch.
        std::vector<Slot> pictured;
        for (const auto& [slot, entry] : p.plan) pictured.push_back(slot);
        pictured.insert(pictured.end(), p.watch.begin(), p.watch.end());
        const std::vector<Group> groups = needed_groups(pictured);
        // Collects all the rows not yet picked, so the user sees them in one message.
        std::string missing;
        for (Group g : groups)
            if (!rois.count(g)) missing += (missing.empty() ? "" : ", ") + std::string(skill_core::group_title(g));
        // Has to come before the food check, whose rois.at(g) throws on a row that was not picked.
        if (!missing.empty()) throw core::UserError(PICK_ROWS_FIRST + missing);
        for (Group g : groups)
            if (overlaps_food(rois.at(g))) throw core::UserError(ROW_TOUCHES_FOOD);

        // Unlike the row check, this covers the repeat-time slots too, since their keys are
        // pressed as well.
        const std::vector<Slot> clash = food_conflict(slots);
        if (!clash.empty()) {
            std::string names;
            for (Slot s : clash) names += (names.empty() ? "" : ",") + std::string(slot_name(s));
            throw core::UserError("ช่อง " + names + " ถูกตั้งเป็นอาหาร/น้ำในแท็บอาหาร · ตั้งลำดับช่องนั้นเป็น 0");
        }

        for (Slot s : slots) {
            const auto it = p.extra.find(s);
            // Slots without extra settings, without a mode that reads the screen or without a
            // chosen area have nothing to compare.
            if (it == p.extra.end() || !reads_area(it->second.ctrl) || !it->second.ctrl.roi) continue;
            const core::Area& area = *it->second.ctrl.roi;
            const std::string name(slot_name(s));
            if (overlaps_food(area))
                throw core::UserError("พื้นที่ตัวนับของช่อง " + name + " ทับกับพื้นที่อ่านอาหาร/น้ำ กรุณาเลือกใหม่");
            for (const auto& [g, row] : rois)
                if (skill_core::rois_overlap(area, row, COUNTER_ROW_MARGIN))
                    throw core::UserError("พื้นที่ตัวนับของช่อง " + name + " ทับกับแถบสกิล กรุณาเลือกใหม่");
        }

        if (host.fishing_active()) throw core::UserError(FISHING_BUSY_START);

        cfg = p;
        sched = std::make_unique<skill_core::Scheduler>(scheduler_config(p));
        skill_ctrl::CtrlPlanner::Settings ctrl;
        for (Slot s : slots) {
            // Keeps the first entry of a repeated slot. Nothing is lost, as both would look up the
            // same extra settings.
            if (std::any_of(ctrl.begin(), ctrl.end(), [&](const auto& e) { return e.first == s; })) continue;
            const auto it = p.extra.find(s);
            ctrl.emplace_back(s, it == p.extra.end() ? std::nullopt : std::optional(it->second.ctrl));
        }
        planner = std::make_unique<skill_ctrl::CtrlPlanner>(ctrl);
        // Follow-ups still waiting from an earlier run must not be carried into this one.
        chain_wait.clear();
        std::vector<std::pair<Slot, double>> every(p.timed.begin(), p.timed.end());
        // The timers are given the moment the countdown is due to end, not the present one.
        timed = std::make_unique<skill_core::TimedPresses>(every, host.clock.monotonic() + COUNTDOWN_SECONDS);
        counter_read.clear();
        ref_shapes.clear();
        // A press lasts 0.05 s, or half the interval when clicks come faster than every 0.1 s.
        attack = std::make_unique<skill_core::AttackDriver>("click", p.click_every, std::min(0.05, p.click_every / 2),
                                                            false);
        // Also wipes the texts left by the last run.
        for (Slot s : skill_core::SLOTS) slot_text[s].set(p.timed.count(s) ? "ตั้งเวลา" : "-");
        // Read here for the log and the countdown text only; step() asks again on each pass, so a
        // change during the run takes effect.
        const bool read_only = preview.get();
        log(start_line(p, read_only));
        // From here on blocks_fishing() is true and another start() stops the run.
        start_at = host.clock.monotonic() + COUNTDOWN_SECONDS;
        set_status(std::string(COUNTDOWN_TEXT) + (read_only ? COUNTDOWN_READ_ONLY : ""));
    } catch (const std::exception& e) {
        status.set(e.what());
    }
}

}  // namespace skill_macro
