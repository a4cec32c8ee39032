/*
 * Offers one-shot readings of a rail strip and computes where the standard strip lies. detect
 * classifies the pixels, then labels them, in buffers that live for one call.
 */
#include "fishing/rail.h"

#include "core/rounding.h"
#include "fishing/class_components.h"
#include "fishing/colour_classes.h"

#include <vector>

namespace fishing {

Detection detect(const cv::Mat& rgb) {
    cv::Mat classes;
    const ClassCounts counts = classify(rgb, classes, "detect");
    ClassLabeller labeller;
    std::vector<Component> scratch;
    return detect_classified(classes, counts, labeller, scratch);
}

bool track_visible(const cv::Mat& rgb) {
    // Only the widest rail row is filled in; the other counts keep their defaults.
    ClassCounts counts;
    counts.widest_rail_row = widest_rail_row(rgb, "track_visible");
    return rail_visible(counts, rgb.cols);
}

Box default_roi(int left, int top, int width, int height) {
    // Each product is an exact integer, then divided in double precision.
    auto scaled = [](int v, int num, int den) {
        return core::round_int(static_cast<double>(static_cast<long long>(v) * num) / den);
    };
    // Only the size is scaled; the window's offset is added afterwards. A 1280 x 720 client at (0,
    // 0) gives 259, 400, 763 x 35.
    return {left + scaled(width, 388, 1920), top + scaled(height, 600, 1080),
            scaled(width, 1144, 1920), scaled(height, 52, 1080)};
}

}  // namespace fishing
