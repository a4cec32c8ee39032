/*
 * Reads a strip or band into member buffers that the next read overwrites, so detection() and
 * gold() describe the latest one only.
 */
#include "fishing/frame_reader.h"

namespace fishing {

void FrameReader::prepare() { class_table(); }

bool FrameReader::read_strip(const cv::Mat& strip) {
    const ClassCounts counts = classify(strip, strip_classes_, "detect");
    detection_ = detect_classified(strip_classes_, counts, labeller_, scratch_);
    return rail_visible(counts, strip.cols);
}

bool FrameReader::read_band(const cv::Mat& band) { return gold_mask(band, gold_, "detect_prompt") > 0; }

}  // namespace fishing
