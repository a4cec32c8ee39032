/*
 * Keeps a short window of readings for each kind and turns it into one decision per sample. An
 * open check on the last use is settled first, then outside blocks and the cooldown, and only then
 * is a new use considered. The caller reports a real use back through used(), which opens the next
 * check.
 */
#include "food_water/consumption.h"

#include <algorithm>

namespace food_water {
namespace {

constexpr size_t HISTORY = 3;
constexpr int MAX_SPREAD = 2;
constexpr int MIN_RISE = 3;
constexpr int TOP = 100;

}  // namespace

Consumption::Decision Consumption::sample(const PerKind<std::optional<int>>& values, double now,
                                          const PerKind<int>& limits, bool blocked) {
    for (Kind kind : KINDS) {
        auto& h = history[kind];
        if (!values[kind]) {
            h.clear();
            continue;
        }
        h.push_back(*values[kind]);
        if (h.size() > HISTORY) h.pop_front();
    }

    if (pending) {
        const auto& reading = values[pending->kind];
        // Readings stop at 100, so a use near the top counts as risen once it reads 100.
        const int wanted = std::min(pending->value + MIN_RISE, TOP);
        // A use made at reading 9 is confirmed from 12 on, one made at 98 from 100. An unreadable
        // value confirms nothing while the deadline runs on.
        if (reading && *reading >= wanted) {
            pending.reset();
            return {std::nullopt, MSG_ROSE};
        }
        if (now >= pending->deadline) {
            pending.reset();
            return {std::nullopt, MSG_STOP};
        }
        return {std::nullopt, MSG_AWAIT_RISE};
    }
    if (blocked) return {std::nullopt, MSG_BLOCKED};
    if (now < cooldown) return {std::nullopt, MSG_COOLING};

    for (Kind kind : KINDS) {
        const auto& h = history[kind];
        if (h.size() != HISTORY) continue;
        auto [lo, hi] = std::minmax_element(h.begin(), h.end());
        // With a limit of 10, the readings 9, 8, 10 qualify (highest 10, spread 2); 10, 7, 8 do
        // not (spread 3).
        if (*hi <= limits[kind] && *hi - *lo <= MAX_SPREAD) return {kind, MSG_DUE};
    }
    return {std::nullopt, MSG_WATCHING};
}

void Consumption::used(Kind kind, int value, double now, double cooldown_seconds) {
    pending = Pending{kind, value, now + CHECK_SECONDS};
    cooldown = now + cooldown_seconds;
    block_until = now + CHECK_SECONDS;
    for (Kind k : KINDS) history[k].clear();
}

}  // namespace food_water
