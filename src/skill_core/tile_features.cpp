/*
 * Measures one skill-bar tile. One pass over the pixels builds a brightness map and two masks of
 * grey pixels, one strict and one loose; the later steps work from those pictures. Histograms of
 * two nested boxes give the brightness fields. The strict mask is thickened, labelled and filtered
 * by size to count digits, and the pixels it has inside accepted marks decide whether
 * zero_cooldown runs, so digit counting must come before the zero test.
 */
#include "skill_core/tile_features.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/user_error.h"
#include "skill_core/components.h"
#include "skill_core/zero_reader.h"

namespace skill_core {
namespace {

// Box bounds are a tile size times a fraction, truncated; the "+ 1" keeps every box at least
// one pixel wide.
int cut(double fraction, int size) { return static_cast<int>(fraction * size); }

struct Range {
    int begin;
    int end;
};

// With from below 1, begin is at most size - 1, so the widened end still lies inside the tile: a
// size of 1 gives 0 to 1.
Range box_range(double from, double to, int size) {
    const int a = cut(from, size);
    return {a, std::max(a + 1, cut(to, size))};
}

struct BoxStats {
    double mean;
    double peak;
    double bright;
    double spread;
};

// Statistics of the 8-bit brightness values inside one box, from their histogram: the sums
// are exact integers, so mean and spread are rounded once.
BoxStats box_stats(const cv::Mat& mx, Range rows, Range cols) {
    std::array<std::int64_t, 256> hist{};
    for (int r = rows.begin; r < rows.end; ++r) {
        const std::uint8_t* p = mx.ptr<std::uint8_t>(r);
        for (int c = cols.begin; c < cols.end; ++c) ++hist[p[c]];
    }
    const std::int64_t n = static_cast<std::int64_t>(rows.end - rows.begin) * (cols.end - cols.begin);
    std::int64_t s1 = 0;
    std::int64_t s2 = 0;
    std::int64_t above = 0;
    for (int v = 0; v < 256; ++v) {
        s1 += hist[v] * v;
        s2 += hist[v] * v * v;
        if (v > 90) above += hist[v];
    }
    const double dn = static_cast<double>(n);

    // 99th percentile, linear between the closest ranks.
    const double p = 0.99 * static_cast<double>(n - 1);
    // For 784 pixels p is 775.17, so the result lies 17 percent of the way from rank 775 to rank
    // 776, counted from 0. Only a one-pixel box has k equal to n - 1 and no next rank.
    const std::int64_t k = static_cast<std::int64_t>(std::floor(p));
    auto ranked = [&](std::int64_t rank) {
        std::int64_t seen = 0;
        for (int v = 0; v < 256; ++v) {
            seen += hist[v];
            if (seen > rank) return static_cast<double>(v);
        }
        return 255.0;
    };
    const double vk = ranked(k);
    const double peak = k == n - 1 ? vk : vk + (p - static_cast<double>(k)) * (ranked(k + 1) - vk);

    // Population variance (divided by n): (n * s2 - s1^2) / n^2, the numerator exact.
    const double variance = static_cast<double>(n * s2 - s1 * s1) / (dn * dn);
    // n * s2 is never below s1 * s1, so the square root gets no negative argument; a flat box
    // gives 0.
    return {static_cast<double>(s1) / dn, peak, static_cast<double>(above) / dn, std::sqrt(variance)};
}

}  // namespace

TileFeatures tile_features(const cv::Mat& tile) {
    if (tile.empty() || tile.type() != CV_8UC3) throw core::UserError("ภาพแถบสกิลไม่ถูกต้อง");
    const int h = tile.rows;
    const int w = tile.cols;
    const int side = std::min(h, w);

    // Digit band: where the cooldown number is drawn.
    const int band_top = cut(0.28, h);
    const int band_bottom = std::max(cut(0.78, h), band_top + 1);
    const int band_left = cut(0.15, w);
    const int band_right = std::max(cut(0.85, w), band_left + 1);

    cv::Mat mx(h, w, CV_8U);
    // Both masks hold 0 or 1 and stay 0 outside the digit band, so grey icon parts elsewhere
    // cannot count as digits.
    cv::Mat tight(h, w, CV_8U, cv::Scalar(0));
    cv::Mat soft(h, w, CV_8U, cv::Scalar(0));
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* px = tile.ptr<std::uint8_t>(r);
        std::uint8_t* out = mx.ptr<std::uint8_t>(r);
        const bool in_rows = r >= band_top && r < band_bottom;
        std::uint8_t* t = tight.ptr<std::uint8_t>(r);
        std::uint8_t* s = soft.ptr<std::uint8_t>(r);
        for (int c = 0; c < w; ++c, px += 3) {
            const int a = px[0], b = px[1], d = px[2];
            const int hi = std::max(std::max(a, b), d);
            const int lo = std::min(std::min(a, b), d);
            out[c] = static_cast<std::uint8_t>(hi);
            if (in_rows && c >= band_left && c < band_right) {
                const int spread = hi - lo;
                // A pixel of 200, 205, 198 has a spread of 7 and passes both tests; 120, 140, 130
                // passes only the loose one. The strict limits lie inside the loose ones, so every
                // tight pixel is also a soft pixel.
                t[c] = lo >= 170 && hi <= 225 && spread <= 10;
                s[c] = lo >= 85 && hi <= 235 && spread <= 30;
            }
        }
    }

