#pragma once
// Skills pressed on a fixed repeat time (every: {slot: seconds}), whatever the skill bar
// shows. The first press is due at `first_at`; each later one `every` seconds after the
// previous press. Pure logic: the caller passes its monotonic time and does the pressing.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "skill_core/vocabulary.h"

namespace skill_core {

class TimedPresses {
public:
    // Entries whose time is not a positive finite number are dropped; the rest keep their
    // order, which is the tie-break order of choose() and the order of summary().
    explicit TimedPresses(const std::vector<std::pair<Slot, double>>& every = {},
                          double first_at = 0.0);

    std::vector<Slot> slots() const;
    // The most overdue slot that may be pressed now (a blocked slot keeps waiting, it is not
    // skipped for good).
    std::optional<Slot> choose(double now, const SlotSet& blocked = {}) const;
    // The caller pressed `slot` at `now`; the next press falls due `every` seconds later.
    // Ignored for a slot without a repeat time.
    void pressed(Slot slot, double now);
    // Seconds until the slot falls due, never negative. Throws std::out_of_range for a slot
    // without a repeat time.
    double remaining(Slot slot, double now) const;
    // "Q อีก 0:05 V อีก 1:30"; empty without slots.
    std::string summary(double now) const;

private:
    struct Timer {
        Slot slot;
        double every;
        double due;
    };
    std::vector<Timer> timers_;
};

// A remaining time as minutes:seconds, rounded up to a whole second ("0:05", "60:00").
// Exact for any finite non-negative time, however large.
std::string clock_text(double seconds);

}  // namespace skill_core
