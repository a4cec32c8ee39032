#include "bot/colour_classes.h"

#include "bot/picture.h"

#include <opencv2/imgproc.hpp>

#include <bit>
#include <vector>

namespace bot {

namespace {

bool inside(const HsvBounds& b, std::uint8_t h, std::uint8_t s, std::uint8_t v) {
    return b.lo[0] <= h && h <= b.hi[0] && b.lo[1] <= s && s <= b.hi[1] && b.lo[2] <= v && v <= b.hi[2];
}

std::vector<std::uint8_t> build_table() {
    std::vector<std::uint8_t> table(std::size_t{1} << 24);
    // One red value at a time: a 256 x 256 picture of every green (row) and blue (column).
    cv::Mat rgb(256, 256, CV_8UC3);
    cv::Mat hsv;
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; ++g) {
            auto* p = rgb.ptr<std::uint8_t>(g);
            for (int b = 0; b < 256; ++b) {
                p[3 * b] = static_cast<std::uint8_t>(r);
                p[3 * b + 1] = static_cast<std::uint8_t>(g);
                p[3 * b + 2] = static_cast<std::uint8_t>(b);
            }
        }
        cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
        std::uint8_t* out = table.data() + (static_cast<std::size_t>(r) << 16);
        for (int g = 0; g < 256; ++g) {
            const auto* q = hsv.ptr<std::uint8_t>(g);
            for (int b = 0; b < 256; ++b) out[(g << 8) | b] = classes_of_hsv(q[3 * b], q[3 * b + 1], q[3 * b + 2]);
        }
    }
    return table;
}

}  // namespace

std::uint8_t classes_of_hsv(std::uint8_t h, std::uint8_t s, std::uint8_t v) {
    std::uint8_t bits = 0;
    if (inside(BAR_HSV, h, s, v)) bits |= BAR_CLASS;
    if (inside(FISH_HSV, h, s, v)) bits |= FISH_CLASS;
    if (inside(MARKER_HSV, h, s, v)) bits |= MARKER_CLASS;
    if (inside(RAIL_HSV, h, s, v)) bits |= RAIL_CLASS;
    if (inside(GOLD_HSV, h, s, v)) bits |= GOLD_CLASS;
    return bits;
}

const std::uint8_t* class_table() {
    static const std::vector<std::uint8_t> table = build_table();
    return table.data();
}

int ClassCounts::of(ColourClass c) const { return pixels[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(c)))]; }

ClassCounts classify(const cv::Mat& rgb, cv::Mat& classes, const char* what) {
    require_rgb(rgb, what);
    const std::uint8_t* table = class_table();
    classes.create(rgb.rows, rgb.cols, CV_8UC1);
    ClassCounts counts;
    for (int y = 0; y < rgb.rows; ++y) {
        const auto* p = rgb.ptr<std::uint8_t>(y);
        auto* out = classes.ptr<std::uint8_t>(y);
        int n[5] = {};
        for (int x = 0; x < rgb.cols; ++x, p += 3) {
            const std::uint8_t c = table[(static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2]];
            out[x] = c;
            for (int bit = 0; bit < 5; ++bit) n[bit] += (c >> bit) & 1;
        }
        for (int bit = 0; bit < 5; ++bit) counts.pixels[static_cast<std::size_t>(bit)] += n[bit];
        if (n[3] > counts.widest_rail_row) counts.widest_rail_row = n[3];
    }
    return counts;
}

}  // namespace bot
