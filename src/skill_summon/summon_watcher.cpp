/*
 * Debounces header verdicts into one event per change: appearing takes a run of present readings,
 * disappearing takes a stretch of time without one.
 */
#include "skill_summon/summon_watcher.h"

namespace skill_summon {

SummonWatcher::SummonWatcher(int appear_reads, double gone_after)
    : appear_reads_(appear_reads), gone_after_(gone_after) {
    reset();
}

void SummonWatcher::reset() {
    shown_ = false;
    streak_ = 0;
    absent_since_.reset();
}

std::optional<SummonEvent> SummonWatcher::observe(std::optional<bool> present, double now) {
    if (!present) return std::nullopt;
    if (*present) {
        absent_since_.reset();
        if (shown_) return std::nullopt;
        ++streak_;
        if (streak_ >= appear_reads_) {
            shown_ = true;
            streak_ = 0;
            return SummonEvent::Appeared;
        }
        return std::nullopt;
    }
    streak_ = 0;  // a partial appearance is forgotten
    if (!shown_) return std::nullopt;
    // Timing starts at the first absent reading, and any present one clears it. With a limit of
    // 1.5, absences at 10.0 and 11.5 report Gone on the second.
    if (!absent_since_) absent_since_ = now;
    if (now - *absent_since_ >= gone_after_) {
        shown_ = false;
        absent_since_.reset();
        return SummonEvent::Gone;
    }
    return std::nullopt;
}

}  // namespace skill_summon
