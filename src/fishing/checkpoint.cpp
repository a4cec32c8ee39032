#include "fishing/checkpoint.h"

#include <algorithm>
#include <cmath>

#include "fishing/tracker.h"

namespace fishing {

bool checkpoint_ready(bool valid, bool safe, std::optional<double> settled_at, double captured_at,
                      std::optional<int> held) {
    if (!valid || !safe || held || !settled_at) return false;
    // The picture must show a bar that has stopped moving under our own key.
    return captured_at - *settled_at >= 0.03;
}

bool checkpoint_brake(const std::optional<Component>& bar, const std::optional<Component>& fish,
                      bool checkpoint) {
    if (!checkpoint || !bar || !fish) return false;
    const Stats& b = bar->stats;
    const double allowance = centre_allowance(b, *fish);
    // The same expression as the tracker's error, so the two agree to the last bit.
    const double error = fish->centroid.cx - (static_cast<double>(b.x) + static_cast<double>(b.width) / 2);
    return allowance > 0 && std::abs(error) <= allowance;
}

double detection_timeout(const std::optional<Component>& bar, const std::optional<Component>& fish,
                         bool checkpoint) {
    return checkpoint && bar && !fish ? 1.2 : 0.5;
}

}  // namespace fishing
