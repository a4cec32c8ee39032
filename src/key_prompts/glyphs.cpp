/*
 * Reads the letter in one badge by cutting a small window around its centre, thresholding it at
 * three darkness levels and comparing each plausible dark region with the stored pictures.
 * match_glyph drives this: label_regions finds the regions, each candidate is stretched to the
 * template size and packed into bits, and the share of common pixels becomes its score.
 * glyph_holes settles an R whose lead is small. A letter comes back only when all accepted
 * regions, over all thresholds, agree. The pictures are the only shared state and stay constant
 * once decoded.
 */
#include "key_prompts/glyphs.h"

#include "core/rounding.h"
#include "key_prompts/regions.h"
#include "prompt_templates/templates.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace key_prompts {

namespace {

// Turns the text rows into bits, 'X' being ink. Both sizes are checked before a row or character
// is indexed, so a malformed template throws instead of being read out of range.
std::array<Pattern, 3> decode(const std::array<prompt_templates::Template, 3>& templates) {
    std::array<Pattern, 3> out;
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const auto& t = templates[i];
        if (t.rows.size() != GLYPH) throw std::logic_error("glyph template has the wrong size");
        out[i].label = t.label;
        for (int r = 0; r < GLYPH; ++r) {
            if (t.rows[r].size() != GLYPH) throw std::logic_error("glyph template has the wrong size");
            for (int c = 0; c < GLYPH; ++c)
                if (t.rows[r][c] == 'X') out[i].glyph.set(r, c);
        }
    }
    return out;
}

struct Score {
    double score;
    std::string_view label;
};

// Highest score first; equal scores put the later letter first (W, R, E).
bool before(const Score& a, const Score& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.label > b.label;
}

// The component's bounding box cut from the label image, resized to 24 x 24 by nearest
// neighbour: destination column c reads source column floor(c * gw / 24), exactly.
cv::Mat glyph_picture(const cv::Mat& labels, int label, int gx, int gy, int gw, int gh) {
    cv::Mat out(GLYPH, GLYPH, CV_8U);
    std::array<int, GLYPH> cols{};
    // Integer division keeps the source inside the box: with gw = 10, column 23 reads 230 / 24 =
    // 9, the last one, and columns 0 to 2 all read 0.
    for (int c = 0; c < GLYPH; ++c) cols[c] = gx + c * gw / GLYPH;
    for (int r = 0; r < GLYPH; ++r) {
        const int* src = labels.ptr<int>(gy + r * gh / GLYPH);
        auto* dst = out.ptr<std::uint8_t>(r);
        // Comparing with the label, not just non-zero, keeps out other regions that reach into the
        // same box.
        for (int c = 0; c < GLYPH; ++c) dst[c] = src[cols[c]] == label ? 255 : 0;
    }
    return out;
}

Glyph pack(const cv::Mat& picture) {
    Glyph g;
    for (int r = 0; r < GLYPH; ++r) {
        const auto* row = picture.ptr<std::uint8_t>(r);
        for (int c = 0; c < GLYPH; ++c)
            if (row[c]) g.set(r, c);
    }
    return g;
}

double match_score(const Glyph& a, const Glyph& b) {
    int both = 0;
    int either = 0;
    for (std::size_t i = 0; i < a.bits.size(); ++i) {
        both += std::popcount(a.bits[i] & b.bits[i]);
        either += std::popcount(a.bits[i] | b.bits[i]);
    }
    // Shared ink over combined ink: 150 common bits of 200 set in either give 0.75. The floor of 1
    // makes two blank pictures score 0 instead of dividing by zero.
    return static_cast<double>(both) / std::max(1, either);
}

}  // namespace

// Runs during static initialisation, where nothing can catch decode's exception: a bad template
// ends the program at load.
const std::array<Pattern, 3> PATTERNS = decode(prompt_templates::TEMPLATES);

