/*
 * Sorts the pixels of a grab into colour classes, then reads the strip for bar, fish and rail, and
 * the band above it for gold. Buffers are members, reused from call to call.
 */
#include "bot/frame_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace bot {

void FrameReader::prepare() { class_table(); }

bool FrameReader::read_strip(const cv::Mat& strip) {
    const ClassCounts counts = classify(strip, strip_classes_, "detect");
    detection_ = detect_classified(strip_classes_, counts, labeller_, scratch_);
    return rail_visible(counts, strip.cols);
}

// On false gold_ still holds an earlier band's mask, so use it only after true.
bool FrameReader::read_band(const cv::Mat& band) {
    const ClassCounts counts = classify(band, band_classes_, "detect_prompt");
    if (counts.of(GOLD_CLASS) == 0) return false;
    gold_.create(band.rows, band.cols, CV_8UC1);
    for (int y = 0; y < band.rows; ++y) {
        const auto* c = band_classes_.ptr<std::uint8_t>(y);
        auto* g = gold_.ptr<std::uint8_t>(y);
        int x = 0;
        // Eight pixels a word: the gold bit moved to the bottom of each byte, times 255.
        constexpr int shift = std::countr_zero(static_cast<unsigned>(GOLD_CLASS));
        for (; x + 8 <= band.cols; x += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, c + x, 8);
            // The mask drops bits shifted in from neighbouring bytes. Each byte is then 0 or 1,
            // and times 255 gives 0 or 255 without a carry.
            w = ((w >> shift) & 0x0101010101010101ULL) * 0xffU;
            std::memcpy(g + x, &w, 8);
        }
        for (; x < band.cols; ++x) g[x] = (c[x] & GOLD_CLASS) ? 255 : 0;
    }
    return true;
}

}  // namespace bot
