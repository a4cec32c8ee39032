/*
 * Sorts each pixel of an RGB picture into colour classes and counts them. A pixel can belong to
 * several classes at once, so its result is a byte with one bit per class. The HSV tests run once
 * for each of the 2^24 possible colours, when class_table is first called; after that classify
 * only looks pixels up, writes their bytes to the class picture and adds to the counts.
 */
#include "bot/colour_classes.h"

#include "bot/picture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace bot {

namespace {

bool inside(const HsvBounds& b, std::uint8_t h, std::uint8_t s, std::uint8_t v) {
    return b.lo[0] <= h && h <= b.hi[0] && b.lo[1] <= s && s <= b.hi[1] && b.lo[2] <= v && v <= b.hi[2];
}

// The three bytes of a pixel as one little-endian word: red lowest.
constexpr std::size_t table_index(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

// The four-byte read takes in the first byte of the next pixel, so room_for_four may be true only
// where p[3] exists; the mask then drops that byte. Both ways give the same index: bytes 1, 2, 3
// give 1 + 512 + 196608 = 197121.
std::uint32_t pixel_word(const std::uint8_t* p, bool room_for_four) {
    if constexpr (std::endian::native == std::endian::little) {
        if (room_for_four) {
            std::uint32_t w = 0;
            std::memcpy(&w, p, 4);
            return w & 0xffffffU;
        }
    }
    return static_cast<std::uint32_t>(table_index(p[0], p[1], p[2]));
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
        // In OpenCV's 8-bit HSV the hue is halved to 0..179, so the hue bounds have to be on that
        // scale.
        cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
        for (int g = 0; g < 256; ++g) {
            const auto* q = hsv.ptr<std::uint8_t>(g);
            for (int b = 0; b < 256; ++b)
                table[table_index(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(g), static_cast<std::uint32_t>(b))] =
                    classes_of_hsv(q[3 * b], q[3 * b + 1], q[3 * b + 2]);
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
    // Built on the first call and kept until the program ends; other threads wait while one builds
    // it.
    static const std::vector<std::uint8_t> table = build_table();
    return table.data();
}

// A class value has one bit set, and the place of that bit is the index: a value of 8 reads
// pixels[3].
int ClassCounts::of(ColourClass c) const { return pixels[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(c)))]; }

ClassCounts classify(const cv::Mat& rgb, cv::Mat& classes, const char* what) {
    require_rgb(rgb, what);
    const std::uint8_t* table = class_table();
    classes.create(rgb.rows, rgb.cols, CV_8UC1);
    ClassCounts counts;
    // Each class byte adds one to a 12-bit field per class of one 64-bit sum; the sum is
    // emptied every 4095 pixels, before a field could overflow.
    static constexpr auto spread = [] {
        // One entry for each mix of the five class bits: class byte 5 (bits 0 and 2) becomes 1 +
        // 2^24.
        std::array<std::uint64_t, 32> t{};
        for (unsigned c = 0; c < 32; ++c)
            for (unsigned bit = 0; bit < 5; ++bit)
                if (c & (1U << bit)) t[c] |= std::uint64_t{1} << (12 * bit);
        return t;
    }();
    for (int y = 0; y < rgb.rows; ++y) {
        const auto* p = rgb.ptr<std::uint8_t>(y);
        auto* out = classes.ptr<std::uint8_t>(y);
        int rail = 0;
        for (int x0 = 0; x0 < rgb.cols; x0 += 4095) {
            const int x1 = std::min(rgb.cols, x0 + 4095);
            std::uint64_t sum = 0;
            // A whole word is read where the row has a byte to spare after the pixel.
            const int words = std::min(x1, rgb.cols - 1);
            int x = x0;
            for (; x < words; ++x) {
                const std::uint8_t c = table[pixel_word(p + 3 * x, true)];
                out[x] = c;
                sum += spread[c];
            }
            // Runs at most once, for the row's last pixel, where a fourth byte would lie past the
            // row.
            for (; x < x1; ++x) {
                const std::uint8_t c = table[pixel_word(p + 3 * x, false)];
                out[x] = c;
                sum += spread[c];
            }
            for (std::size_t bit = 0; bit < 5; ++bit)
                counts.pixels[bit] += static_cast<int>((sum >> (12 * bit)) & 0xfff);
            // Bits 36 to 47 are the field of class bit 3, so this relies on RAIL_CLASS being 8.
            rail += static_cast<int>((sum >> 36) & 0xfff);
        }
        if (rail > counts.widest_rail_row) counts.widest_rail_row = rail;
    }
    return counts;
}

}  // namespace bot
