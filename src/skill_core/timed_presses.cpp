#include "skill_core/timed_presses.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace skill_core {

TimedPresses::TimedPresses(const std::vector<std::pair<Slot, double>>& every, double first_at) {
    for (const auto& [slot, seconds] : every) {
        auto it = std::find_if(timers_.begin(), timers_.end(),
                               [s = slot](const Timer& t) { return t.slot == s; });
        // An infinite repeat time would leave nothing to count down to.
        const bool usable = seconds > 0 && std::isfinite(seconds);
        if (it != timers_.end()) {
            // A later entry for the same slot decides, in the first one's place.
            if (usable) {
                it->every = seconds;
            } else {
                timers_.erase(it);
            }
        } else if (usable) {
            timers_.push_back({slot, seconds, first_at});
        }
    }
}

std::vector<Slot> TimedPresses::slots() const {
    std::vector<Slot> out;
    for (const Timer& t : timers_) out.push_back(t.slot);
    return out;
}

std::optional<Slot> TimedPresses::choose(double now, const SlotSet& blocked) const {
    const Timer* best = nullptr;
    for (const Timer& t : timers_) {
        if (t.due <= now && !blocked.contains(t.slot) && (!best || t.due < best->due)) best = &t;
    }
    if (!best) return std::nullopt;
    return best->slot;
}

void TimedPresses::pressed(Slot slot, double now) {
    for (Timer& t : timers_) {
        if (t.slot == slot) t.due = now + t.every;
    }
}

double TimedPresses::remaining(Slot slot, double now) const {
    for (const Timer& t : timers_) {
        if (t.slot == slot) return std::max(0.0, t.due - now);
    }
    throw std::out_of_range("no repeat time for slot " + std::string(slot_name(slot)));
}

std::string TimedPresses::summary(double now) const {
    std::string out;
    for (const Timer& t : timers_) {
        if (!out.empty()) out += ' ';
        out += slot_name(t.slot);
        out += " อีก ";
        out += clock_text(remaining(t.slot, now));
    }
    return out;
}

std::string clock_text(double seconds) {
    // A fraction under a thousandth of a second is dropped, anything more counts as a second.
    const double whole = std::trunc(seconds + 0.999);
    if (!(whole >= 0) || !std::isfinite(whole)) return "0:00";

    // The integer part in decimal digits (exact for every double), divided by 60 digit by
    // digit, so a huge repeat time never goes through a fixed-width integer.
    char digits[400];
    const auto res = std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed, 0);
    std::string minutes;
    int rest = 0;
    for (const char* p = digits; p != res.ptr; ++p) {
        rest = rest * 10 + (*p - '0');
        const int q = rest / 60;
        rest %= 60;
        if (q != 0 || !minutes.empty()) minutes += static_cast<char>('0' + q);
    }
    if (minutes.empty()) minutes = "0";
    std::string out = minutes + ":";
    out += static_cast<char>('0' + rest / 10);
    out += static_cast<char>('0' + rest % 10);
    return out;
}

}  // namespace skill_core
