/*
 * Decides whether a tile's digit masks read exactly "0.0". zero_cooldown tries a cleaned loose
 * mask first and the strict mask second. For each, zero_parts needs exactly three marks laid out
 * as digit, dot, digit, and hands both outer marks to looks_like_zero. That accepts a ring with
 * one tall, centred hole that roughly matches its own mirror images.
 */
#include "skill_core/zero_reader.h"

#include "skill_core/components.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace skill_core {
namespace {

struct Part {
    int left;
    int top;
    int width;
    int height;
    int area;
    int label;
};

// Best overlap (intersection over union) of `glyph` with `mirror` moved cyclically by up to
// one pixel each way. Both are h x w, 0 or 1.
double best_overlap(const std::vector<std::uint8_t>& glyph, const std::vector<std::uint8_t>& mirror,
                    int h, int w) {
    // Trying nine shifts keeps a ring drawn one pixel off centre from failing the symmetry test.
    double best = 0.0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int both = 0;
            int either = 0;
            for (int r = 0; r < h; ++r) {
                // The remainder of a negative number is negative in C++, so h is added back: row 0
                // with dy = 1 reads row h - 1.
                const int sr = ((r - dy) % h + h) % h;
                for (int c = 0; c < w; ++c) {
                    const int sc = ((c - dx) % w + w) % w;
                    const bool a = glyph[static_cast<std::size_t>(r * w + c)] != 0;
                    const bool b = mirror[static_cast<std::size_t>(sr * w + sc)] != 0;
                    both += a && b;
                    either += a || b;
                }
            }
            const double overlap = either == 0 ? 0.0 : static_cast<double>(both) / either;
            best = std::max(best, overlap);
        }
    }
    return best;
}

}  // namespace

bool looks_like_zero(const cv::Mat& glyph) {
    const int h = glyph.rows;
    const int w = glyph.cols;
    if (h < 5 || w < 3) return false;

    // Background plus a one-pixel frame, so the outside is one 4-connected component and a
    // stroke closed only at its corners still encloses its hole.
    cv::Mat padded(h + 2, w + 2, CV_8U, cv::Scalar(1));
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(h * w));
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* src = glyph.ptr<std::uint8_t>(r);
        // Ink pixel (r, c) lands at (r + 1, c + 1) in padded, with ink as 0 and background as 1,
        // so the labelling finds the background regions.
        std::uint8_t* dst = padded.ptr<std::uint8_t>(r + 1) + 1;
        for (int c = 0; c < w; ++c) {
            const std::uint8_t set = src[c] != 0;
            ink[static_cast<std::size_t>(r * w + c)] = set;
            dst[c] = static_cast<std::uint8_t>(1 - set);
        }
    }
    cv::Mat labels;
    const std::vector<Component> parts = label_components(padded, 4, labels);
    // The frame belongs to the outside region, so its corner gives that label; each other region
    // is a hole.
    const int outside = labels.at<int>(0, 0);
    std::size_t hole = 0;
    int holes = 0;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (static_cast<int>(i) == outside) continue;
        ++holes;
        hole = i;
    }
    // An 8 normally has two holes and a 1 or 7 none. A 6 or 9 has one and is left to the size and
    // position checks below.
    if (holes != 1) return false;

    const int x = parts[hole].left;
    const int y = parts[hole].top;
    const int hw = parts[hole].width;
    const int hh = parts[hole].height;
    if (hh < 0.5 * h) return false;
    // The 1 taken off undoes the frame. In a glyph 12 high with two-pixel strokes, the hole has y
    // = 3 and hh = 8, so cy is (3 - 1 + 4) / 12 = 0.5.
    const double cy = (y - 1 + hh / 2.0) / h;
    if (!(0.4 <= cy && cy <= 0.6)) return false;
    const double cx = (x - 1 + hw / 2.0) / w;
    if (!(0.35 <= cx && cx <= 0.65)) return false;

    std::vector<std::uint8_t> mirror(ink.size());
    for (int r = 0; r < h; ++r) {  // top-bottom
        for (int c = 0; c < w; ++c) {
            mirror[static_cast<std::size_t>(r * w + c)] = ink[static_cast<std::size_t>((h - 1 - r) * w + c)];
        }
    }
    if (best_overlap(ink, mirror, h, w) < 0.7) return false;
    for (int r = 0; r < h; ++r) {  // left-right
        for (int c = 0; c < w; ++c) {
            mirror[static_cast<std::size_t>(r * w + c)] = ink[static_cast<std::size_t>(r * w + (w - 1 - c))];
        }
    }
    return best_overlap(ink, mirror, h, w) >= 0.7;
}

