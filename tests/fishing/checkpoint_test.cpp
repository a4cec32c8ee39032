#include "fishing/checkpoint.h"
#include "fishing/tracker.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

fishing::Component box(int x, int width) {
    return {{x, 10, width, 20, width * 20}, {x + (width - 1) / 2.0, 19.5}};
}

TEST(CheckpointReady, NeedsAllConditionsAndThirtyMillisecondsOfRest) {
    struct Case {
        bool valid, safe;
        std::optional<double> settled;
        double captured;
        std::optional<int> held;
        bool ready;
    };
    const Case cases[] = {
        {true, true, 0.0, 0.03, std::nullopt, true},     // exactly 30 ms
        {true, true, 0.0, 0.029, std::nullopt, false},
        {true, true, 0.5, 0.25, std::nullopt, false},    // captured before the key came up
        {true, true, std::nullopt, 9.0, std::nullopt, false},
        {true, true, 0.0, 9.0, 30, false},
        {true, true, 0.0, 9.0, 32, false},
        {false, true, 0.0, 9.0, std::nullopt, false},
        {true, false, 0.0, 9.0, std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fishing::checkpoint_ready(c.valid, c.safe, c.settled, c.captured, c.held), c.ready)
            << c.valid << c.safe << " settled " << c.settled.value_or(-1) << " captured "
            << c.captured << " held " << c.held.value_or(0);
}

TEST(CheckpointBrake, TheFishMustSitWithItsWiderHalfInsideTheBarMargins) {
    struct Case {
        std::optional<fishing::Component> bar, fish;
        bool checkpoint;
        bool brake;
    };
    // Bar 400..499: margin 22. A fish of 20 has its centroid 9.5 in, its wider half 10.5.
    const Case cases[] = {
        {box(400, 100), box(423, 20), true, true},
        {box(400, 100), box(422, 20), true, false},   // its box fits, its wider half does not
        {box(400, 100), box(458, 20), true, true},
        {box(400, 100), box(459, 20), true, false},
        {box(400, 100), box(422, 56), true, false},   // too wide to fit at all
        {box(400, 100), box(440, 20), false, false},  // no checkpoint
        {std::nullopt, box(440, 20), true, false},
        {box(400, 100), std::nullopt, true, false},
        {box(400, 12), box(405, 2), true, true},      // floor margin 4
        {box(400, 12), box(404, 2), true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fishing::checkpoint_brake(c.bar, c.fish, c.checkpoint), c.brake)
            << (c.fish ? c.fish->stats.x : -1) << " " << (c.fish ? c.fish->stats.width : -1);
}

// The keys rest only where a still bar soon counts as safe; anywhere else the bar would stop
// short and the marker would run out without its Space.
TEST(CheckpointBrake, HoldsExactlyWhereAStillBarIsSafe) {
    for (int width : {143, 100, 60, 12})
        for (int fish_width : {23, 20, 2})
            for (int x = 380; x <= 400 + width; ++x) {
                const auto bar = box(400, width);
                const auto fish = box(x, fish_width);
                fishing::Tracker tracker;
                bool safe = false;
                for (int frame = 0; frame < 3; ++frame) safe = tracker.update(bar, fish, 0.01 * frame, 0.0).safe;
                EXPECT_EQ(fishing::checkpoint_brake(bar, fish, true), safe)
                    << "bar " << width << " fish " << fish_width << " at " << x;
            }
}

TEST(DetectionTimeout, LongerOnlyWhenTheCheckpointLabelCanHideTheFish) {
    const auto b = box(400, 100);
    const auto f = box(440, 20);
    EXPECT_EQ(fishing::detection_timeout(b, std::nullopt, true), 1.2);
    EXPECT_EQ(fishing::detection_timeout(b, f, true), 0.5);
    EXPECT_EQ(fishing::detection_timeout(std::nullopt, std::nullopt, true), 0.5);
    EXPECT_EQ(fishing::detection_timeout(std::nullopt, f, true), 0.5);
    EXPECT_EQ(fishing::detection_timeout(b, std::nullopt, false), 0.5);
}

}  // namespace
