// The area picker's measures without its window: the dragged rectangle and the geometry text
// that lays a window over the game.
#include "game_window/drag_box.h"

#include <gtest/gtest.h>

namespace {

TEST(DragBounds, OrderedAndClampedToThePicture) {
    struct Case {
        platform::Point anchor, at;
        game_window::DragBox want;
    };
    const Case cases[] = {
        {{100, 50}, {400, 100}, {100, 50, 400, 100}},
        {{400, 100}, {100, 50}, {100, 50, 400, 100}},    // dragged up and left
        {{1200, 700}, {1500, 900}, {1200, 700, 1280, 720}},  // past the edge: the edge itself
        {{10, 10}, {-30, -5}, {0, 0, 10, 10}},
        {{300, 300}, {300, 300}, {300, 300, 300, 300}},   // a click
    };
    for (const Case& c : cases) EXPECT_EQ(game_window::drag_bounds(c.anchor, c.at, 1280, 720), c.want);
}

TEST(GeometryText, NegativePositionsKeepTheirSign) {
    EXPECT_EQ(game_window::geometry_text({-5, 10, 1280, 720}), "1280x720+-5+10");
    EXPECT_EQ(game_window::geometry_text({3, 7, 853, 427}), "853x427+3+7");
}

}  // namespace
