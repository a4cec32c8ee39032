/*
 * Turns the caller's clock into press and release events for three attack styles. Each step()
 * compares `now` with `until`, when the current tap ends, and `next_at`, when the next press may
 * start. The held flags change as events are returned, so the caller must send every one.
 */
#include "skill_core/attack.h"

#include "core/user_error.h"

namespace skill_core {
namespace {

// The index in STYLES becomes the enum value, so both must keep the same order: "burst" at 2 is
// Burst.
AttackStyle parse_style(std::string_view style) {
    for (std::size_t i = 0; i < AttackDriver::STYLES.size(); ++i) {
        if (AttackDriver::STYLES[i] == style) return static_cast<AttackStyle>(i);
    }
    throw core::UserError("รูปแบบ Attack ไม่ถูกต้อง");
}

constexpr KeyEvent LMB_DOWN{KeyDevice::Lmb, true};
constexpr KeyEvent LMB_UP{KeyDevice::Lmb, false};
constexpr KeyEvent CTRL_DOWN{KeyDevice::Ctrl, true};
constexpr KeyEvent CTRL_UP{KeyDevice::Ctrl, false};

}  // namespace

AttackDriver::AttackDriver(std::string_view style_name, double interval_s, double tap_s, bool use_ctrl)
    : style(parse_style(style_name)), interval(interval_s), tap(tap_s), ctrl(use_ctrl) {}

std::vector<KeyEvent> AttackDriver::step(double now, bool ctrl_ok) {
    std::vector<KeyEvent> out;
    switch (style) {
    case AttackStyle::Click:
        if (lmb_down && now >= until) {
            lmb_down = false;
            out.push_back(LMB_UP);
        } else if (!lmb_down && now >= next_at) {
            lmb_down = true;
            until = now + tap;
            // Counted from the press: with interval 0.6 and tap 0.07, a click at 10.0 is released
            // from 10.07 and repeated from 10.6.
            next_at = now + interval;
            out.push_back(LMB_DOWN);
        }
        break;
    case AttackStyle::Hold:
        if (!lmb_down) {
            out.push_back(LMB_DOWN);
            lmb_down = true;
            // The first Left Ctrl tap waits a full interval after the button goes down.
            next_at = now + interval;
        }
        if (ctrl_down && now >= until) {
            out.push_back(CTRL_UP);
            ctrl_down = false;
        } else if (ctrl && !ctrl_down && now >= next_at && ctrl_ok) {
            out.push_back(CTRL_DOWN);
            ctrl_down = true;
            until = now + tap;
            next_at = now + interval;
        }
        break;
    case AttackStyle::Burst:
        if ((lmb_down || ctrl_down) && now >= until) {
            out = release();
            // Counted from the release, unlike the other styles, so 0.6 and 0.07 give a cycle of
            // at least 0.67.
            next_at = now + interval;
        } else if (!lmb_down && !ctrl_down && now >= next_at && ctrl_ok) {
            out.push_back(LMB_DOWN);
            out.push_back(CTRL_DOWN);
            lmb_down = true;
            ctrl_down = true;
            until = now + tap;
        }
        break;
    }
    return out;
}

std::vector<KeyEvent> AttackDriver::release() {
    std::vector<KeyEvent> out;
    if (ctrl_down) out.push_back(CTRL_UP);
    if (lmb_down) out.push_back(LMB_UP);
    ctrl_down = false;
    lmb_down = false;
    return out;
}

}  // namespace skill_core
