#pragma once
// The face the three features answer alike: fishing, food/water and Auto Skill. The main window
// builds each, routes the few queries between them, and otherwise treats them the same: it
// starts, stops, ticks, releases and closes them, and the overlays read their state and areas.
// GUI thread.
#include <optional>
#include <string>

#include "core/area.h"
#include "platform/platform.h"

namespace feature {

// What one feature shows of itself at this moment.
struct FeatureState {
    std::optional<platform::WindowId> target;  // the game window it works on, once taken
    double start_at = 0;                       // end of its start countdown; 0 = none
    bool running = false;
    std::optional<double> paused_at;           // waiting for the game to come back; fishing never pauses
    bool preview = false;                      // watch only: reads the screen, presses nothing
    std::string status;                        // the tab's status line
};

class Feature {
public:
    virtual ~Feature() = default;
    // The start button or hotkey: begins the three-second countdown; a refusal shows its
    // reason in the status line. The tabs' start also stops a run or countdown that is on.
    virtual void start() = 0;
    // Ends a run or countdown in any state with every input let go.
    virtual void stop() = 0;
    // One round of the feature's timer; re-arms it.
    virtual void tick() = 0;
    // Lets go of every key and button the feature holds; tries all of them, then raises a
    // refusal if there was one.
    virtual void release_all() = 0;
    // Stops for good: the timer no longer re-arms.
    virtual void close() = 0;
    virtual FeatureState state() const = 0;
};

}  // namespace feature
