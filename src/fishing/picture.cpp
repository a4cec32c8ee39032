/*
 * Guards picture input: to_hsv checks before converting, so errors name the calling operation.
 */
#include "fishing/picture.h"

#include <opencv2/imgproc.hpp>

#include <stdexcept>
#include <string>

namespace fishing {

void require_rgb(const cv::Mat& rgb, const char* what) {
    if (rgb.empty() || rgb.rows <= 0 || rgb.cols <= 0)
        throw std::invalid_argument(std::string(what) + ": the picture is empty");
    // The type says nothing about channel order: a BGR picture passes too, and its hues come out
    // wrong.
    if (rgb.type() != CV_8UC3)
        throw std::invalid_argument(std::string(what) + ": expected an 8-bit RGB picture");
}

cv::Mat to_hsv(const cv::Mat& rgb, const char* what) {
    require_rgb(rgb, what);
    cv::Mat hsv;
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
    return hsv;
}

}  // namespace fishing