bool zero_parts(const cv::Mat& mask, int side) {
    // Only the ink's bounding box needs labelling; boxes stay in the mask's coordinates.
    const cv::Rect ink = cv::boundingRect(mask);
    if (ink.empty()) return false;
    cv::Mat labels;
    const std::vector<Component> found = label_components(mask(ink), 8, labels);
    std::vector<Part> parts;
    for (std::size_t i = 1; i < found.size(); ++i) {
        const Component& k = found[i];
        if (k.area < 2) continue;  // single-pixel specks are noise
        // Positions move back to mask coordinates, while the label still refers to the cropped
        // label picture.
        parts.push_back({k.left + ink.x, k.top + ink.y, k.width, k.height, k.area, static_cast<int>(i)});
    }
    std::stable_sort(parts.begin(), parts.end(),
                     [](const Part& a, const Part& b) { return a.left < b.left; });
    // The order from left to right gives the three parts their roles. A "1.5" can also have three
    // parts and pass the layout checks, but its digits have no hole and fail as rings.
    if (parts.size() != 3) return false;
    const Part& first = parts[0];
    const Part& dot = parts[1];
    const Part& second = parts[2];
    const int tall = std::max(first.height, second.height);

    if (std::min(first.height, second.height) < std::max(6.0, 0.12 * side)) return false;
    if (tall > 0.45 * side) return false;
    if (std::abs(first.height - second.height) > 2) return false;
    if (std::abs(first.width - second.width) > 2) return false;
    if (std::abs(first.top - second.top) > 2) return false;
    // For digits 12 tall the dot may be at most 4.8 high and 5.4 wide. With the first digit's top
    // at 20, the dot's bottom must reach 29 or lower, which rules out marks at mid-height.
    if (dot.height > 0.4 * tall) return false;
    if (dot.width > 0.45 * tall) return false;
    if (dot.top + dot.height < first.top + 0.75 * first.height) return false;
    const double centre = dot.left + dot.width / 2.0;
    // The dot's centre may lie up to one pixel left of the first digit's right edge, but not
    // beyond the second digit's left edge.
    if (!(first.left + first.width <= centre + 1 && centre + 1 <= second.left + 1)) return false;

    for (const Part* ring : {&first, &second}) {
        const cv::Mat box = labels(cv::Rect(ring->left - ink.x, ring->top - ink.y, ring->width, ring->height));
        // Comparing with the ring's own label drops pixels of other marks that reach into its box,
        // which could otherwise split or fill the hole.
        const cv::Mat glyph = box == ring->label;
        if (!looks_like_zero(glyph)) return false;
    }
    return true;
}

bool zero_cooldown(const cv::Mat& tight, const cv::Mat& soft, int side) {
    static const cv::Mat kernel = cv::Mat::ones(3, 3, CV_8U);
    cv::Mat near_tight;
    cv::dilate(tight != 0, near_tight, kernel);
    // Loose pixels count only within one pixel of a strict one. This restores faint stroke edges
    // without letting in grey areas away from the digits.
    const cv::Mat soft_view = (soft != 0) & near_tight;
    if (zero_parts(soft_view, side)) return true;
    // Loose pixels can also join the dot to a digit or fill a hole, so the strict mask gets its
    // own try.
    return zero_parts(tight, side);
}

}  // namespace skill_core
