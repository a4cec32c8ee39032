#pragma once
// Steering the bar after the fish: a smoothed estimate of the fish's motion relative to the
// bar centre, a short prediction to steer on, and a safe-to-press verdict that needs the fish
// inside the bar now and at two predicted positions, two frames running.
// Pure logic; the caller passes monotonic times in seconds. One thread at a time.
#include "fishing/rail.h"

#include <optional>
#include <string_view>

namespace fishing {

// Set-1 scan codes of the steering keys.
inline constexpr int STEER_LEFT = 30;   // A
inline constexpr int STEER_RIGHT = 32;  // D

// How far the fish's centroid may sit from the bar's centre with the fish's wider half still
// max(4, 0.22 x bar width) pixels inside each end of the bar; zero or less when it cannot fit.
double centre_allowance(const Stats& bar, const Component& fish);

struct SteeringResult {
    std::optional<int> direction;  // STEER_RIGHT, STEER_LEFT or none
    bool safe = false;             // two consecutive frames passed the safe test
    double error = 0.0;            // fish centroid x minus bar centre x, strip pixels
    bool operator==(const SteeringResult&) const = default;
};

class Tracker {
public:
    struct Sample {
        double captured = 0.0;  // capture time, seconds
        double error = 0.0;     // pixels
        bool operator==(const Sample&) const = default;
    };

    Tracker() { reset(); }

    void reset();

    // One frame, in capture order. `captured` is when the frame's capture began and `age` the
    // seconds from then to this decision. `mode` is "Auto", "Normal" or "Advanced" (anything
    // else acts as "Normal"); in "Auto" a bar narrower than 22 % of `track_width` steers as
    // "Advanced". Throws std::invalid_argument when `track_width` is not positive in "Auto".
    SteeringResult update(const std::optional<Component>& bar, const std::optional<Component>& fish,
                          double captured, double age, std::string_view mode = "Auto",
                          double track_width = 1144);

    std::optional<Sample> previous;  // last frame that had both bar and fish
    double velocity = 0.0;           // smoothed d(error)/dt, pixels per second
    int safe_frames = 0;
    std::optional<int> steering;     // the direction returned last, for the hysteresis
};

}  // namespace fishing
