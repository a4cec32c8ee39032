#pragma once
// Finding the round W/E/R prompt badges in the band above the rail and reading the one that
// shows. Two styles: a filled gold disc, and a translucent disc inside a thin gold timer
// ring of which only an arc may be left. Pure, no state between calls.
#include "key_prompts/glyphs.h"

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <vector>

namespace key_prompts {

struct RingFit {
    double cx = 0.0;
    double cy = 0.0;
    double radius = 0.0;
};

// The letter when exactly one badge in `rgb` (CV_8UC3 RGB, the band above the rail) can be
// read; none for no badge, or for two or more read (even the same letter twice). Lengths
// scale with rail_width / 1144. When `diagnostic` is given it is reset, then filled.
// Throws std::invalid_argument for an empty or non-RGB picture.
std::optional<std::string> detect_prompt(const cv::Mat& rgb, double rail_width,
                                         Diagnostic* diagnostic = nullptr);

// detect_prompt with the gold mask of `rgb` already made: `yellow` (CV_8UC1, the size of
// `rgb`) is 255 exactly where the picture's OpenCV 8-bit HSV lies within hue 12..40,
// saturation 80..255 and value 160..255, else 0.
std::optional<std::string> detect_prompt_in(const cv::Mat& rgb, const cv::Mat& yellow, double rail_width,
                                            Diagnostic* diagnostic = nullptr);

// A circle fitted by least squares to gold pixels (x, y), accepted only when they are
// ring-shaped: enough points, a plausible radius, a thin spread around it and an arc that
// covers at least 10 of the 36 ten-degree sectors. Used by detect_prompt.
std::optional<RingFit> fit_ring(const std::vector<cv::Point2d>& points, double scale);

// More distinct pixels than this can never be ring-shaped at this scale, so fit_ring would
// refuse them whatever their circle: a bound on the pixels that lie within the accepted
// spread of any circle of an accepted radius. Infinity where no such bound holds.
double most_ring_pixels(double scale);

}  // namespace key_prompts
