#pragma once
// Drawing helpers for the prompt reader's tests: letters are painted from the built-in
// pictures, scaled by nearest neighbour, as dark pixels on a plain background.
#include "key_prompts/glyphs.h"

#include <opencv2/imgproc.hpp>

#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace fixtures {

// A mask (255 = letter) from rows of 'X' and '.'.
inline cv::Mat picture(std::initializer_list<std::string_view> rows) {
    cv::Mat m(static_cast<int>(rows.size()), static_cast<int>(rows.begin()->size()), CV_8U,
              cv::Scalar(0));
    int r = 0;
    for (const auto row : rows) {
        for (int c = 0; c < m.cols; ++c) m.at<uchar>(r, c) = row[c] == 'X' ? 255 : 0;
        ++r;
    }
    return m;
}

inline cv::Mat pattern(std::string_view label) {
    for (const auto& p : key_prompts::PATTERNS) {
        if (p.label != label) continue;
        cv::Mat m(key_prompts::GLYPH, key_prompts::GLYPH, CV_8U, cv::Scalar(0));
        for (int r = 0; r < m.rows; ++r)
            for (int c = 0; c < m.cols; ++c) m.at<uchar>(r, c) = p.glyph.at(r, c) ? 255 : 0;
        return m;
    }
    throw std::invalid_argument("no such letter");
}

// Paints `mask`, resized to `size`, centred on `centre` (rounded down to whole pixels).
inline void paint(cv::Mat& img, const cv::Mat& mask, cv::Point2d centre, cv::Size size,
                  const cv::Scalar& colour) {
    cv::Mat scaled;
    cv::resize(mask, scaled, size, 0, 0, cv::INTER_NEAREST);
    const int x0 = static_cast<int>(centre.x - size.width / 2.0);
    const int y0 = static_cast<int>(centre.y - size.height / 2.0);
    const cv::Vec3b c(static_cast<uchar>(colour[0]), static_cast<uchar>(colour[1]),
                      static_cast<uchar>(colour[2]));
    for (int r = 0; r < scaled.rows; ++r)
        for (int k = 0; k < scaled.cols; ++k)
            if (scaled.at<uchar>(r, k)) img.at<cv::Vec3b>(y0 + r, x0 + k) = c;
}

inline void letter(cv::Mat& img, std::string_view label, cv::Point2d centre, cv::Size size,
                   const cv::Scalar& colour = cv::Scalar(30, 30, 30)) {
    paint(img, pattern(label), centre, size, colour);
}

}  // namespace fixtures
