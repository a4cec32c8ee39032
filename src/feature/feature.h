#pragma once
// The face the three features answer alike: fishing, food/water and Auto Skill. Each starts from
// its own button or hotkey and ticks on its own timer. The main window builds each, routes the
// few queries between them, and otherwise treats them the same: it stops them all before an
// update, releases and closes them, and the overlays read their state and areas. GUI thread.
#include <optional>
#include <stdexcept>
#include <string>

#include "core/area.h"
#include "platform/platform.h"

namespace feature {

// The texts of a refused item key and of a refused mouse button, the senders the main window
// hands the tabs. (Fishing's own game keys have a text of their own.)
inline constexpr const char* ITEM_KEY_REFUSED = "Windows ปฏิเสธการกดไอเท็ม";
inline constexpr const char* MOUSE_REFUSED = "Windows ปฏิเสธการคลิกเมาส์";

// The system did not take a synthetic event (a game running with higher privileges, say).
class InputRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
    // The start button or hotkey. Idle: checks what the feature needs, then begins the
    // three-second countdown; a refusal shows its reason in the status line and changes nothing
    // else. While a run or countdown is on: stops it and starts nothing, so a start button or
    // hotkey toggles. (Fishing's F9 chooses between stop and start itself, and its play and
    // preview buttons stop first: they restart.)
    virtual void start() = 0;
    // Ends a run or countdown in any state and lets go of every input. Never raises: a key-up
    // the system refuses is shown in the feature's status line and its key stays marked as
    // held, so the next release sends it again; everything else is stopped all the same.
    virtual void stop() = 0;
    // One round of the feature's timer; re-arms it.
    virtual void tick() = 0;
    // Lets go of every key and button the feature holds, each tried even after a refusal (a
    // refused one stays marked as held); then raises the first refusal, an InputRefused.
    virtual void release_all() = 0;
    // Stops for good (as stop(), so it never raises for a refusal); the timer no longer re-arms.
    virtual void close() = 0;
    virtual FeatureState state() const = 0;
};

}  // namespace feature
