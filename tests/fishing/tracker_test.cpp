#include "fishing/tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

using fishing::STEER_LEFT;
using fishing::STEER_RIGHT;

fishing::Component bar(int x, int width) { return {{x, 10, width, 30, width * 30}, {x + width / 2.0, 25}}; }

// A fish box of `width` whose centroid column is `cx`.
fishing::Component fish(double cx, int width = 10) {
    const int x = static_cast<int>(std::floor(cx - width / 2.0));
    return {{x, 20, width, 10, width * 10}, {cx, 25}};
}

// Times are multiples of 1/64 s so that every difference is exact.
constexpr double TICK = 1.0 / 64;

TEST(Tracker, WorkedExampleInNormalMode) {
    fishing::Tracker t;
    t.previous = fishing::Tracker::Sample{1.0, 14.0};
    fishing::Component f{{460, 20, 20, 10, 200}, {470, 25}};
    const auto r = t.update(bar(400, 100), f, 1.05, 0.03, "Normal");
    EXPECT_EQ(r, (fishing::SteeringResult{STEER_RIGHT, false, 20.0}));
    EXPECT_NEAR(t.velocity, 78.0, 1e-9);
    EXPECT_EQ(t.safe_frames, 0);
}

TEST(Tracker, FirstFrameIsNeverFresh) {
    fishing::Tracker t;
    const auto r = t.update(bar(400, 100), fish(450), 0.0, 0.01, "Normal");
    EXPECT_EQ(r, (fishing::SteeringResult{std::nullopt, false, 0.0}));
    EXPECT_EQ(t.velocity, 0.0);
    EXPECT_EQ(t.previous, (fishing::Tracker::Sample{0.0, 0.0}));
}

TEST(Tracker, MotionIsFreshOnlyForGapsFrom5To150Milliseconds) {
    struct Case { double dt; bool fresh; };
    const Case cases[] = {
        {0.005, true}, {0.15, true}, {0.0049, false}, {0.1501, false}, {0.0, false}, {-0.02, false},
    };
    for (const auto& c : cases) {
        fishing::Tracker t;
        t.update(bar(400, 100), fish(450), 0.0, 0.01, "Normal");
        t.safe_frames = 5;
        t.update(bar(400, 100), fish(452), c.dt, 0.01, "Normal");
        if (c.fresh) {
            EXPECT_DOUBLE_EQ(t.velocity, 0.65 * (2.0 / c.dt)) << c.dt;
        } else {
            EXPECT_EQ(t.velocity, 0.0) << c.dt;
            EXPECT_EQ(t.safe_frames, 0) << c.dt;
        }
        EXPECT_EQ(t.previous, (fishing::Tracker::Sample{c.dt, 2.0})) << c.dt;
    }
}

TEST(Tracker, SafeNeedsTwoConsecutiveSafeFrames) {
    fishing::Tracker t;
    struct Step { double age; bool safe; int safe_frames; };
    const Step steps[] = {
        {0.01, false, 0},  // first frame: not fresh
        {0.01, false, 1},
        {0.01, true, 2},
        {0.09, false, 0},  // too old
        {0.08, false, 1},  // exactly 0.08 still counts
        {0.08, true, 2},
        {std::nextafter(0.08, 1.0), false, 0},
    };
    double now = 0.0;
    for (const auto& s : steps) {
        const auto r = t.update(bar(400, 100), fish(450), now, s.age, "Normal");
        EXPECT_EQ(r.safe, s.safe) << "at " << now;
        EXPECT_EQ(t.safe_frames, s.safe_frames) << "at " << now;
        now += TICK;
    }
}

TEST(Tracker, NeverSafeWithoutAllowance) {
    // Bar 100 wide: margin 22 a side, so a centred fish 56 wide leaves an allowance of 0.
    for (const auto& [width, safe] : {std::pair{54, true}, std::pair{56, false}, std::pair{80, false}}) {
        fishing::Tracker t;
        fishing::SteeringResult r;
        for (int i = 0; i < 3; ++i) r = t.update(bar(400, 100), fish(450, width), i * TICK, 0.0, "Normal");
        EXPECT_EQ(r.safe, safe) << width;
    }
}

