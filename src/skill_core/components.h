#pragma once
// Connected components of a small mask with their boxes and areas. The masks here are one
// tile or one glyph, a few thousand pixels at most, and are labelled every 0.1 s on the GUI
// thread: a plain single-threaded pass is several times faster at this size than a labelling
// that wakes a thread pool.
#include <vector>

#include <opencv2/core.hpp>

namespace skill_core {

struct Component {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int area = 0;
};

// Labels the nonzero pixels of a single-channel 8-bit `mask` with `connectivity` 4 or 8.
// `labels` becomes a CV_32S picture of the mask's size: 0 for background, components
// numbered from 1 in the raster order of their first pixel. The result holds one entry per
// label, the background's (index 0) left empty.
std::vector<Component> label_components(const cv::Mat& mask, int connectivity, cv::Mat& labels);

}  // namespace skill_core
