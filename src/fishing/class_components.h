#pragma once
// Connected regions of one colour class in a classified picture, found run by run: the same
// regions, statistics and label order as OpenCV's connectedComponentsWithStats (8-connectivity)
// on that class's mask, without labelling every pixel.
#include "fishing/colour_classes.h"
#include "fishing/rail.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace fishing {

// Scratch kept between calls so a round allocates nothing once the sizes have settled.
class ClassLabeller {
public:
    // Every region of pixels with `bit` set in `classes` (CV_8UC1), background excluded, with
    // at least `min_area` pixels, in OpenCV's label order, into `out` (cleared first). The
    // smaller regions cost little more than their runs.
    void components(const cv::Mat& classes, std::uint8_t bit, double min_area, std::vector<Component>& out);

private:
    struct Run {
        int x0, x1;
        int parent;  // an earlier run of the region, or itself at the region's root
        int region;  // at a root: its entry in regions_
    };
    struct Region {
        int left, top, right, bottom;
        std::int64_t area, sum_x, sum_y;
        std::int64_t first_block;
    };
    int root(int i);
    // Joins the regions rooted at a and b; returns the root that stays.
    int join(int a, int b);

    std::vector<Run> runs_;
    std::vector<Region> regions_;
    std::vector<std::uint64_t> bits_;
    std::vector<int> kept_;
};

// Bar, fish and checkpoint from a classified strip, as `detect` decides them. Classes whose
// pixel count in `counts` cannot reach their smallest region are not labelled.
Detection detect_classified(const cv::Mat& classes, const ClassCounts& counts, ClassLabeller& labeller,
                            std::vector<Component>& scratch);

// What `track_visible` says for a strip with these counts.
bool rail_visible(const ClassCounts& counts, int width);

}  // namespace fishing
