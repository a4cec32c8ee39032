/*
 * Turns skill uses, counter readings and summon panel readings into timed Left Ctrl taps. The
 * three inputs put jobs in one list through queue; step picks a due job and returns a key-down,
 * and release_due later returns the key-up and counts the tap as done. At most one tap is down at
 * a time, with current_ holding its index in the job list. The caller must keep calling step or
 * release_due with the current time, since a held key is let go only by such a call or by release.
 */
#include "skill_ctrl/ctrl_planner.h"

#include <algorithm>

namespace skill_ctrl {

using skill_core::KeyDevice;
using skill_core::slot_index;

CtrlPlanner::CtrlPlanner(const Settings& ctrl, double tap, double gap, double retry, int max_retry)
    : tap_(tap), gap_(gap), retry_(retry), max_retry_(max_retry) {
    for (const auto& [slot, cfg] : ctrl) {
        if (!cfg || cfg->mode == CtrlMode::None) continue;
        // setting searches the entries accepted so far, which is how a repeated slot is dropped.
        if (setting(slot)) continue;
        ctrl_.emplace_back(slot, cfg);
    }
    // Must come after the loop, because the armed flags and the summon watchers are built from
    // ctrl_.
    reset();
}

// Returns no key events, so a Left Ctrl that is still down has to be let go through release first.
void CtrlPlanner::reset() {
    jobs_.clear();
    current_.reset();
    ctrl_down_ = false;
    until_ = 0.0;
    next_ok_ = 0.0;
    armed_.fill(false);
    for (const auto& entry : ctrl_) armed_[slot_index(entry.first)] = true;
    seen_.fill(std::nullopt);
    fired_at_.fill(std::nullopt);
    tries_.fill(0);
    watchers_.clear();
    for (Slot s : summon_slots()) watchers_.emplace_back(s, skill_summon::SummonWatcher());
}

// current_ is an index into jobs_ and must be cleared with it. ctrl_down_ and until_ stay, so
// release_due still returns the key-up of a tap in progress. The armed flags and try counts also
// stay, so a counter that has already fired is not treated as new.
void CtrlPlanner::interrupt() {
    jobs_.clear();
    current_.reset();
    seen_.fill(std::nullopt);
}

const CtrlSetting* CtrlPlanner::setting(Slot slot) const {
    for (const auto& entry : ctrl_) {
        if (entry.first == slot) return &*entry.second;
    }
    return nullptr;
}

std::vector<Slot> CtrlPlanner::slots_in(CtrlMode mode) const {
    std::vector<Slot> out;
    for (const auto& entry : ctrl_) {
        if (entry.second->mode == mode) out.push_back(entry.first);
    }
    return out;
}

std::vector<Slot> CtrlPlanner::after_slots() const { return slots_in(CtrlMode::After); }
std::vector<Slot> CtrlPlanner::count_slots() const { return slots_in(CtrlMode::Count); }
std::vector<Slot> CtrlPlanner::summon_slots() const { return slots_in(CtrlMode::Summon); }

std::vector<Slot> CtrlPlanner::watch_slots() const {
    std::vector<Slot> out;
    for (const auto& entry : ctrl_) {
        if (entry.second->mode == CtrlMode::Count || entry.second->mode == CtrlMode::Summon) {
            out.push_back(entry.first);
        }
    }
    return out;
}

// Requests are dropped, not merged: when the slot has no taps to do, when MAX_JOBS are waiting, or
// when the slot already has a job.
void CtrlPlanner::queue(Slot slot, double due) {
    const CtrlSetting* cfg = setting(slot);
    if (!cfg || cfg->times <= 0) return;
    if (jobs_.size() >= MAX_JOBS) return;
    for (const auto& job : jobs_) {
        if (job.slot == slot && job.left > 0) return;
    }
    CtrlJob job{slot, due, cfg->times, std::nullopt};
    if (cfg->mode == CtrlMode::Summon) job.tap = SUMMON_TAP;
    jobs_.push_back(job);
}

void CtrlPlanner::after_use(Slot slot, double pressed_at, double now) {
    const CtrlSetting* cfg = setting(slot);
    if (!cfg || cfg->mode != CtrlMode::After) return;
    // A press at 10.0 with a delay of 1.0 is due at 11.0; if this is called only at 12.0, the job
    // is due at once.
    queue(slot, std::max(now, pressed_at + cfg->delay));
}

void CtrlPlanner::fire(Slot slot, double now) {
    // The time is noted even if queue drops the request, so the retry wait in observe_counter runs
    // from this attempt.
    fired_at_[slot_index(slot)] = now;
    queue(slot, now);
}

// Fires once when a counter becomes full and again at intervals while it stays full. A single
// clear mismatch re-arms the slot and clears its tries, whereas a match has to be seen twice in a
// row.
void CtrlPlanner::observe_counter(Slot slot, std::optional<bool> matched, double now) {
    const CtrlSetting* cfg = setting(slot);
    if (!cfg || cfg->mode != CtrlMode::Count) return;
    const std::size_t i = slot_index(slot);
    // With no earlier reading, last is none, so a first clear reading can only start a run at 1.
    const Seen prev = seen_[i].value_or(Seen{});
    int run = 0;
    if (!matched) {
        run = 0;
    } else if (matched == prev.last) {
        run = prev.run + 1;
    } else {
        run = 1;
    }
    seen_[i] = Seen{matched, run};
    if (!matched) return;  // an unclear reading only breaks the run
    if (!*matched) {
        armed_[i] = true;
        tries_[i] = 0;
        return;
    }
    if (run < 2) return;  // a full counter needs two equal readings in a row
    if (armed_[i]) {
        armed_[i] = false;
        tries_[i] = 1;
        fire(slot, now);
        return;
    }
    const double last = fired_at_[i].value_or(now);
    // The first firing already counts as try 1. With the defaults, a counter that stays full fires
    // up to twice more, each at least 4 s after the last, then rests until a mismatch re-arms it.
    if (now - last >= retry_ && tries_[i] < max_retry_) {
        tries_[i] += 1;
        fire(slot, now);
    }
}

std::optional<skill_summon::SummonEvent> CtrlPlanner::observe_summon(Slot slot,
                                                                     std::optional<bool> present,
                                                                     double now) {
    // Bound by reference so the watcher keeps what it observed between calls.
    for (auto& [s, watcher] : watchers_) {
        if (s != slot) continue;
        const auto event = watcher.observe(present, now);
        // Watchers exist only for slots in ctrl_, so setting cannot return null here. With 0 times
        // the event is still returned but no tap is queued.
        if (event == skill_summon::SummonEvent::Appeared && setting(slot)->times > 0) {
            queue(slot, now + SUMMON_DELAY);
        }
        return event;
    }
    return std::nullopt;
}

std::vector<KeyEvent> CtrlPlanner::step(double now, bool ok) {
    // Comes before the ok test, so a held key is released on time even when new taps are not
    // allowed.
    if (ctrl_down_) return release_due(now);
    if (!ok || now < next_ok_) return {};
    // The earliest due job that is due; among equal dues the one queued first.
    std::optional<std::size_t> pick;
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        if (jobs_[i].due > now) continue;
        // The strict comparison keeps the earlier index when two jobs are due at the same time.
        if (!pick || jobs_[i].due < jobs_[*pick].due) pick = i;
    }
    if (!pick) return {};
    ctrl_down_ = true;
    until_ = now + jobs_[*pick].tap.value_or(tap_);
    // The index stays valid while the key is down: queue only appends, and release_due clears it
    // before erasing.
    current_ = pick;
    return {KeyEvent{KeyDevice::Ctrl, true}};
}