    TileFeatures f;
    const BoxStats inner = box_stats(mx, box_range(0.15, 0.85, h), box_range(0.15, 0.85, w));
    f.mean = inner.mean;
    f.peak = inner.peak;
    f.bright = inner.bright;
    const BoxStats mid = box_stats(mx, box_range(0.25, 0.75, h), box_range(0.25, 0.75, w));
    f.mid_mean = mid.mean;
    f.mid_peak = mid.peak;
    f.mid_bright = mid.bright;
    f.mid_spread = mid.spread;

    // Join the strokes of one digit, then count the digit-sized marks.
    static const cv::Mat kernel = cv::Mat::ones(3, 3, CV_8U);
    cv::Mat joined;
    // Marks up to two pixels apart merge, so neighbouring digits can become one mark: f.digits
    // counts marks, not characters, and the width limit below is looser than the height limit.
    cv::dilate(tight, joined, kernel);
    // The dilated marks lie within one pixel of the band: label only there.
    const cv::Rect near_band = cv::Rect(band_left - 1, band_top - 1, band_right - band_left + 2,
                                        band_bottom - band_top + 2) & cv::Rect(0, 0, w, h);
    cv::Mat labels;
    const std::vector<Component> marks = label_components(joined(near_band), 8, labels);
    const int count = static_cast<int>(marks.size());
    if (count > 1) {
        // For a side of 60 a mark must be 7.2 to 27 pixels tall and at most 48 wide. Below a side
        // of 14 the upper height limit drops under 6 and no mark can pass.
        const double least = std::max(6.0, 0.12 * side);
        const double most = 0.45 * side;
        const double widest = 0.8 * side;
        std::vector<char> digit(static_cast<std::size_t>(count), 0);
        for (int i = 1; i < count; ++i) {
            // The dilation added one pixel on every side.
            const int ch = marks[static_cast<std::size_t>(i)].height - 2;
            const int cw = marks[static_cast<std::size_t>(i)].width - 2;
            if (least <= ch && ch <= most && cw <= widest) {
                digit[static_cast<std::size_t>(i)] = 1;
                ++f.digits;
            }
        }
        if (f.digits > 0) {
            for (int r = band_top; r < band_bottom; ++r) {
                const std::uint8_t* t = tight.ptr<std::uint8_t>(r);
                const int* l = labels.ptr<int>(r - near_band.y);
                for (int c = band_left; c < band_right; ++c) {
                    // Testing t leaves out the pixels the dilation added. The label picture starts
                    // at near_band's corner, hence the shifted indices.
                    if (t[c] && digit[static_cast<std::size_t>(l[c - near_band.x])]) ++f.core;
                }
            }
        }
    }
    // With fewer than 8 strict pixels the costlier zero reading is skipped, so zero is never set
    // without an accepted mark.
    f.zero = f.core >= 8 && zero_cooldown(tight, soft, side);
    return f;
}

}  // namespace skill_core
