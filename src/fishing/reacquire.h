#pragma once
// Finding the rail again when the standard strip has lost it: the control bar is searched in
// a picture of the whole client area at the size it has in a window of that size, and a strip
// of the standard size is centred on it. Pure.
#include <optional>

#include <opencv2/core.hpp>

#include "core/json_text.h"
#include "fishing/rail.h"
#include "platform/platform.h"

namespace fishing {

// The expected bar size in a client area of this size (215 x 46 in 1920 x 1080); not rounded.
double expected_bar_width(int client_width);
double expected_bar_height(int client_height);

// A strip of the standard size centred on the bar and kept inside the client area, relative
// to the client area's top-left corner.
platform::Rect strip_on_bar(const Box& bar, int client_width, int client_height);

struct Reacquired {
    std::optional<Box> bar;                // relative to the client area
    std::optional<platform::Rect> strip;   // relative to the client area; set with `bar`
};

// The search on a grab of the whole client area (CV_8UC3 RGB, the client's size).
Reacquired reacquire(const cv::Mat& client_rgb);

}  // namespace fishing
