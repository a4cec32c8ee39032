/*
 * Finds the bar, the fish and the checkpoint marker in an RGB strip by filtering coloured regions
 * by size and position. In detect one HSV picture feeds three masks, whose regions are then
 * measured against fractions of the strip, so the limits scale with it. track_visible and
 * gold_mask stop at the mask and label nothing. No state is kept between calls.
 */
#pragma once
// The strip's vision written the plain way: convert to HSV, inRange per colour class,
// connectedComponentsWithStats on the whole mask. The fast readers are checked against it and
// measured beside it.
#include "fishing/rail.h"

#include <opencv2/imgproc.hpp>

#include <optional>
#include <vector>

namespace plain_vision {

// OpenCV halves hue to fit 8 bits, so 210 degrees is stored as 105, and the ranges below use that
// scale.
inline cv::Mat hsv_of(const cv::Mat& rgb) {
    cv::Mat hsv;
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
    return hsv;
}

// Both bounds are inclusive: hue 94 can still be bar, while 95 belongs to the fish range.
inline cv::Mat mask_of(const cv::Mat& hsv, cv::Scalar lo, cv::Scalar hi) {
    cv::Mat mask;
    cv::inRange(hsv, lo, hi, mask);
    return mask;
}

// Every region of a mask, background excluded, in label order.
inline std::vector<fishing::Component> components(const cv::Mat& mask) {
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    std::vector<fishing::Component> out;
    // Label 0 is the background; a mask with nothing set has a count of 1 and gives an empty list.
    for (int label = 1; label < count; ++label) {
        const int* s = stats.ptr<int>(label);
        const double* c = centroids.ptr<double>(label);
        out.push_back({{s[cv::CC_STAT_LEFT], s[cv::CC_STAT_TOP], s[cv::CC_STAT_WIDTH], s[cv::CC_STAT_HEIGHT],
                        s[cv::CC_STAT_AREA]},
                       {c[0], c[1]}});
    }
    return out;
}

// The minimum area is inclusive, and the strict comparison lets the earlier label win a tie.
template <class Keep>
std::optional<fishing::Component> largest(const std::vector<fishing::Component>& all, double min_area, Keep keep) {
    std::optional<fishing::Component> best;
    for (const auto& c : all) {
        if (!(c.stats.area >= min_area) || !keep(c)) continue;
        if (!best || c.stats.area > best->stats.area) best = c;
    }
    return best;
}

inline fishing::Detection detect(const cv::Mat& rgb) {
    const cv::Mat hsv = hsv_of(rgb);
    const double h = hsv.rows;
    const double w = hsv.cols;
    fishing::Detection out;
    // For a 1144 x 52 strip this means a width between 114.4 and 514.8, a height above 10.4 and at
    // least 357 pixels.
    out.bar = largest(components(mask_of(hsv, {75, 80, 65}, {94, 255, 255})), w * h * 0.006, [&](const auto& c) {
        return 0.1 * w < c.stats.width && c.stats.width < 0.45 * w && c.stats.height > 0.2 * h;
    });
    out.target = largest(components(mask_of(hsv, {95, 75, 180}, {112, 255, 255})), w * h * 0.0007, [&](const auto& c) {
        return 0.006 * w < c.stats.width && c.stats.width < 0.06 * w && 0.2 * h < c.centroid.cy &&
               c.centroid.cy < 0.8 * h;
    });
    // Only presence matters here, so the first region that fits ends the search.
    for (const auto& m : components(mask_of(hsv, {18, 100, 160}, {40, 255, 255}))) {
        if (m.stats.area >= w * h * 0.008 && 0.4 * w < m.centroid.cx && m.centroid.cx < 0.6 * w &&
            m.stats.width > 0.025 * w) {
            out.checkpoint = true;
            break;
        }
    }
    return out;
}

inline bool track_visible(const cv::Mat& rgb) {
    const cv::Mat mask = mask_of(hsv_of(rgb), {80, 60, 90}, {115, 255, 255});
    // One row is enough: at 1144 columns 550 pixels pass and 549 do not.
    for (int r = 0; r < mask.rows; ++r)
        if (static_cast<double>(cv::countNonZero(mask.row(r))) / mask.cols > 0.48) return true;
    return false;
}

inline cv::Mat gold_mask(const cv::Mat& rgb) { return mask_of(hsv_of(rgb), {12, 80, 160}, {40, 255, 255}); }

}  // namespace plain_vision
