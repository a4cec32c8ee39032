#pragma once
// The food/water test game's picture: a busy scene with two game-style percentage panels at
// the top right, and the fishing rail drawn in its standard strip when asked. RGB.
#include <opencv2/core.hpp>

namespace food_game {

struct Layout {
    int width = 0, height = 0;
    int text_px = 0;   // the digits' height in pixels
    cv::Rect food;     // the box a player drags over each two-digit number and its "%"
    cv::Rect water;
    cv::Rect rail;     // the standard rail strip of this client size
};

Layout layout(int width, int height);

// The scene without panels; the same for every frame.
cv::Mat background(const Layout& l);

// One frame: the scene, both values in their panels, and the rail when `rail` is set.
cv::Mat render(const Layout& l, const cv::Mat& scene, int food, int water, bool rail);

}  // namespace food_game