TEST(Tracker, SafeTestLooksAhead) {
    // Error 10 fits an allowance of 23, but drifting at 2 px per tick (128 px/s) it is
    // predicted at 10 + 128 * 0.1 = 22.8 by the raw motion: still safe; at 3 px per tick not.
    for (const auto& [step, safe] : {std::pair{2.0, true}, std::pair{3.0, false}}) {
        fishing::Tracker t;
        fishing::SteeringResult r;
        for (int i = 0; i < 3; ++i)
            r = t.update(bar(400, 100), fish(460 - step * (2 - i)), i * TICK, 0.03, "Normal");
        EXPECT_EQ(r.safe, safe) << step;
    }
}

// Direction for one call with the tracker's previous verdict `steering`, the given error
// and a velocity chosen so that the aim comes out as `aim` (bar 100 wide at 400).
std::optional<int> steer(std::optional<int> steering, double error, double aim,
                         std::string_view mode = "Normal", double age = 0.0) {
    fishing::Tracker t;
    t.steering = steering;
    t.previous = fishing::Tracker::Sample{0.0, error};  // no motion this frame: raw 0
    const double keep = mode == "Advanced" ? 1 - 0.85 : 1 - 0.65;
    const double lead_time = mode == "Advanced" ? std::min(0.07, 0.025 + age) : 0.045;
    t.velocity = (aim - error) / lead_time / keep;
    return t.update(bar(400, 100), fish(450 + error), TICK, age, mode).direction;
}

