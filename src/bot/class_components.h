#pragma once
// Connected regions of one colour class in a classified picture, found run by run: the same
// regions, statistics and label order as OpenCV's connectedComponentsWithStats (8-connectivity)
// on that class's mask, without labelling every pixel.
#include "bot/colour_classes.h"
#include "bot/rail.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace bot {

// Scratch kept between calls so a round allocates nothing once the sizes have settled.
class ClassLabeller {
public:
    // Every region of pixels with `bit` set in `classes` (CV_8UC1), background excluded, in
    // OpenCV's label order, into `out` (cleared first).
    void components(const cv::Mat& classes, std::uint8_t bit, std::vector<Component>& out);

private:
    struct Run {
        int x0, x1, y;
        int parent;
    };
    struct Total {
        int left, top, right, bottom;
        std::int64_t area, sum_x, sum_y;
        std::int64_t first_block;
    };
    int root(int i);

    std::vector<Run> runs_;
    std::vector<int> slot_;
    std::vector<Total> totals_;
    std::vector<int> order_;
};

// Bar, fish and checkpoint from a classified strip, as `detect` decides them. Classes whose
// pixel count in `counts` cannot reach their smallest region are not labelled.
Detection detect_classified(const cv::Mat& classes, const ClassCounts& counts, ClassLabeller& labeller,
                            std::vector<Component>& scratch);

// What `track_visible` says for a strip with these counts.
bool rail_visible(const ClassCounts& counts, int width);

}  // namespace bot
