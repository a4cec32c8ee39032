#pragma once
// Connected regions of a mask with their statistics, exactly as connectedComponentsWithStats
// gives them (the same labels, boxes, areas and centroids), at a fraction of its cost on the
// small windows the prompt reader looks at: OpenCV's labelling alone is fast, its statistics
// pass is not. Pure.
#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace key_prompts {

struct Region {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int area = 0;
    double cx = 0.0;  // centroid
    double cy = 0.0;
};

// Labels the non-zero pixels of `mask` (CV_8UC1) with `connectivity` 4 or 8 into `labels`
// (CV_32S, 0 for the background) and puts region l at regions[l]; regions[0] is the
// background's (all zero when the mask has no background). Returns the number of labels, the
// background included.
int label_regions(const cv::Mat& mask, int connectivity, cv::Mat& labels, std::vector<Region>& regions);

// The smallest box holding every non-zero pixel of `mask` (CV_8UC1); empty when there is none.
// The same box as cv::boundingRect of the mask, reading a row eight bytes at a time.
cv::Rect nonzero_box(const cv::Mat& mask);

}  // namespace key_prompts
