#pragma once
// Reading the minigame's rail strip: the green control bar, the fish, the yellow checkpoint
// markers and whether the rail shows at all. Pure functions, safe on any thread.
#include <opencv2/core.hpp>

#include <optional>

namespace fishing {

// Bounding box and pixel count of one connected colour region, in pixels of the picture.
struct Stats {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int area = 0;
    bool operator==(const Stats&) const = default;
};

// Mean column and mean row of the region's pixels.
struct Centroid {
    double cx = 0.0;
    double cy = 0.0;
    bool operator==(const Centroid&) const = default;
};

struct Component {
    Stats stats;
    Centroid centroid;
    bool operator==(const Component&) const = default;
};

// What one rail strip shows; nothing seen is {none, none, false}.
struct Detection {
    std::optional<Component> bar;
    std::optional<Component> target;  // the fish
    bool checkpoint = false;          // a marker sits in the middle of the strip
    bool operator==(const Detection&) const = default;
};

// (x, y, width, height) in whole pixels.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Box&) const = default;
};

// Bar, fish and checkpoint of one rail strip (CV_8UC3, RGB). Throws std::invalid_argument
// for an empty or non-RGB picture.
Detection detect(const cv::Mat& rgb);

// True when some row of the picture is more than 48 % rail-coloured. Throws as `detect`.
bool track_visible(const cv::Mat& rgb);

// The standard rail strip of a client rectangle, scaled from 388, 600, 1144 x 52 in a
// 1920 x 1080 client area; ties of the rounding go to the even neighbour.
Box default_roi(int left, int top, int width, int height);

}  // namespace fishing
