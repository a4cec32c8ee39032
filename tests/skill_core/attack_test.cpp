/*
 * Steps an AttackDriver through invented clock times and compares the key events of each call with
 * a table. The time and the permission to press Ctrl are passed to step(), which returns the
 * events due at that moment; release() returns those that let go of whatever is down. Both build
 * on the state left by earlier calls, so the rows of a table depend on their order. Most intervals
 * are 0.5 and 0.25, which binary floating point holds exactly, so a time can sit right on a bound.
 */
#include "skill_core/attack.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/user_error.h"

namespace {

using namespace skill_core;

using Events = std::vector<KeyEvent>;
const KeyEvent LMB_DOWN{KeyDevice::Lmb, true};
const KeyEvent LMB_UP{KeyDevice::Lmb, false};
const KeyEvent CTRL_DOWN{KeyDevice::Ctrl, true};
const KeyEvent CTRL_UP{KeyDevice::Ctrl, false};

struct Call {
    double now;
    bool ctrl_ok;
    Events want;
};

void run(AttackDriver& d, const std::vector<Call>& calls, const char* what) {
    for (const Call& c : calls) EXPECT_EQ(d.step(c.now, c.ctrl_ok), c.want) << what << " at " << c.now;
}

TEST(AttackDriver, StylesAreCheckedExactly) {
    // Neither case nor blanks are forgiven: "Click" and "hold " are refused like an unknown word.
    for (const char* bad : {"Click", "", "tap", "hold "}) {
        try {
            AttackDriver d(bad);
            ADD_FAILURE() << bad;
        } catch (const core::UserError& e) {
            EXPECT_STREQ(e.what(), "รูปแบบ Attack ไม่ถูกต้อง");
        }
    }
    const AttackDriver d;
    EXPECT_EQ(d.style, AttackStyle::Hold);
    EXPECT_EQ(d.interval, 0.6);
    EXPECT_EQ(d.tap, 0.07);
    EXPECT_TRUE(d.ctrl);
}

TEST(AttackDriver, ClickPressesEveryIntervalFromPressToPress) {
    AttackDriver d("click", 0.5, 0.25, true);
    // The release is due 0.25 after the press, at 10.25, and the next press 0.5 after the press,
    // at 10.5, not 0.5 after the release.
    run(d, {{10.0, true, {LMB_DOWN}}, {10.125, false, {}}, {10.25, true, {LMB_UP}}, {10.375, true, {}},
            {10.5, true, {LMB_DOWN}}, {10.625, true, {}}, {10.75, true, {LMB_UP}}},
        "click");

    // Tap as long as the interval: the call that releases does not press again.
    AttackDriver slow("click", 0.25, 0.25, false);
    run(slow, {{1.0, true, {LMB_DOWN}}, {1.25, true, {LMB_UP}}, {1.3, true, {LMB_DOWN}}}, "long tap");

    // A release by the caller does not bring the next press forward.
    AttackDriver r("click", 0.5, 0.25, false);
    r.step(10.0);
    EXPECT_EQ(r.release(), Events{LMB_UP});
    run(r, {{10.2, true, {}}, {10.5, true, {LMB_DOWN}}}, "after release");
}

TEST(AttackDriver, HoldKeepsTheButtonDownAndTapsCtrl) {
    AttackDriver d("hold", 0.5, 0.25, true);
    // The first Ctrl tap comes one interval after the button went down, the next one interval
    // after that Ctrl press: 10.0, 10.5, 11.0.
    run(d, {{10.0, true, {LMB_DOWN}}, {10.25, true, {}}, {10.5, true, {CTRL_DOWN}}, {10.75, true, {CTRL_UP}},
            {11.0, true, {CTRL_DOWN}}},
        "hold");

    // A tap held back by ctrl_ok stays due; a held Ctrl is released regardless.
    AttackDriver h("hold", 0.5, 0.25, true);
    // The tap starts at 10.6 instead of 10.5 and the next is counted from there, so 11.0 is too
    // early and 11.1 is not.
    run(h, {{10.0, true, {LMB_DOWN}}, {10.5, false, {}}, {10.6, true, {CTRL_DOWN}}, {10.85, false, {CTRL_UP}},
            {11.0, true, {}}, {11.1, true, {CTRL_DOWN}}},
        "held back");

    AttackDriver plain("hold", 0.5, 0.25, false);
    run(plain, {{1.0, true, {LMB_DOWN}}, {1.5, true, {}}, {5.0, true, {}}}, "no ctrl");
    EXPECT_EQ(plain.release(), Events{LMB_UP});
    run(plain, {{5.1, true, {LMB_DOWN}}}, "pressed again");

    AttackDriver both("hold", 0.5, 0.25, true);
    both.step(1.0);
    both.step(1.5);
    // Ctrl goes up first, the reverse of the order of pressing. A second release finds nothing
    // down.
    EXPECT_EQ(both.release(), (Events{CTRL_UP, LMB_UP}));
    EXPECT_EQ(both.release(), Events{});
}

TEST(AttackDriver, BurstPressesBothAndPausesFromTheRelease) {
    AttackDriver d("burst", 0.5, 0.25, false);
    // The pause ends at 10.25 + 0.5 = 10.75. Ctrl is not allowed at that moment, which holds the
    // button back as well, so both go down at 10.8.
    run(d, {{10.0, true, {LMB_DOWN, CTRL_DOWN}}, {10.25, true, {CTRL_UP, LMB_UP}}, {10.5, true, {}},
            {10.75, false, {}}, {10.8, true, {LMB_DOWN, CTRL_DOWN}}},
        "burst");
    EXPECT_EQ(AttackDriver("burst").release(), Events{});
}

}  // namespace
