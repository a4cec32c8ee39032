#pragma once
// A feature's state and screen areas as the overlays read them: plain values, no toolkit.
#include <array>
#include <map>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace status_overlay {

// What one feature shows of itself at this moment.
struct FeatureState {
    std::optional<platform::WindowId> target;  // the game window it works on, once taken
    double start_at = 0;                       // end of its start countdown; 0 = none
    bool running = false;
    std::optional<double> paused_at;           // waiting for the game to come back; fishing never pauses
    bool preview = false;                      // watch only: reads the screen, presses nothing
    std::string status;                        // the tab's status line
};

// An area [left, top, width, height] in fractions of the game's client area.
using Area = std::array<double, 4>;
// Areas by kind ("food", "water"), skill-bar group ("a", "b") or slot ("Q", "1", ...).
using AreaMap = std::map<std::string, Area>;

}  // namespace status_overlay
