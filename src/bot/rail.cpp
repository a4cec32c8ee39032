#include "bot/rail.h"

#include "bot/components.h"
#include "bot/picture.h"
#include "core/rounding.h"

#include <opencv2/imgproc.hpp>

#include <vector>

namespace bot {

namespace {

struct HsvRange {
    cv::Scalar lo;
    cv::Scalar hi;
};

// OpenCV 8-bit HSV, both bounds included.
const HsvRange BAR{{75, 80, 65}, {94, 255, 255}};
const HsvRange FISH{{95, 75, 180}, {112, 255, 255}};
const HsvRange MARKER{{18, 100, 160}, {40, 255, 255}};
const HsvRange RAIL{{80, 60, 90}, {115, 255, 255}};

// Components of one colour class with at least `min_area` pixels, in label order.
std::vector<Component> objects(const cv::Mat& hsv, const HsvRange& range, double min_area) {
    cv::Mat mask;
    cv::inRange(hsv, range.lo, range.hi, mask);
    std::vector<Component> out = components(mask);
    std::erase_if(out, [&](const Component& c) { return !(c.stats.area >= min_area); });
    return out;
}

// The largest by area; an equal area never displaces the earlier label.
template <class Keep>
std::optional<Component> largest(const std::vector<Component>& candidates, Keep keep) {
    std::optional<Component> best;
    for (const auto& c : candidates) {
        if (!keep(c)) continue;
        if (!best || c.stats.area > best->stats.area) best = c;
    }
    return best;
}

}  // namespace

Detection detect(const cv::Mat& rgb) {
    const cv::Mat hsv = to_hsv(rgb, "detect");
    const double h = hsv.rows;
    const double w = hsv.cols;

    const auto bars = objects(hsv, BAR, w * h * 0.006);
    const auto fish = objects(hsv, FISH, w * h * 0.0007);
    const auto markers = objects(hsv, MARKER, w * h * 0.008);

    Detection out;
    out.bar = largest(bars, [&](const Component& c) {
        return 0.1 * w < c.stats.width && c.stats.width < 0.45 * w && c.stats.height > 0.2 * h;
    });
    out.target = largest(fish, [&](const Component& c) {
        return 0.006 * w < c.stats.width && c.stats.width < 0.06 * w && 0.2 * h < c.centroid.cy &&
               c.centroid.cy < 0.8 * h;
    });
    for (const auto& m : markers) {
        if (0.4 * w < m.centroid.cx && m.centroid.cx < 0.6 * w && m.stats.width > 0.025 * w) {
            out.checkpoint = true;
            break;
        }
    }
    return out;
}

bool track_visible(const cv::Mat& rgb) {
    const cv::Mat hsv = to_hsv(rgb, "track_visible");
    cv::Mat mask;
    cv::inRange(hsv, RAIL.lo, RAIL.hi, mask);
    int most = 0;
    for (int r = 0; r < mask.rows; ++r) {
        const int n = cv::countNonZero(mask.row(r));
        if (n > most) most = n;
    }
    // The share is monotonic in the count, so the fullest row decides.
    return static_cast<double>(most) / mask.cols > 0.48;
}

Box default_roi(int left, int top, int width, int height) {
    // Each product is an exact integer, then divided in double precision.
    auto scaled = [](int v, int num, int den) {
        return core::round_int(static_cast<double>(static_cast<long long>(v) * num) / den);
    };
    return {left + scaled(width, 388, 1920), top + scaled(height, 600, 1080),
            scaled(width, 1144, 1920), scaled(height, 52, 1080)};
}

}  // namespace bot