std::vector<KeyEvent> CtrlPlanner::release_due(double now) {
    if (!ctrl_down_ || now < until_) return {};
    ctrl_down_ = false;
    // Spaces the taps from the key-up. With the defaults, a tap pressed at 10.0 and released at
    // 10.07 lets the next start at 10.32 at the earliest.
    next_ok_ = now + gap_;
    // After interrupt there is no current job, and only the key-up is returned.
    if (current_) {
        const std::size_t i = *current_;
        current_.reset();
        jobs_[i].left -= 1;
        // A job with taps left keeps its old due time, so its next tap waits only for next_ok_ and
        // for any job due earlier.
        if (jobs_[i].left <= 0) jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return {KeyEvent{KeyDevice::Ctrl, false}};
}

// The interrupted tap is not counted: its job keeps the same number of taps left and step can pick
// it again.
std::vector<KeyEvent> CtrlPlanner::release() {
    std::vector<KeyEvent> out;
    if (ctrl_down_) out.push_back(KeyEvent{KeyDevice::Ctrl, false});
    ctrl_down_ = false;
    current_.reset();
    return out;
}

bool CtrlPlanner::busy_for(Slot slot) const {
    for (const auto& job : jobs_) {
        if (job.slot == slot) return true;
    }
    return current_ && jobs_[*current_].slot == slot;
}

// Jobs that are not due yet block as well, so the wait after a skill is covered. The key state is
// checked separately because interrupt can empty the list while Left Ctrl is still down.
bool CtrlPlanner::blocks_skill() const { return !jobs_.empty() || ctrl_down_; }

bool CtrlPlanner::summon_shown(Slot slot) const {
    for (const auto& [s, watcher] : watchers_) {
        if (s == slot) return watcher.shown();
    }
    return false;
}

}  // namespace skill_ctrl
