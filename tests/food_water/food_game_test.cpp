// The test game's picture against the real reader and the rail check: what the end-to-end
// test expects the program to see must be there to be seen.
#include <gtest/gtest.h>

#include <iostream>

#include "fishing/rail.h"
#include "food_water/food_game/draw.h"
#include "food_water/onnx_recogniser.h"

namespace {

// Every two-digit value the game can show, at the size the end-to-end test plays: the reader
// may give none now and then, never a wrong number.
TEST(FoodGame, ThePanelsReadAsTheirValuesAndTheRailShowsOnlyWhenDrawn) {
    food_water::PercentReader reader = food_water::open_percent_reader();
    const food_game::Layout l = food_game::layout(1280, 720);
    const cv::Mat scene = food_game::background(l);
    int read = 0, total = 0;
    for (int v = 10; v <= 99; ++v) {
        const int food = v, water = 109 - v;
        const cv::Mat frame = food_game::render(l, scene, food, water, false);
        for (const auto& [box, want] : {std::pair{l.food, food}, {l.water, water}}) {
            const food_water::Reading r = reader.read(frame(box).clone());
            ++total;
            if (!r.value) continue;
            ++read;
            EXPECT_EQ(*r.value, want) << r.raw;
        }
    }
    EXPECT_GE(read, total * 8 / 10) << read << " of " << total << " read";
    std::cout << read << " of " << total << " boxes read\n";
    EXPECT_FALSE(fishing::track_visible(food_game::render(l, scene, 50, 50, false)(l.rail).clone()));
    EXPECT_TRUE(fishing::track_visible(food_game::render(l, scene, 50, 50, true)(l.rail).clone()));
}

}  // namespace
