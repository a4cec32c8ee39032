/*
 * Turns successive sightings of bar and fish into a steering direction and a verdict that the fish
 * sits steadily inside the bar. Each update compares the fish's distance from the bar centre with
 * the previous sample to get a speed, then uses both for steering and for the safety count. State
 * carries over between calls, so samples must come in capture order.
 */
#include "fishing/tracker.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace fishing {

// The largest centre distance still counted as safe, after the fish's wider half and a margin are
// taken off. A 215 px bar and a centred 40 px fish leave 107.5 - 20 - 47.3 = 40.2; a fish too wide
// for the bar gives a negative value, which update never accepts.
double centre_allowance(const Stats& bar, const Component& fish) {
    const double w = bar.width;
    const double cx = fish.centroid.cx;
    const double half_fish = std::max(cx - fish.stats.x, fish.stats.x + fish.stats.width - cx);
    return w / 2 - half_fish - std::max(4.0, 0.22 * w);
}

void Tracker::reset() {
    previous.reset();
    velocity = 0.0;
    safe_frames = 0;
    steering.reset();
}

SteeringResult Tracker::update(const std::optional<Component>& bar,
                               const std::optional<Component>& fish, double captured, double age,
                               std::string_view mode, double track_width) {
    if (!bar || !fish) {
        reset();
        return {std::nullopt, false, 0.0};
    }
    const double bx = bar->stats.x;
    const double w = bar->stats.width;
    const double cx = fish->centroid.cx;

    bool advanced = mode == "Advanced";
    if (mode == "Auto") {
        // Written as a negation so that NaN is refused as well.
        if (!(track_width > 0)) throw std::invalid_argument("Tracker: track width must be positive");
        advanced = w / track_width < 0.22;
    }

    const double error = cx - (bx + w / 2);

    bool fresh = false;
    double raw = 0.0;
    if (previous) {
        const double dt = captured - previous->captured;
        // A tiny or zero gap would blow up the speed, and a long one says little about current
        // motion. Outside the range, speed and safe count restart but the steering direction
        // survives.
        if (0.005 <= dt && dt <= 0.15) {
            raw = (error - previous->error) / dt;
            const double weight = advanced ? 0.85 : 0.65;
            // An error going from 10 to 16 px in 0.05 gives raw 120; starting from 0, the speed
            // becomes 102 in advanced mode, 78 otherwise.
            velocity = weight * raw + (1 - weight) * velocity;
            fresh = true;
        }
    }
    if (!fresh) {
        velocity = 0.0;
        safe_frames = 0;
    }
    previous = Sample{captured, error};

    const double lead_time = advanced ? std::min(0.07, 0.025 + age) : 0.045;
    // The cap keeps a speed spike from moving the aim by more than a quarter of the bar.
    const double lead = std::clamp(velocity * lead_time, -0.25 * w, 0.25 * w);
    const double aim = error + lead;

    // Two bands prevent key chatter: for a 215 px bar, steering starts beyond 38.7 px and holds
    // down to 17.2, so an error of 30 continues a direction but starts none.
    const double start_band = std::max(6.0, 0.18 * w);
    const double stop_band = std::max(3.0, 0.08 * w);

    // A running direction holds while both error and aim stay past the stop band; it never
    // flips straight to the opposite key.
    std::optional<int> direction;
    if (steering == STEER_RIGHT) {
        if (error > stop_band && aim > stop_band) direction = STEER_RIGHT;
    } else if (steering == STEER_LEFT) {
        if (error < -stop_band && aim < -stop_band) direction = STEER_LEFT;
    } else if (error > start_band && aim > stop_band) {
        direction = STEER_RIGHT;
    } else if (error < -start_band && aim < -stop_band) {
        direction = STEER_LEFT;
    }
    steering = direction;

    const double allowance = centre_allowance(bar->stats, *fish);
    const double horizon = std::max(0.0, age) + 0.07;

    bool safe = fresh && age <= 0.08 && allowance > 0;
    if (safe) {
        // The present error and the forecasts by smoothed and raw speed must all fit, so a sudden
        // jump the smoothing hides still counts.
        const double worst = std::max({std::abs(error), std::abs(error + velocity * horizon),
                                       std::abs(error + raw * horizon)});
        safe = worst <= allowance;
    }
    // One unsafe frame restarts the count. As the first sample after a reset has no speed, the
    // verdict can turn true on the third at the earliest.
    safe_frames = safe ? safe_frames + 1 : 0;
    return {direction, safe_frames >= 2, error};
}

}  // namespace fishing
