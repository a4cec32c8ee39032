/*
 * Exercises a schedule of repeating presses and the countdown text drawn from it. A schedule takes
 * slots with repeat times in seconds and one shared first due time; choose(now) names the slot
 * that has been due longest, and pressed(slot, now) sets that slot's next due time. Every time is
 * passed in, so no test waits on a real clock.
 */
#include "skill_core/timed_presses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using namespace skill_core;

std::string names(const std::vector<Slot>& slots) {
    std::string out;
    for (Slot s : slots) out += slot_name(s);
    return out;
}

TEST(TimedPresses, KeepsOnlyPositiveFiniteTimesInTheirOrder) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const TimedPresses t({{Slot::V, 90.0}, {Slot::Q, 0.0}, {Slot::R, -5.0}, {Slot::F, nan},
                          {Slot::C, inf}, {Slot::K1, 30.0}},
                         100.0);
    EXPECT_EQ(names(t.slots()), "V1");

    const TimedPresses none({{Slot::Q, 0.0}, {Slot::R, -1.0}});
    EXPECT_TRUE(none.slots().empty());
    // With no slot kept, nothing comes due however late the time is.
    EXPECT_EQ(none.choose(1e12), std::nullopt);
    EXPECT_EQ(none.summary(5.0), "");
    EXPECT_TRUE(TimedPresses().slots().empty());
}

TEST(TimedPresses, MostOverdueFirstTiesInGivenOrder) {
    TimedPresses t({{Slot::Q, 30.0}, {Slot::R, 10.0}, {Slot::F, 60.0}}, 100.0);
    EXPECT_EQ(t.choose(99.9), std::nullopt);
    std::string order;
    // Q, R and F go at 100, 100.5 and 101, and at 101.5 nothing is due, which ends the loop.
    // Without the pressed call Q would stay due and the loop would never finish.
    for (double now = 100.0; auto s = t.choose(now); now += 0.5) {
        order += slot_name(*s);
        t.pressed(*s, now);
    }
    EXPECT_EQ(order, "QRF");  // all due at first_at: in the order given

    // Q is due at 130, R at 110.5, F at 161.
    EXPECT_EQ(t.choose(110.0), std::nullopt);
    // A slot is due at its exact time, not only after it.
    EXPECT_EQ(t.choose(110.5), Slot::R);
    // With all three due, the earliest due time wins although R comes after Q.
    EXPECT_EQ(t.choose(200.0), Slot::R);
}

TEST(TimedPresses, ABlockedSlotWaitsAndThenComesFirst) {
    TimedPresses t({{Slot::Q, 30.0}, {Slot::R, 30.0}}, 0.0);
    t.pressed(Slot::R, 5.0);  // R due 35, Q due 0
    const SlotSet blocked{Slot::Q};
    EXPECT_EQ(t.choose(40.0, blocked), Slot::R);
    t.pressed(Slot::R, 40.0);
    EXPECT_EQ(t.choose(41.0, blocked), std::nullopt);
    // The block belongs to one call, so leaving it out frees Q, due since 0.
    EXPECT_EQ(t.choose(41.0), Slot::Q);
}

TEST(TimedPresses, ALatePressPushesTheNextOneBack) {
    TimedPresses t({{Slot::Q, 30.0}}, 100.0);
    // The next press counts from the real one, 175 + 30 = 205, so missed repeats are not made up
    // in a burst.
    t.pressed(Slot::Q, 175.0);
    EXPECT_EQ(t.remaining(Slot::Q, 175.0), 30.0);
    EXPECT_EQ(t.remaining(Slot::Q, 300.0), 0.0);  // overdue shows 0, never negative
    t.pressed(Slot::V, 175.0);                    // no repeat time: ignored
    EXPECT_THROW(t.remaining(Slot::V, 175.0), std::out_of_range);
}

TEST(TimedPresses, SummaryCountsDownInMinutesAndSeconds) {
    TimedPresses t({{Slot::Q, 30.0}, {Slot::V, 90.0}}, 100.0);
    EXPECT_EQ(t.summary(95.0), "Q อีก 0:05 V อีก 0:05");
    t.pressed(Slot::Q, 100.0);
    // Q is due at 130, 20 seconds away; V has been due since 100 but stays listed at 0:00.
    EXPECT_EQ(t.summary(110.0), "Q อีก 0:20 V อีก 0:00");
}

TEST(ClockText, RoundsUpToWholeSecondsAndNeverOverflows) {
    struct Case { double seconds; const char* text; };
    // A tiny excess is forgiven before rounding up: 5.0005 stays 0:05, 5.002 becomes 0:06. Minutes
    // never roll into hours, and 1e20 seconds is more than a 64-bit integer holds.
    const Case cases[] = {
        {0, "0:00"},      {0.0005, "0:00"}, {4.2, "0:05"},    {5.0, "0:05"},   {5.0005, "0:05"},
        {5.002, "0:06"},  {59.5, "1:00"},   {65, "1:05"},     {3600, "60:00"}, {1e9, "16666666:40"},
        {1e20, "1666666666666666666:40"},
    };
    for (const auto& c : cases) EXPECT_EQ(clock_text(c.seconds), c.text) << c.seconds;

    // The largest repeat time the form accepts still counts down, digit for digit.
    TimedPresses huge({{Slot::Q, std::numeric_limits<double>::max()}}, 0.0);
    huge.pressed(Slot::Q, 10.0);
    const std::string s = huge.summary(20.0);
    ASSERT_EQ(s.rfind("Q อีก ", 0), 0u);
    EXPECT_GT(s.size(), 300u);
    EXPECT_EQ(huge.choose(1e300), std::nullopt);
}

}  // namespace
