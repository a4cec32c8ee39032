#pragma once
// Finding the control bar again in a picture of the whole game window, when the standard
// rail strip misses the rail. Pure, safe on any thread.
#include "fishing/rail.h"

#include <opencv2/core.hpp>

#include <optional>

namespace fishing {

// The bounding box of the largest bar-green region whose box is roughly expect_w x expect_h
// (strictly between 0.55 and 1.8 times the width, 0.45 and 1.8 times the height) and which
// fills at least 35 % of its box; none when no region qualifies. Equal areas keep the
// earlier label. Throws std::invalid_argument for an empty or non-RGB picture.
std::optional<Box> locate_bar(const cv::Mat& rgb, double expect_w, double expect_h);

}  // namespace fishing
