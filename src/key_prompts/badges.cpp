#include "key_prompts/badges.h"

#include "core/rounding.h"
#include "key_prompts/regions.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace key_prompts {

namespace {

const cv::Scalar GOLD_LO(12, 80, 160);
const cv::Scalar GOLD_HI(40, 255, 255);

// Minimum-norm least squares of the N x 3 system A x = b, singular values below
// eps * max(N, 3) * the largest counting as zero. Householder QR first, so the singular
// values come from a 3 x 3 triangle without squaring the condition number. `cols` holds
// the three columns of A and then b, and is overwritten.
std::optional<cv::Vec3d> least_squares(std::array<std::vector<double>, 4>& cols) {
    const int n = static_cast<int>(cols[0].size());
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int k = 0; k < 3 && k < n; ++k) {
        const double* ak = cols[k].data();
        double norm = 0.0;
        for (int i = k; i < n; ++i) norm += ak[i] * ak[i];
        norm = std::sqrt(norm);
        if (norm == 0.0) continue;
        const double alpha = ak[k] > 0 ? -norm : norm;
        // H = I - 2 v v' / (v' v) with v = column k from row k down, v[k] less alpha.
        for (int i = k; i < n; ++i) v[i] = ak[i];
        v[k] -= alpha;
        // One pass for v'v and the dot products with every remaining column: separate sums,
        // each still added in row order.
        const double* c0 = cols[0].data();
        const double* c1 = cols[1].data();
        const double* c2 = cols[2].data();
        const double* c3 = cols[3].data();
        double vv = 0.0;
        std::array<double, 4> dot{};
        for (int i = k; i < n; ++i) {
            const double vi = v[i];
            vv += vi * vi;
            dot[0] += vi * c0[i];  // the columns before k are not used
            dot[1] += vi * c1[i];
            dot[2] += vi * c2[i];
            dot[3] += vi * c3[i];
        }
        if (vv == 0.0) continue;
        std::array<double, 4> f{};
        for (int col = k; col < 4; ++col) f[col] = 2.0 * dot[col] / vv;
        double* m0 = cols[0].data();
        double* m1 = cols[1].data();
        double* m2 = cols[2].data();
        double* m3 = cols[3].data();
        for (int i = k; i < n; ++i) {
            const double vi = v[i];
            // f is 0 for the columns before k, which then stay as they are.
            m0[i] -= f[0] * vi;
            m1[i] -= f[1] * vi;
            m2[i] -= f[2] * vi;
            m3[i] -= f[3] * vi;
        }
    }
    const int m = std::min(n, 3);
    cv::Matx33d r = cv::Matx33d::zeros();
    cv::Vec3d qb(0, 0, 0);
    for (int i = 0; i < m; ++i) {
        for (int j = i; j < 3; ++j) r(i, j) = cols[j][i];
        qb[i] = cols[3][i];
    }
    cv::Mat w, u, vt;
    cv::SVD::compute(r, w, u, vt, cv::SVD::FULL_UV);
    double largest = 0.0;
    for (int i = 0; i < 3; ++i) largest = std::max(largest, w.at<double>(i));
    const double cutoff = std::numeric_limits<double>::epsilon() * std::max(n, 3) * largest;
    cv::Vec3d x(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        const double s = w.at<double>(i);
        if (!(s > cutoff)) continue;
        double ub = 0.0;
        for (int j = 0; j < 3; ++j) ub += u.at<double>(j, i) * qb[j];
        const double coef = ub / s;
        for (int j = 0; j < 3; ++j) x[j] += vt.at<double>(i, j) * coef;
    }
    for (int j = 0; j < 3; ++j)
        if (!std::isfinite(x[j])) return std::nullopt;
    return x;
}

// The value at fraction q of the sorted values, interpolated linearly between neighbours.
double percentile(std::vector<double> values, double q) {
    const double p = q * static_cast<double>(values.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(p));
    std::nth_element(values.begin(), values.begin() + lo, values.end());
    const double at_lo = values[lo];
    if (lo + 1 >= values.size()) return at_lo;
    const double at_hi = *std::min_element(values.begin() + lo + 1, values.end());
    return at_lo + (p - lo) * (at_hi - at_lo);
}

