#pragma once
// The checks every vision entry point makes before it touches a picture.
#include <opencv2/core.hpp>

namespace fishing {

// Throws std::invalid_argument naming `what` unless `rgb` is a non-empty 8-bit RGB picture
// (CV_8UC3). Crops of a larger grab are fine.
void require_rgb(const cv::Mat& rgb, const char* what);

// The picture in OpenCV's 8-bit HSV (hue 0..179), first channel read as red.
cv::Mat to_hsv(const cv::Mat& rgb, const char* what);

}  // namespace fishing
