#pragma once
// The fishing run's vision for one grab, with every buffer kept from round to round: each
// pixel is classified once, the strip's classes give `detect` and `track_visible`, and the
// band above is tested for gold alone, and only when the rail shows, for the prompt reader.
#include "fishing/class_components.h"
#include "fishing/colour_classes.h"
#include "fishing/rail.h"

#include <opencv2/core.hpp>

#include <vector>

namespace fishing {

class FrameReader {
public:
    // Builds the colour table now (a fraction of a second, once per process) rather than in
    // the first round.
    static void prepare();

    // Reads the strip (CV_8UC3 RGB). Returns what `track_visible` says of it; `detection()`
    // is then what `detect` says. Throws as `detect`.
    bool read_strip(const cv::Mat& strip);

    // Finds the gold of the band above the strip; true when it holds some, whose mask (0 or
    // 255, exactly inRange of the gold bounds) `gold()` then gives. Throws as detect_prompt.
    bool read_band(const cv::Mat& band);

    const Detection& detection() const { return detection_; }
    const cv::Mat& gold() const { return gold_; }

private:
    cv::Mat strip_classes_;
    cv::Mat gold_;
    ClassLabeller labeller_;
    std::vector<Component> scratch_;
    Detection detection_;
};

}  // namespace fishing
