#pragma once
// Turns per-sample verdicts on a summon panel's header (present, absent, unreadable) into
// "appeared" (a fresh summon) and "gone" (the summon ended). Time is passed in as monotonic
// seconds; one watcher per summon slot, owned by the Left Ctrl planner.
#include <optional>
#include <string_view>

#include "skill_summon/summon_header.h"

namespace skill_summon {

enum class SummonEvent { Appeared, Gone };

constexpr std::string_view event_name(SummonEvent e) {
    return e == SummonEvent::Appeared ? "appeared" : "gone";
}

class SummonWatcher {
public:
    explicit SummonWatcher(int appear_reads = APPEAR_READS, double gone_after = GONE_AFTER);

    void reset();
    // present: true, false, or none when the crop could not be read (which changes nothing).
    std::optional<SummonEvent> observe(std::optional<bool> present, double now);

    int appear_reads() const { return appear_reads_; }
    double gone_after() const { return gone_after_; }
    bool shown() const { return shown_; }
    int streak() const { return streak_; }
    std::optional<double> absent_since() const { return absent_since_; }

private:
    int appear_reads_;
    double gone_after_;
    bool shown_ = false;
    int streak_ = 0;
    std::optional<double> absent_since_;
};

}  // namespace skill_summon