TEST(Tracker, DirectionHysteresis) {
    // Bar 100 wide: start band 18, stop band 8.
    struct Case { std::optional<int> steering; double error; double aim; std::optional<int> want; };
    const Case cases[] = {
        {std::nullopt, 10, 10, std::nullopt},   // inside the start band
        {STEER_RIGHT, 10, 12, STEER_RIGHT},     // a running direction holds past the stop band
        {STEER_RIGHT, 10, 7, std::nullopt},
        {STEER_RIGHT, 7, 12, std::nullopt},
        {std::nullopt, 20, 9, STEER_RIGHT},     // the aim need only pass the stop band
        {std::nullopt, 20, 7, std::nullopt},
        {STEER_LEFT, 20, 20, std::nullopt},     // never straight to the opposite key
        {STEER_LEFT, -10, -12, STEER_LEFT},
        {STEER_LEFT, -10, -7, std::nullopt},
        {std::nullopt, -20, -9, STEER_LEFT},
        {STEER_RIGHT, -20, -20, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(steer(c.steering, c.error, c.aim), c.want)
            << c.steering.value_or(0) << " " << c.error << " " << c.aim;
}

TEST(Tracker, OppositeKeyNeedsOneCallWithout) {
    fishing::Tracker t;
    t.steering = STEER_LEFT;
    EXPECT_EQ(t.update(bar(400, 100), fish(470), 0.0, 0.0, "Normal").direction, std::nullopt);
    EXPECT_EQ(t.update(bar(400, 100), fish(470), TICK, 0.0, "Normal").direction, STEER_RIGHT);
}

TEST(Tracker, SmallBarsUseTheFloors) {
    // Bar 20 wide: start band 6, stop band 3, lead clamp 5.
    struct Case { double error; double velocity; std::optional<int> want; };
    const Case cases[] = {
        {6.0, 0, std::nullopt},
        {6.5, 0, STEER_RIGHT},
        {7.0, -1e6, std::nullopt},   // lead clamped to -5: aim 2
        {8.5, -1e6, STEER_RIGHT},    // aim 3.5
    };
    for (const auto& c : cases) {
        fishing::Tracker t;
        t.previous = fishing::Tracker::Sample{0.0, c.error};
        t.velocity = c.velocity / 0.35;
        fishing::Component b{{400, 10, 20, 30, 600}, {410, 25}};
        EXPECT_EQ(t.update(b, fish(410 + c.error, 2), TICK, 0.0, "Normal").direction, c.want)
            << c.error;
    }
}

TEST(Tracker, LeadIsClampedToAQuarterBar) {
    // Bar 100 wide: the lead is at most 25 either way.
    EXPECT_EQ(steer(std::nullopt, 32, -1e9), std::nullopt);  // aim 7
    EXPECT_EQ(steer(std::nullopt, 34, -1e9), STEER_RIGHT);   // aim 9
    EXPECT_EQ(steer(std::nullopt, -34, 1e9), STEER_LEFT);
}

TEST(Tracker, AdvancedLeadTimeGrowsWithAgeUpTo70Milliseconds) {
    // Error 20 and a velocity of -300 px/s: the aim passes the stop band 8 only while the
    // lead time is below 0.04 s.
    auto with_velocity = [](std::string_view mode, double velocity, double age) {
        fishing::Tracker t;
        t.previous = fishing::Tracker::Sample{0.0, 20.0};
        t.velocity = velocity / (mode == "Advanced" ? 1 - 0.85 : 1 - 0.65);
        return t.update(bar(400, 100), fish(470), TICK, age, mode).direction;
    };
    EXPECT_EQ(with_velocity("Advanced", -300, 0.0), STEER_RIGHT);   // 0.025 s
    EXPECT_EQ(with_velocity("Advanced", -300, 0.02), std::nullopt); // 0.045 s
    EXPECT_EQ(with_velocity("Normal", -300, 0.0), std::nullopt);    // always 0.045 s
    // At -150 px/s the lead time capped at 0.07 s gives aim 9.5.
    EXPECT_EQ(with_velocity("Advanced", -150, 0.5), STEER_RIGHT);
}

TEST(Tracker, AutoModeIsAdvancedForBarsBelow22PercentOfTheTrack) {
    struct Case { std::string_view mode; int width; double weight; };
    const Case cases[] = {
        {"Auto", 251, 0.85}, {"Auto", 252, 0.65}, {"Advanced", 400, 0.85},
        {"Normal", 100, 0.65}, {"anything", 100, 0.65},
    };
    for (const auto& c : cases) {
        fishing::Tracker t;
        const double centre = 400 + c.width / 2.0;
        t.update(bar(400, c.width), fish(centre), 0.0, 0.0, c.mode, 1144);
        t.update(bar(400, c.width), fish(centre + 1), TICK, 0.0, c.mode, 1144);
        EXPECT_DOUBLE_EQ(t.velocity, c.weight * 64) << c.mode << " " << c.width;
    }
}

TEST(Tracker, MissingBarOrFishResetsEverything) {
    fishing::Tracker t;
    t.update(bar(400, 100), fish(480), 0.0, 0.0, "Normal");
    ASSERT_EQ(t.steering, STEER_RIGHT);
    EXPECT_EQ(t.update(bar(400, 100), std::nullopt, TICK, 0.0, "Normal"),
              (fishing::SteeringResult{std::nullopt, false, 0.0}));
    EXPECT_FALSE(t.steering);
    EXPECT_FALSE(t.previous);
    // Error 10 would hold a running D, but a fresh start needs the start band.
    EXPECT_EQ(t.update(bar(400, 100), fish(460), 2 * TICK, 0.0, "Normal").direction, std::nullopt);
    EXPECT_EQ(t.update(std::nullopt, fish(460), 3 * TICK, 0.0, "Normal").error, 0.0);
}

TEST(Tracker, AutoModeNeedsAPositiveTrackWidth) {
    fishing::Tracker t;
    EXPECT_THROW(t.update(bar(400, 100), fish(450), 0.0, 0.0, "Auto", 0), std::invalid_argument);
    EXPECT_NO_THROW(t.update(bar(400, 100), fish(450), 0.0, 0.0, "Normal", 0));
}

}  // namespace
