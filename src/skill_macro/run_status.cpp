// The run's one-line account: the Scheduler's round, the repeat timers, the follow-ups and the
// counter and summon readings, joined by " · ".
#include "skill_macro/skill_panel.h"

namespace skill_macro {

std::string SkillPanel::status_line(double now) const {
    std::vector<std::string> parts;
    // A run made only of repeat-time slots has an empty plan, so the Scheduler's round is left
    // out.
    if (cfg && !cfg->plan.empty() && sched) parts.push_back(sched->summary());
    if (timed && !timed->slots().empty()) parts.push_back("ตั้งเวลา " + timed->summary(now));
    // Chain jobs with presses left and follow-ups waiting for Left Ctrl share this one list,
    // parted by blanks and added as a single part.
    std::string follows;
    auto item = [&](const std::string& text) { follows += (follows.empty() ? "" : " ") + text; };
    if (sched)
        for (const auto& job : sched->chain)
            item(std::string(skill_core::slot_name(job.owner)) + "→" + std::string(skill_core::slot_name(job.slot)) +
                 " เหลือ " + std::to_string(job.left));
    for (const FollowWait& w : chain_wait)
        item(std::string(skill_core::slot_name(w.owner)) + "→" + std::string(skill_core::slot_name(w.slot)) +
             " รอ Ctrl");
    if (!follows.empty()) parts.push_back("ต่อเนื่อง " + follows);
    std::string line;
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i ? " · " : "") + parts[i];
    // counter_summary() brings its own leading separator, or is empty when nothing is watched, so
    // it is appended directly and not joined as a part.
    return line + counter_summary();
}

std::string SkillPanel::counter_summary() const {
    // There is no planner until a run has first been started.
    if (!planner) return "";
    const std::vector<Slot> watched = planner->watch_slots();
    if (watched.empty()) return "";
    std::string out = " · ตัวนับ/UI ";
    for (std::size_t i = 0; i < watched.size(); ++i) {
        // start() clears counter_read, so a watched slot shows "-" until this run has a reading
        // for it.
        const auto it = counter_read.find(watched[i]);
        out += (i ? " " : "") + std::string(skill_core::slot_name(watched[i])) + "=" +
               (it == counter_read.end() ? std::string("-") : it->second);
    }
    return out;
}

}  // namespace skill_macro