double smallest_ring_radius(double scale) { return 28 * scale; }
double largest_ring_radius(double scale) { return 47 * scale; }
double ring_spread(double scale) { return 2.2 * scale + 1; }

// The index of the ninetieth percentile among n sorted values, as percentile() takes it: the
// values up to it must lie within the spread for a ring.
double ninetieth(std::size_t n) { return std::floor(0.9 * static_cast<double>(n - 1)); }

}  // namespace

double most_ring_pixels(double scale) {
    // Each pixel's unit square lies within half a diagonal (h) of its point and the squares do
    // not overlap: the pixels within distance R of a centre number at most pi (R + h)^2, and
    // those nearer than rho at least pi (rho - h)^2. Those within the spread t of a circle of
    // radius r are then at most 4 pi r (t + h). The spread is widened a hair for rounding.
    const double h = std::numbers::sqrt2 / 2;
    const double t = ring_spread(scale) + 1e-6;
    if (!(smallest_ring_radius(scale) > t + h)) return std::numeric_limits<double>::infinity();
    return 4 * std::numbers::pi * largest_ring_radius(scale) * (t + h);
}

std::optional<RingFit> fit_ring(const std::vector<cv::Point2d>& points, double scale) {
    const auto n = static_cast<int>(points.size());
    if (n < 45 * (scale * scale) || n == 0) return std::nullopt;

    std::array<std::vector<double>, 4> cols;
    for (auto& c : cols) c.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double x = points[i].x;
        const double y = points[i].y;
        cols[0][i] = 2 * x;
        cols[1][i] = 2 * y;
        cols[2][i] = 1.0;
        cols[3][i] = x * x + y * y;
    }
    std::optional<cv::Vec3d> solved;
    try {
        solved = least_squares(cols);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (!solved) return std::nullopt;
    const double cx = (*solved)[0];
    const double cy = (*solved)[1];
    const double r2 = (*solved)[2] + cx * cx + cy * cy;
    if (!(r2 > 0)) return std::nullopt;
    const double radius = std::sqrt(r2);
    if (!(smallest_ring_radius(scale) < radius && radius < largest_ring_radius(scale))) return std::nullopt;

    const double limit = ring_spread(scale);
    // A filled disc is turned down here, from squared distances alone: when the points that
    // lie clearly off the ring already outnumber the last tenth, the tenth from the top is
    // off the ring too. The margin keeps the rounding of hypot below from mattering.
    {
        const double outer = (radius + limit) * (radius + limit) * (1 + 1e-9);
        const double inner = radius > limit ? (radius - limit) * (radius - limit) * (1 - 1e-9) : -1.0;
        const auto lo = static_cast<int>(ninetieth(static_cast<std::size_t>(n)));
        int off = 0;
        for (const auto& p : points) {
            const double dx = p.x - cx, dy = p.y - cy;
            const double d2 = dx * dx + dy * dy;
            off += d2 > outer || d2 < inner;
        }
        if (off >= n - lo) return std::nullopt;
    }
    std::vector<double> spread(n);
    for (int i = 0; i < n; ++i)
        spread[i] = std::abs(std::hypot(points[i].x - cx, points[i].y - cy) - radius);
    if (percentile(std::move(spread), 0.9) > limit) return std::nullopt;

    std::array<bool, 37> sectors{};
    for (const auto& p : points) {
        const double angle = std::atan2(p.y - cy, p.x - cx) * (180.0 / std::numbers::pi);
        sectors[static_cast<std::size_t>(std::floor((angle + 180) / 10))] = true;
    }
    if (std::count(sectors.begin(), sectors.end(), true) < 10) return std::nullopt;
    return RingFit{cx, cy, radius};
}

std::optional<std::string> detect_prompt(const cv::Mat& rgb, double rail_width,
                                         Diagnostic* diagnostic) {
    if (rgb.empty() || rgb.rows <= 0 || rgb.cols <= 0)
        throw std::invalid_argument("detect_prompt: the picture is empty");
    if (rgb.type() != CV_8UC3) throw std::invalid_argument("detect_prompt: expected an 8-bit RGB picture");

    cv::Mat hsv, yellow;
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
    cv::inRange(hsv, GOLD_LO, GOLD_HI, yellow);
    return detect_prompt_in(rgb, yellow, rail_width, diagnostic);
}

