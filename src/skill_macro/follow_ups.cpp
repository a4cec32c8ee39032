// Follow-ups: after an owner skill was used, its target is pressed N times as a Scheduler
// job, but not before the owner's own Left Ctrl taps are done, and for a turret or totem
// owner not before its summon panel has shown (given up 10 s after the use).
#include "skill_macro/run_text.h"
#include "skill_macro/skill_panel.h"

namespace skill_macro {

namespace {

using skill_ctrl::CtrlMode;

std::string pair_text(Slot owner, Slot target) {
    return std::string(skill_core::slot_name(owner)) + "→" + std::string(skill_core::slot_name(target));
}

}  // namespace

void SkillPanel::start_followup(Slot owner, double now) {
    const auto f = cfg->follow.find(owner);
    if (f == cfg->follow.end()) return;
    for (const FollowWait& w : chain_wait)
        if (w.owner == owner) return;
    for (const auto& job : sched->chain)
        if (job.owner == owner) return;
    chain_wait.push_back({owner, f->second.slot, f->second.times, now});
}

void SkillPanel::release_followups(double now) {
    const std::vector<FollowWait> waiting = chain_wait;
    for (const FollowWait& w : waiting) {
        const auto extra = cfg->extra.find(w.owner);
        const CtrlMode mode = extra == cfg->extra.end() ? CtrlMode::None : extra->second.ctrl.mode;
        const bool busy = planner->busy_for(w.owner);
        auto drop = [&] {
            for (auto it = chain_wait.begin(); it != chain_wait.end(); ++it)
                if (it->owner == w.owner) {
                    chain_wait.erase(it);
                    return;
                }
        };
        if (mode == CtrlMode::Summon && !planner->summon_shown(w.owner)) {
            if (now - w.since > FOLLOW_WAIT_SUMMON) {
                drop();
                log("ต่อเนื่อง " + pair_text(w.owner, w.slot) + SUMMON_NEVER_SHOWN);
            }
            continue;
        }
        if ((mode == CtrlMode::Summon || mode == CtrlMode::After) && busy) continue;
        drop();
        if (sched->queue_chain(w.slot, w.times, w.owner, now))
            log("ต่อเนื่อง " + pair_text(w.owner, w.slot) + " ×" + std::to_string(w.times));
    }
}

}  // namespace skill_macro
