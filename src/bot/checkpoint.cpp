/*
 * Three stateless decisions about the checkpoint: whether a picture counts as a settled reading,
 * whether to brake, and which detection timeout applies.
 */
#include "bot/checkpoint.h"

#include <algorithm>

namespace bot {

bool checkpoint_ready(bool valid, bool safe, std::optional<double> settled_at, double captured_at,
                      std::optional<int> held) {
    // Only the presence of a held key matters, so a held value of 0 refuses too.
    if (!valid || !safe || held || !settled_at) return false;
    // The picture must show a bar that has stopped moving under our own key.
    return captured_at - *settled_at >= 0.03;
}

bool checkpoint_brake(const std::optional<Component>& bar, const std::optional<Component>& fish,
                      bool checkpoint) {
    if (!checkpoint || !bar || !fish) return false;
    const Stats& b = bar->stats;
    const Stats& f = fish->stats;
    // A bar 100 wide at x 200 gives margin 22, so the fish must lie within 222 to 278.
    const double margin = std::max(4.0, 0.22 * b.width);
    return f.x >= b.x + margin && f.x + f.width <= b.x + b.width - margin;
}

double detection_timeout(const std::optional<Component>& bar, const std::optional<Component>& fish,
                         bool checkpoint) {
    return checkpoint && bar && !fish ? 1.2 : 0.5;
}

}  // namespace bot
