#pragma once
// What one skill-bar tile shows, measured from its pixels: how bright the icon is and whether
// a cooldown number is drawn on it. Pure function; any thread.
#include <opencv2/core.hpp>

namespace skill_core {

struct TileFeatures {
    // Brightness (a pixel's largest channel) over the inner box: mean, 99th percentile, and
    // the share of pixels brighter than 90.
    double mean = 0.0;
    double peak = 0.0;
    double bright = 0.0;
    // The same over the smaller mid box, plus the population standard deviation there.
    double mid_mean = 0.0;
    double mid_peak = 0.0;
    double mid_bright = 0.0;
    double mid_spread = 0.0;
    // Digit-sized light-grey marks in the band where a cooldown number sits, and their pixels.
    int digits = 0;
    int core = 0;
    // The number reads exactly "0.0".
    bool zero = false;

    friend bool operator==(const TileFeatures&, const TileFeatures&) = default;
};

// `tile`: a non-empty CV_8UC3 picture (a view into the row picture is fine). Only the
// per-pixel channel maximum and minimum are used, so channel order does not matter.
// Throws core::UserError "ภาพแถบสกิลไม่ถูกต้อง" for an empty tile or any other pixel type.
TileFeatures tile_features(const cv::Mat& tile);

}  // namespace skill_core
