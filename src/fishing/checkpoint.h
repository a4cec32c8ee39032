#pragma once
// When Space may go at a checkpoint, when the steering keys should rest, and how long a lost
// bar or fish is tolerated. Pure functions; times are monotonic seconds.
#include "fishing/rail.h"

#include <optional>

namespace fishing {

// True when the frame has bar and fish (`valid`), the tracker calls it safe, no steering key
// is held, and the frame was captured at least 30 ms after the last steering key came up
// (`settled_at`, none while a key is held).
bool checkpoint_ready(bool valid, bool safe, std::optional<double> settled_at, double captured_at,
                      std::optional<int> held);

// True when a checkpoint shows and the fish sits where the tracker would call a still bar safe
// (`centre_allowance`). A looser rule could park the bar where Space never becomes safe, and
// the marker would run out unanswered.
bool checkpoint_brake(const std::optional<Component>& bar, const std::optional<Component>& fish,
                      bool checkpoint);

// Seconds a missing bar or fish is tolerated: 1.2 when a checkpoint shows with the bar but
// not the fish (the SPACE label can hide the fish), else 0.5.
double detection_timeout(const std::optional<Component>& bar, const std::optional<Component>& fish,
                         bool checkpoint);

}  // namespace fishing