std::optional<std::string> detect_prompt_in(const cv::Mat& rgb, const cv::Mat& yellow, double rail_width,
                                            Diagnostic* diagnostic) {
    if (rgb.empty() || rgb.type() != CV_8UC3 || yellow.type() != CV_8UC1 || yellow.size() != rgb.size())
        throw std::invalid_argument("detect_prompt: expected an RGB picture and a gold mask of its size");
    std::vector<std::string> candidates;
    std::vector<cv::Point2d> centers_seen;
    const double scale = rail_width / 1144;
    if (diagnostic) *diagnostic = Diagnostic{};

    // Filled discs: the outer boundary encloses nearly the whole circle, glyph included.
    // Only the box around the gold pixels is traced, dilated and labelled; outside it the
    // mask is empty, so the contours and components are those of the whole band.
    const cv::Rect gold_box = nonzero_box(yellow);
    if (gold_box.empty()) return std::nullopt;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(yellow(gold_box), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE,
                     gold_box.tl());
    for (const auto& contour : contours) {
        cv::Point2f centre;
        float radius_f = 0.0F;
        cv::minEnclosingCircle(contour, centre, radius_f);
        const double cx = centre.x;
        const double cy = centre.y;
        const double r = radius_f;
        if (!(30 * scale < r && r < 49 * scale)) continue;
        if (cv::contourArea(contour) < 0.9 * (r * r)) continue;
        if (diagnostic) ++diagnostic->candidate_count;
        centers_seen.emplace_back(cx, cy);
        if (auto label = match_glyph(rgb, cx, cy, r, scale, diagnostic)) candidates.push_back(*label);
    }

    // Timer rings: dilation joins the broken pieces of a thin arc; the fit uses the gold
    // pixels alone.
    const int near = std::max(3, core::round_int(5 * scale)) | 1;
    // The dilation reaches near / 2 pixels past the gold; the box's corner stays on even
    // coordinates so the labeller numbers the components as it would in the whole band.
    const int grow = near / 2;
    const int bx = std::max(0, gold_box.x - grow) & ~1;
    const int by = std::max(0, gold_box.y - grow) & ~1;
    const cv::Rect box(bx, by, std::min(rgb.cols, gold_box.x + gold_box.width + grow) - bx,
                       std::min(rgb.rows, gold_box.y + gold_box.height + grow) - by);
    const cv::Mat gold_part = yellow(box);
    cv::Mat joined;
    cv::dilate(gold_part, joined, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(near, near)));
    cv::Mat labels;
    std::vector<Region> regions;
    const int count = label_regions(joined, 8, labels, regions);
    std::vector<cv::Point2d> points;
    for (int label = 1; label < count; ++label) {
        const Region& s = regions[static_cast<std::size_t>(label)];
        const int side = std::max(s.width, s.height);
        if (!(28 * scale <= side && side <= 100 * scale)) continue;
        points.clear();
        const int x0 = s.left;
        const int y0 = s.top;
        for (int y = y0; y < y0 + s.height; ++y) {
            const int* lab = labels.ptr<int>(y);
            const auto* gold = gold_part.ptr<std::uint8_t>(y);
            for (int x = x0; x < x0 + s.width; ++x)
                if (lab[x] == label && gold[x]) points.emplace_back(x + bx, y + by);
        }
        // Too many pixels for nine tenths of them to lie within any ring (a filled disc): the
        // fit would refuse them.
        if (!points.empty() && ninetieth(points.size()) + 1 > most_ring_pixels(scale)) continue;
        const auto ring = fit_ring(points, scale);
        if (!ring) continue;
        const bool seen = std::any_of(centers_seen.begin(), centers_seen.end(), [&](const auto& o) {
            return std::abs(ring->cx - o.x) < 14 * scale && std::abs(ring->cy - o.y) < 14 * scale;
        });
        if (seen) continue;
        if (diagnostic) ++diagnostic->candidate_count;
        if (auto label_read = match_glyph(rgb, ring->cx, ring->cy, ring->radius, scale, diagnostic))
            candidates.push_back(*label_read);
    }

    if (candidates.size() == 1) return candidates.front();
    return std::nullopt;
}

}  // namespace key_prompts
