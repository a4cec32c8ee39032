#pragma once
// Timing of the attack mode: which left-button and Left Ctrl changes are due now. Sends
// nothing and reads no clock; the caller passes its monotonic time and sends the events in
// list order. One owner, one thread.
#include <array>
#include <string_view>
#include <vector>

#include "skill_core/key_event.h"

namespace skill_core {

enum class AttackStyle {
    Click,  // a left click every `interval`, held for `tap`
    Hold,   // left button held, Left Ctrl tapped every `interval` (only held when !ctrl)
    Burst,  // left button and Left Ctrl together for `tap`, `interval` apart
};

class AttackDriver {
public:
    static constexpr std::array<std::string_view, 3> STYLES = {"click", "hold", "burst"};

    // Throws core::UserError "รูปแบบ Attack ไม่ถูกต้อง" for a style outside STYLES.
    explicit AttackDriver(std::string_view style = "hold", double interval = 0.6,
                          double tap = 0.07, bool ctrl = true);

    // The events due at `now`. `ctrl_ok` false holds back a new Left Ctrl press (a release
    // is never held back).
    std::vector<KeyEvent> step(double now, bool ctrl_ok = true);
    // Releases of whatever is held, Left Ctrl first; the next press is not brought forward.
    std::vector<KeyEvent> release();

    AttackStyle style;
    double interval;
    double tap;
    bool ctrl;
    bool lmb_down = false;
    bool ctrl_down = false;
    double next_at = 0.0;
    double until = 0.0;
};

}  // namespace skill_core
