// One running pass: read the skill bar every 0.1 s, hand the presses the bar confirmed on to
// the Left Ctrl planner and the follow-ups, click while the pointer is over the game, tap Left
// Ctrl, and press at most one skill key (a due repeat-time press before a picture-driven one).
// Only one skill key is ever held; the tick lets go of it at key_until.
#include <algorithm>

#include "skill_macro/run_text.h"
#include "skill_macro/skill_panel.h"

namespace skill_macro {

void SkillPanel::step(double now) {
    // Every start builds all of these; a tab that never started has nothing to drive.
    if (!cfg || !sched || !planner || !attack || !timed) return;
    const bool live = !preview.get();

    if (now >= next_sample) {
        next_sample = now + SAMPLE_EVERY;
        std::vector<Slot> slots;
        for (const auto& [slot, entry] : cfg->plan) slots.push_back(slot);
        slots.insert(slots.end(), cfg->watch.begin(), cfg->watch.end());
        const std::vector<Group> groups = needed_groups(slots);
        const Captured captured = groups.empty() ? Captured{} : capture(groups);
        skill_core::SlotStates states{};
        for (const RowCapture& row : captured)
            for (const auto& [slot, reading] : row.readings) states[skill_core::slot_index(slot)] = reading.state;
        sched->hold_off.clear();
        for (Slot s : planner->summon_slots())
            if (planner->summon_shown(s)) sched->hold_off.insert(s);
        sched->observe(states, now);
        read_counters(now);
        sample_time = now;
        if (!captured.empty() && now >= next_preview) {
            next_preview = now + PREVIEW_EVERY;
            skill_core::SlotSet shown;
            for (Slot s : slots) shown.insert(s);
            show(captured, shown);
        }
        set_status((live ? "" : READ_ONLY_PREFIX) + status_line(now));
    }

    const std::vector<skill_core::ConfirmedPress> confirmed = sched->take_confirmed();
    if (!live) return;
    if (host.user.foreground_window() != target.value_or(platform::NO_WINDOW)) throw Away();
    for (const auto& press : confirmed) {
        planner->after_use(press.slot, press.pressed_at, now);
        if (!sched->take_chain_mark(press.slot, press.pressed_at)) start_followup(press.slot, now);
    }

    if (cfg->attack) {
        if (cursor_on_game()) {
            for (const auto& ev : attack->step(now)) run_event(ev.device, ev.down);
        } else {
            for (const auto& ev : attack->release()) run_event(ev.device, ev.down);
            set_status(POINTER_OFF_GAME);
        }
    }

    const bool ok = !key_down && !food_holds_key();
    for (const auto& ev : planner->step(now, ok)) run_event(ev.device, ev.down);
    release_followups(now);
    bool casting = false;
    for (Slot s : planner->after_slots()) {
        const auto& pending = sched->pending;
        if (std::any_of(pending.begin(), pending.end(), [&](const auto& p) { return p.slot == s; })) {
            casting = true;
            break;
        }
    }

    auto hold_of = [&](Slot s) {
        const auto it = cfg->extra.find(s);
        return it == cfg->extra.end() ? 0.1 : it->second.hold;
    };
    if (!key_down && !planner->blocks_skill() && !casting && !food_holds_key() &&
        now - sched->last_any >= cfg->gap) {
        if (const auto slot = timed->choose(now, sched->hold_off)) {
            const std::string name(skill_core::slot_name(*slot));
            const double hold = hold_of(*slot);
            key_down = skill_core::scan_code(*slot);
            send_key(*key_down, true);
            log("กดสกิล " + name + " ตามเวลา ค้าง " + hold_text(hold) + " วิ");
            key_until = now + hold;
            sched->last_any = now;
            timed->pressed(*slot, now);
            planner->after_use(*slot, now, now);
            start_followup(*slot, now);
            set_status("กดสกิล " + name + " ตามเวลา · " + status_line(now));
        }
    }

    if (!key_down && now - sample_time < READING_FRESH && !planner->blocks_skill() && !casting && !food_holds_key()) {
        if (const auto slot = sched->choose(now)) {
            const std::string name(skill_core::slot_name(*slot));
            const double hold = hold_of(*slot);
            key_down = skill_core::scan_code(*slot);
            send_key(*key_down, true);
            log("กดสกิล " + name + " ค้าง " + hold_text(hold) + " วิ" + (sched->chain_job(*slot) ? " (ต่อเนื่อง)" : ""));
            key_until = now + hold;
            sched->pressed(*slot, now);
            set_status("กดสกิล " + name + " · " + status_line(now));
        }
    }
}

}  // namespace skill_macro
