#pragma once
// Decides when an Auto Skill run taps Left Ctrl for a slot and how long each tap is held:
// a fixed time after the skill key ("after"), when the slot's counter looks like the
// remembered picture ("count"), or when a summon panel newly shows ("summon").
//
// Pure logic: every `now` is monotonic seconds, and the planner sends nothing; it returns
// KeyEvent pairs (device Ctrl) that the caller must send in order. One planner per run,
// driven from the GUI thread only.
#include <optional>
#include <utility>
#include <vector>

#include "skill_core/key_event.h"
#include "skill_core/vocabulary.h"
#include "skill_ctrl/ctrl_setting.h"
#include "skill_summon/summon_watcher.h"

namespace skill_ctrl {

using skill_core::KeyEvent;
using skill_core::Slot;

// One batch of taps for one slot.
struct CtrlJob {
    Slot slot;
    double due;                 // earliest start of the job's next tap
    int left;                   // taps still to do
    std::optional<double> tap;  // summon slots only: SUMMON_TAP; none means the planner's tap

    friend bool operator==(const CtrlJob&, const CtrlJob&) = default;
};

inline constexpr std::size_t MAX_JOBS = 20;

class CtrlPlanner {
public:
    // Settings per slot in the caller's order; entries without a setting or in mode none are
    // dropped. Each slot should appear once; a repeated slot keeps its first entry.
    using Settings = std::vector<std::pair<Slot, std::optional<CtrlSetting>>>;

    explicit CtrlPlanner(const Settings& ctrl, double tap = 0.07, double gap = 0.25,
                         double retry = 4.0, int max_retry = 3);

    void reset();
    // Left the game: forget queued taps and short-term counter readings.
    void interrupt();

    std::vector<Slot> after_slots() const;
    std::vector<Slot> count_slots() const;
    std::vector<Slot> summon_slots() const;
    // Slots whose screen area must be read every sample.
    std::vector<Slot> watch_slots() const;

    void after_use(Slot slot, double pressed_at, double now);
    void observe_counter(Slot slot, std::optional<bool> matched, double now);
    std::optional<skill_summon::SummonEvent> observe_summon(Slot slot, std::optional<bool> present,
                                                            double now);

    // May start one tap; while Left Ctrl is down it only releases a tap whose time is up.
    std::vector<KeyEvent> step(double now, bool ok);
    // Lets go of Left Ctrl as soon as its tap time is up (first thing every tick).
    std::vector<KeyEvent> release_due(double now);
    // Lets go at once; queued jobs and counter state stay.
    std::vector<KeyEvent> release();

    // True while Left Ctrl taps belonging to this skill are still queued or being pressed.
    bool busy_for(Slot slot) const;
    // No new skill key while a Ctrl tap is queued or down (the cast must finish first).
    bool blocks_skill() const;
    bool summon_shown(Slot slot) const;
    bool ctrl_down() const { return ctrl_down_; }

    const Settings& ctrl() const { return ctrl_; }
    const std::vector<CtrlJob>& jobs() const { return jobs_; }
    const CtrlJob* current() const { return current_ ? &jobs_[*current_] : nullptr; }
    double until() const { return until_; }
    double next_ok() const { return next_ok_; }
    bool armed(Slot slot) const { return armed_[skill_core::slot_index(slot)]; }
    int tries(Slot slot) const { return tries_[skill_core::slot_index(slot)]; }

private:
    struct Seen {
        std::optional<bool> last;
        int run = 0;
    };

    const CtrlSetting* setting(Slot slot) const;
    std::vector<Slot> slots_in(CtrlMode mode) const;
    void queue(Slot slot, double due);
    void fire(Slot slot, double now);

    Settings ctrl_;
    double tap_, gap_, retry_;
    int max_retry_;

    std::vector<CtrlJob> jobs_;
    std::optional<std::size_t> current_;  // index into jobs_
    bool ctrl_down_ = false;
    double until_ = 0.0;
    double next_ok_ = 0.0;
    skill_core::SlotArray<bool> armed_{};
    skill_core::SlotArray<std::optional<Seen>> seen_{};
    skill_core::SlotArray<std::optional<double>> fired_at_{};
    skill_core::SlotArray<int> tries_{};
    std::vector<std::pair<Slot, skill_summon::SummonWatcher>> watchers_;
};

}  // namespace skill_ctrl