std::optional<std::string> match_glyph(const cv::Mat& image, double cx, double cy, double radius,
                                       double scale, Diagnostic* diagnostic) {
    // The window is wider than high: radius 30 gives side 17 and half_y 9, so 34 x 18 pixels
    // around the centre.
    const int side = core::round_int(radius * 0.58);
    const int half_y = core::round_int(radius * 0.3);
    const int x = core::round_int(cx) - side;
    const int y = core::round_int(cy) - half_y;
    // Also refuses a window too small to hold a pixel.
    if (side <= 0 || half_y <= 0 || x < 0 || y < 0 || x + 2 * side > image.cols ||
        y + 2 * half_y > image.rows)
        return std::nullopt;

    cv::Mat gray;
    cv::cvtColor(image(cv::Rect(x, y, 2 * side, 2 * half_y)), gray, cv::COLOR_RGB2GRAY);

    std::vector<std::string_view> matches;
    cv::Mat dark, labels;
    std::vector<Region> regions;
    // Each mask contains the darker one before it, so the same letter may match up to three times;
    // repeats are harmless because only disagreement counts below.
    for (const int threshold : {45, 65, 85}) {
        cv::inRange(gray, cv::Scalar(0), cv::Scalar(threshold), dark);
        const int count = label_regions(dark, 8, labels, regions);
        for (int label = 1; label < count; ++label) {
            const Region& s = regions[static_cast<std::size_t>(label)];
            const int gw = s.width;
            const int gh = s.height;
            const int area = s.area;
            if (!(8 * scale < gw && gw < 36 * scale && 10 * scale < gh && gh < 30 * scale &&
                  area > 35 * scale * scale))
                continue;
            // Centroids are relative to the window, whose middle is (side, half_y), so this drops
            // dark regions lying away from the badge centre.
            if (std::abs(s.cx - side) > 10 * scale || std::abs(s.cy - half_y) > 10 * scale) continue;

            const cv::Mat picture = glyph_picture(labels, label, s.left, s.top, gw, gh);
            const Glyph glyph = pack(picture);
            std::array<Score, 3> scores;
            for (std::size_t i = 0; i < PATTERNS.size(); ++i)
                scores[i] = {match_score(glyph, PATTERNS[i].glyph), PATTERNS[i].label};
            // The margin needs the two best scores in front. A tie for first gives margin 0, which
            // passes neither acceptance rule, so the tie order only shows in the diagnostic label.
            std::sort(scores.begin(), scores.end(), before);
            const double best = scores[0].score;
            const double margin = best - scores[1].score;

            // Recorded before the acceptance test, so a refused reading still leaves its best
            // score for the report.
            if (diagnostic && best > diagnostic->best_score) {
                diagnostic->best_score = core::round_places(best, 4);
                diagnostic->margin = core::round_places(best - scores[1].score, 4);
                diagnostic->best_label = std::string(scores[0].label);
            }
            // An R with a weaker lead still counts when its loop is closed.
            const bool looped_r =
                scores[0].label == "R" && margin >= 0.06 && glyph_holes(picture) == 1;
            // Scores 0.74 and 0.60 lead by 0.14 and pass for any letter; 0.74 and 0.66 lead by
            // 0.08 and pass only for an R with exactly one hole.
            if (best >= 0.7 && (margin >= 0.12 || looped_r)) matches.push_back(scores[0].label);
        }
    }
    if (matches.empty()) return std::nullopt;
    // One differing letter, at any threshold, makes the whole reading uncertain.
    for (const auto m : matches)
        if (m != matches.front()) return std::nullopt;
    return std::string(matches.front());
}

int glyph_holes(const cv::Mat& mask) {
    if (mask.type() != CV_8UC1) throw std::invalid_argument("glyph_holes: expected an 8-bit mask");
    // Background as 1 inside a frame of background, so the outside is one region.
    cv::Mat framed(mask.rows + 2, mask.cols + 2, CV_8U, cv::Scalar(1));
    for (int r = 0; r < mask.rows; ++r) {
        const auto* src = mask.ptr<std::uint8_t>(r);
        auto* dst = framed.ptr<std::uint8_t>(r + 1) + 1;
        for (int c = 0; c < mask.cols; ++c) dst[c] = src[c] ? 0 : 1;
    }
    cv::Mat labels;
    std::vector<Region> regions;
    // Letters are joined 8-connected, so the background must be 4-connected; otherwise a hole
    // would leak out between two ink pixels that touch only at a corner.
    const int count = label_regions(framed, 4, labels, regions);
    // The corner belongs to the added frame, so it is background whatever the mask holds.
    const int outside = labels.at<int>(0, 0);
    int holes = 0;
    for (int label = 1; label < count; ++label)
        if (label != outside && regions[static_cast<std::size_t>(label)].area >= 2) ++holes;
    return holes;
}

}  // namespace key_prompts
