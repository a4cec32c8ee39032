#include "key_prompts/badges.h"

#include "core/rounding.h"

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
// values come from a 3 x 3 triangle without squaring the condition number.
std::optional<cv::Vec3d> least_squares(cv::Mat a, cv::Mat b) {
    const int n = a.rows;
    for (int k = 0; k < 3 && k < n; ++k) {
        double norm = 0.0;
        for (int i = k; i < n; ++i) norm += a.at<double>(i, k) * a.at<double>(i, k);
        norm = std::sqrt(norm);
        if (norm == 0.0) continue;
        const double alpha = a.at<double>(k, k) > 0 ? -norm : norm;
        // v = column k below the diagonal, with v[k] -= alpha; H = I - 2 v v' / (v' v).
        std::vector<double> v(n - k);
        for (int i = k; i < n; ++i) v[i - k] = a.at<double>(i, k);
        v[0] -= alpha;
        double vv = 0.0;
        for (const double e : v) vv += e * e;
        if (vv == 0.0) continue;
        auto reflect = [&](cv::Mat& m, int col) {
            double dot = 0.0;
            for (int i = k; i < n; ++i) dot += v[i - k] * m.at<double>(i, col);
            const double f = 2.0 * dot / vv;
            for (int i = k; i < n; ++i) m.at<double>(i, col) -= f * v[i - k];
        };
        for (int col = k; col < 3; ++col) reflect(a, col);
        reflect(b, 0);
    }
    const int m = std::min(n, 3);
    cv::Mat r = cv::Mat::zeros(3, 3, CV_64F);
    cv::Mat qb = cv::Mat::zeros(3, 1, CV_64F);
    for (int i = 0; i < m; ++i) {
        for (int j = i; j < 3; ++j) r.at<double>(i, j) = a.at<double>(i, j);
        qb.at<double>(i) = b.at<double>(i);
    }
    cv::Mat w, u, vt;
    cv::SVD::compute(r, w, u, vt, cv::SVD::FULL_UV);
    double largest = 0.0;
    for (int i = 0; i < 3; ++i) largest = std::max(largest, w.at<double>(i));
    const double cutoff = std::numeric_limits<double>::epsilon() * std::max(n, 3) * largest;
    cv::Mat ub = u.t() * qb;
    cv::Vec3d x(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        const double s = w.at<double>(i);
        if (!(s > cutoff)) continue;
        const double coef = ub.at<double>(i) / s;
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

}  // namespace

std::optional<RingFit> fit_ring(const std::vector<cv::Point2d>& points, double scale) {
    const auto n = static_cast<int>(points.size());
    if (n < 45 * scale * scale || n == 0) return std::nullopt;

    cv::Mat a(n, 3, CV_64F);
    cv::Mat b(n, 1, CV_64F);
    for (int i = 0; i < n; ++i) {
        const double x = points[i].x;
        const double y = points[i].y;
        a.at<double>(i, 0) = 2 * x;
        a.at<double>(i, 1) = 2 * y;
        a.at<double>(i, 2) = 1.0;
        b.at<double>(i) = x * x + y * y;
    }
    std::optional<cv::Vec3d> solved;
    try {
        solved = least_squares(a, b);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (!solved) return std::nullopt;
    const double cx = (*solved)[0];
    const double cy = (*solved)[1];
    const double r2 = (*solved)[2] + cx * cx + cy * cy;
    if (!(r2 > 0)) return std::nullopt;
    const double radius = std::sqrt(r2);
    if (!(28 * scale < radius && radius < 47 * scale)) return std::nullopt;

    std::vector<double> spread(n);
    for (int i = 0; i < n; ++i)
        spread[i] = std::abs(std::hypot(points[i].x - cx, points[i].y - cy) - radius);
    if (percentile(std::move(spread), 0.9) > 2.2 * scale + 1) return std::nullopt;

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

    std::vector<std::string> candidates;
    std::vector<cv::Point2d> centers_seen;
    const double scale = rail_width / 1144;
    if (diagnostic) *diagnostic = Diagnostic{};

    // Filled discs: the outer boundary encloses nearly the whole circle, glyph included.
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(yellow, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    for (const auto& contour : contours) {
        cv::Point2f centre;
        float radius_f = 0.0F;
        cv::minEnclosingCircle(contour, centre, radius_f);
        const double cx = centre.x;
        const double cy = centre.y;
        const double r = radius_f;
        if (!(30 * scale < r && r < 49 * scale)) continue;
        if (cv::contourArea(contour) < 0.9 * r * r) continue;
        if (diagnostic) ++diagnostic->candidate_count;
        centers_seen.emplace_back(cx, cy);
        if (auto label = match_glyph(rgb, cx, cy, r, scale, diagnostic)) candidates.push_back(*label);
    }

    // Timer rings: dilation joins the broken pieces of a thin arc; the fit uses the gold
    // pixels alone.
    const int near = std::max(3, core::round_int(5 * scale)) | 1;
    cv::Mat joined;
    cv::dilate(yellow, joined, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(near, near)));
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(joined, labels, stats, centroids, 8, CV_32S);
    std::vector<cv::Point2d> points;
    for (int label = 1; label < count; ++label) {
        const int* s = stats.ptr<int>(label);
        const int side = std::max(s[cv::CC_STAT_WIDTH], s[cv::CC_STAT_HEIGHT]);
        if (!(28 * scale <= side && side <= 100 * scale)) continue;
        points.clear();
        const int x0 = s[cv::CC_STAT_LEFT];
        const int y0 = s[cv::CC_STAT_TOP];
        for (int y = y0; y < y0 + s[cv::CC_STAT_HEIGHT]; ++y) {
            const int* lab = labels.ptr<int>(y);
            const auto* gold = yellow.ptr<std::uint8_t>(y);
            for (int x = x0; x < x0 + s[cv::CC_STAT_WIDTH]; ++x)
                if (lab[x] == label && gold[x]) points.emplace_back(x, y);
        }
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
