#pragma once
// Connected regions of a mask with their statistics, exactly as OpenCV's
// connectedComponentsWithStats (8-connectivity, 32-bit labels) gives them for the whole mask,
// in its label order. Only the box around the mask's set pixels is labelled, so a strip
// with a few small regions costs little.
#include "fishing/rail.h"

#include <opencv2/core.hpp>

#include <vector>

namespace fishing {

// Every region (background excluded) of a CV_8UC1 mask, in label order.
std::vector<Component> components(const cv::Mat& mask);

}  // namespace fishing
