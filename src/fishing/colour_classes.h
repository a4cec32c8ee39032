#pragma once
// Every colour class the fishing vision tests, decided for a pixel by one table look-up on its
// RGB value. The table is built once from OpenCV's own 8-bit RGB-to-HSV conversion, so each
// class is exactly "cvtColor(COLOR_RGB2HSV) then inRange" for its bounds.
#include <opencv2/core.hpp>

#include <array>
#include <cstdint>

namespace fishing {

enum ColourClass : std::uint8_t {
    BAR_CLASS = 1,
    FISH_CLASS = 2,
    MARKER_CLASS = 4,
    RAIL_CLASS = 8,
    GOLD_CLASS = 16,  // the prompt badges' gold
};

// OpenCV 8-bit HSV bounds (hue 0..179), both included.
struct HsvBounds {
    std::uint8_t lo[3];
    std::uint8_t hi[3];
};

inline constexpr HsvBounds BAR_HSV{{75, 80, 65}, {94, 255, 255}};
inline constexpr HsvBounds FISH_HSV{{95, 75, 180}, {112, 255, 255}};
inline constexpr HsvBounds MARKER_HSV{{18, 100, 160}, {40, 255, 255}};
inline constexpr HsvBounds RAIL_HSV{{80, 60, 90}, {115, 255, 255}};
inline constexpr HsvBounds GOLD_HSV{{12, 80, 160}, {40, 255, 255}};

// The classes of one HSV value.
std::uint8_t classes_of_hsv(std::uint8_t h, std::uint8_t s, std::uint8_t v);

// The table: class bits by r | (g << 8) | (b << 16). Built on first use (16 MB).
const std::uint8_t* class_table();

// Pixel counts of one classified picture.
struct ClassCounts {
    std::array<int, 5> pixels{};  // by bit position: bar, fish, marker, rail, gold
    int widest_rail_row = 0;      // rail pixels in the fullest row
    int of(ColourClass c) const;
};

// Writes the class bits of every pixel of `rgb` (CV_8UC3, first channel red) into `classes`
// (CV_8UC1, same size, its buffer kept when the size is unchanged) and counts them.
// Throws std::invalid_argument naming `what` for an empty or non-RGB picture.
ClassCounts classify(const cv::Mat& rgb, cv::Mat& classes, const char* what = "classify");

// The rail class alone: its pixels in the fullest row. Throws as classify.
int widest_rail_row(const cv::Mat& rgb, const char* what = "widest_rail_row");

// The gold class alone: `mask` (CV_8UC1, same size, buffer kept) is 255 where a pixel is gold,
// else 0, exactly inRange of the gold bounds. Returns the number of gold pixels. Throws as
// classify.
int gold_mask(const cv::Mat& rgb, cv::Mat& mask, const char* what = "gold_mask");

}  // namespace fishing
