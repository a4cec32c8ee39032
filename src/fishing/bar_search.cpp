/*
 * Masks one green hue band in HSV, splits the mask into connected regions and keeps the largest
 * whose size and fill suit the expected bar.
 */
#include "fishing/bar_search.h"

#include "fishing/components.h"
#include "fishing/picture.h"

#include <opencv2/imgproc.hpp>

namespace fishing {

std::optional<Box> locate_bar(const cv::Mat& rgb, double expect_w, double expect_h) {
    const cv::Mat hsv = to_hsv(rgb, "locate_bar");
    cv::Mat mask;
    cv::inRange(hsv, cv::Scalar(75, 80, 65), cv::Scalar(94, 255, 255), mask);

    std::optional<Box> best;
    int best_area = 0;
    for (const Component& c : components(mask)) {
        const int bw = c.stats.width;
        const int bh = c.stats.height;
        const int area = c.stats.area;
        if (!(0.55 * expect_w < bw && bw < 1.8 * expect_w)) continue;
        if (!(0.45 * expect_h < bh && bh < 1.8 * expect_h)) continue;
        // A 100 x 20 box needs at least 700 mask pixels, so a thin outline that merely spans a
        // bar-sized box is dropped.
        if (!(area >= 0.35 * bw * bh)) continue;
        if (!best || area > best_area) {
            best = Box{c.stats.x, c.stats.y, bw, bh};
            best_area = area;
        }
    }
    return best;
}

}  // namespace fishing
