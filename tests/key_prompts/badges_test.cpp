#include "key_prompts/badges.h"

#include "glyph_fixtures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const cv::Scalar SCENERY(110, 120, 130);
const cv::Scalar GOLD(255, 200, 0);         // HSV 24, 255, 255
const cv::Scalar FROSTED(170, 180, 190);    // the translucent disc: neither gold nor dark

cv::Mat band(int cols = 1144, int rows = 156) { return cv::Mat(rows, cols, CV_8UC3, SCENERY); }

void filled_badge(cv::Mat& img, cv::Point centre, const char* label, int radius = 40,
                  cv::Size glyph = {18, 20}) {
    cv::circle(img, centre, radius, GOLD, cv::FILLED);
    if (label) fixtures::letter(img, label, centre, glyph);
}

// A translucent disc inside a gold timer ring of which the arc from `from` to `to` degrees
// (clockwise on screen, 0 = right) is left.
void ring_badge(cv::Mat& img, cv::Point centre, const char* label, double from, double to) {
    cv::circle(img, centre, 40, FROSTED, cv::FILLED);
    if (label) fixtures::letter(img, label, centre, {18, 20});
    if (to - from >= 360)
        cv::circle(img, centre, 44, GOLD, 3);
    else
        cv::ellipse(img, centre, {44, 44}, 0, from, to, GOLD, 3);
}

TEST(DetectPrompt, BandWithoutGoldReadsNothingAndResetsTheDiagnostic) {
    key_prompts::Diagnostic diag{5, 0.9, 0.3, "R"};
    EXPECT_EQ(key_prompts::detect_prompt(band(), 1144, &diag), std::nullopt);
    EXPECT_EQ(diag, key_prompts::Diagnostic{});
}

TEST(DetectPrompt, ReadsEveryLetterInEveryBadgeStyle) {
    struct Style { const char* name; double from, to; };  // from == to: a filled disc
    const Style styles[] = {
        {"filled disc", 0, 0},
        {"full timer ring", 0, 360},
        {"ring three quarters gone", -90, 0},
        {"ring half gone", 90, 270},
        {"ring nearly full", -60, 250},
    };
    for (const char* label : {"W", "E", "R"}) {
        for (const auto& s : styles) {
            cv::Mat img = band();
            if (s.from == s.to)
                filled_badge(img, {500, 70}, label);
            else
                ring_badge(img, {500, 70}, label, s.from, s.to);
            key_prompts::Diagnostic diag;
            EXPECT_EQ(key_prompts::detect_prompt(img, 1144, &diag), std::optional<std::string>(label))
                << label << " " << s.name;
            EXPECT_EQ(diag.candidate_count, 1) << label << " " << s.name;
            EXPECT_EQ(diag.best_label, label) << label << " " << s.name;
        }
    }
}

TEST(DetectPrompt, NeedsExactlyOneReadableBadge) {
    struct Case { const char* left; const char* right; std::optional<std::string> want; int count; };
    const Case cases[] = {
        {nullptr, nullptr, std::nullopt, 2},  // two discs, nothing legible
        {"W", "W", std::nullopt, 2},          // the same letter twice is still two
        {"E", "R", std::nullopt, 2},
        {"E", nullptr, "E", 2},
        {nullptr, "R", "R", 2},
    };
    for (const auto& c : cases) {
        cv::Mat img = band();
        filled_badge(img, {300, 70}, c.left);
        filled_badge(img, {800, 70}, c.right);
        key_prompts::Diagnostic diag;
        EXPECT_EQ(key_prompts::detect_prompt(img, 1144, &diag), c.want)
            << (c.left ? c.left : "-") << " " << (c.right ? c.right : "-");
        EXPECT_EQ(diag.candidate_count, c.count);
    }
}

TEST(DetectPrompt, DiscRadiusWindowIsStrict) {
    // 30 < r < 49 at scale 1: the enclosing circle of a drawn disc of radius n is n + 0.5 or so.
    struct Case { int radius; int count; };
    const Case cases[] = {{29, 0}, {31, 1}, {47, 1}, {49, 0}};
    for (const auto& c : cases) {
        cv::Mat img = band();
        filled_badge(img, {500, 70}, "E", c.radius, {16, 16});
        key_prompts::Diagnostic diag;
        key_prompts::detect_prompt(img, 1144, &diag);
        EXPECT_EQ(diag.candidate_count, c.count) << c.radius;
    }
}

TEST(DetectPrompt, BrokenRingPiecesJoinAcrossSmallGaps) {
    // Gaps cut at the top, left and bottom of a full ring. Up to 4 background pixels wide
    // (near - 1 at scale 1) the pieces join and are fitted as one ring; at 5 each piece is a
    // ring of its own, read separately, and three readings give no answer.
    for (const auto& [gap, count, want] :
         {std::tuple{4, 1, std::optional<std::string>("W")}, std::tuple{5, 3, std::optional<std::string>()}}) {
        cv::Mat img = band();
        const cv::Point c(500, 70);
        ring_badge(img, c, "W", 0, 360);
        cv::rectangle(img, cv::Rect(c.x - 2, c.y - 50, gap, 12), FROSTED, cv::FILLED);
        cv::rectangle(img, cv::Rect(c.x - 2, c.y + 38, gap, 12), FROSTED, cv::FILLED);
        cv::rectangle(img, cv::Rect(c.x - 50, c.y - 2, 12, gap), FROSTED, cv::FILLED);
        key_prompts::Diagnostic diag;
        EXPECT_EQ(key_prompts::detect_prompt(img, 1144, &diag), want) << gap;
        EXPECT_EQ(diag.candidate_count, count) << gap;
    }
}

TEST(DetectPrompt, ReadsAtHalfScale) {
    cv::Mat img = band(572, 78);
    filled_badge(img, {250, 39}, "R", 20, {9, 10});
    key_prompts::Diagnostic diag;
    EXPECT_EQ(key_prompts::detect_prompt(img, 572, &diag), "R");
    EXPECT_EQ(diag.candidate_count, 1);
}

TEST(DetectPrompt, ReadsACropOfALargerGrab) {
    cv::Mat grab(208, 1144, CV_8UC3, SCENERY);
    cv::Mat view = grab(cv::Rect(0, 0, 1144, 156));
    filled_badge(view, {600, 100}, "E");
    cv::rectangle(grab, cv::Rect(560, 156, 80, 52), GOLD, cv::FILLED);  // gold below the band
    EXPECT_EQ(key_prompts::detect_prompt(view, 1144), "E");
}

TEST(DetectPrompt, BadgesCutByTheBandEdgeAreSafelySkipped) {
    // Badges cut by the band's corners: their reading windows are cut too, and nothing
    // may be read outside the picture.
    cv::Mat img = band();
    filled_badge(img, {30, 20}, "E");
    ring_badge(img, {1120, 140}, "W", 0, 360);
    key_prompts::Diagnostic diag;
    EXPECT_EQ(key_prompts::detect_prompt(img, 1144, &diag), std::nullopt);

    const cv::Mat all_gold(156, 1144, CV_8UC3, GOLD);
    EXPECT_EQ(key_prompts::detect_prompt(all_gold, 1144, &diag), std::nullopt);
    EXPECT_EQ(diag.candidate_count, 0);
}

TEST(DetectPrompt, RefusesEmptyAndNonRgbPictures) {
    EXPECT_THROW(key_prompts::detect_prompt(cv::Mat(), 1144), std::invalid_argument);
    EXPECT_THROW(key_prompts::detect_prompt(cv::Mat(156, 1144, CV_8UC4), 1144), std::invalid_argument);
}

// Points on a circle about (100, 100) at the given angles in degrees.
std::vector<cv::Point2d> arc(double radius, double from, double to, int n) {
    std::vector<cv::Point2d> pts;
    for (int i = 0; i < n; ++i) {
        const double a = (from + (to - from) * i / (n - 1)) * std::numbers::pi / 180;
        pts.emplace_back(100 + radius * std::cos(a), 100 + radius * std::sin(a));
    }
    return pts;
}

TEST(FitRing, FindsTheCircleOfAThinArc) {
    const auto fit = key_prompts::fit_ring(arc(40, 0, 300, 200), 1.0);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->cx, 100, 1e-9);
    EXPECT_NEAR(fit->cy, 100, 1e-9);
    EXPECT_NEAR(fit->radius, 40, 1e-9);
}

TEST(FitRing, RefusesWhatIsNotRingShaped) {
    struct Case { const char* name; std::vector<cv::Point2d> points; double scale; bool fits; };
    std::vector<cv::Point2d> thick = arc(34, 0, 359, 100);
    for (const auto& p : arc(46, 0, 359, 100)) thick.push_back(p);
    std::vector<cv::Point2d> thin = arc(39, 0, 359, 100);
    for (const auto& p : arc(41, 0, 359, 100)) thin.push_back(p);
    // Most points on one circle, but more than a tenth well off it: the 90th percentile
    // of the spread decides, not the median.
    std::vector<cv::Point2d> stray = arc(40, 0, 359, 85);
    for (const auto& p : arc(48, 0, 359, 15)) stray.push_back(p);
    std::vector<cv::Point2d> line;
    for (int i = 0; i < 100; ++i) line.emplace_back(10 + i, 20 + 2 * i);
    const Case cases[] = {
        {"45 points", arc(40, 0, 300, 45), 1.0, true},
        {"44 points", arc(40, 0, 300, 44), 1.0, false},
        {"12 points at half scale", arc(20, 0, 300, 12), 0.5, true},
        {"11 points at half scale", arc(20, 0, 300, 11), 0.5, false},
        // Sectors are ten degrees from -180; an arc from 0.5 to 89.5 degrees touches 9 of
        // them, one to 99.5 degrees 10.
        {"9 sectors", arc(40, 0.5, 89.5, 60), 1.0, false},
        {"10 sectors", arc(40, 0.5, 99.5, 60), 1.0, true},
        {"radius 27.9", arc(27.9, 0, 300, 100), 1.0, false},
        {"radius 28.1", arc(28.1, 0, 300, 100), 1.0, true},
        {"radius 46.9", arc(46.9, 0, 300, 100), 1.0, true},
        {"radius 47.1", arc(47.1, 0, 300, 100), 1.0, false},
        {"spread of 1 around the radius", thin, 1.0, true},
        {"spread of 6", thick, 1.0, false},
        {"15 % stray points", stray, 1.0, false},
        {"a straight line", line, 1.0, false},
        {"no points", {}, 1.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_prompts::fit_ring(c.points, c.scale).has_value(), c.fits) << c.name;
}

// The ring test written the obvious way: a least-squares circle by SVD, every distance, the
// 90th percentile from a full sort, the sectors.
bool plain_ring(const std::vector<cv::Point2d>& points, double scale) {
    const int n = static_cast<int>(points.size());
    if (n == 0 || n < 45 * scale * scale) return false;
    cv::Mat a(n, 3, CV_64F), b(n, 1, CV_64F), x;
    for (int i = 0; i < n; ++i) {
        a.at<double>(i, 0) = 2 * points[i].x;
        a.at<double>(i, 1) = 2 * points[i].y;
        a.at<double>(i, 2) = 1;
        b.at<double>(i) = points[i].x * points[i].x + points[i].y * points[i].y;
    }
    cv::solve(a, b, x, cv::DECOMP_SVD);
    const double cx = x.at<double>(0), cy = x.at<double>(1);
    const double r2 = x.at<double>(2) + cx * cx + cy * cy;
    if (!(r2 > 0)) return false;
    const double r = std::sqrt(r2);
    if (!(28 * scale < r && r < 47 * scale)) return false;
    std::vector<double> spread;
    for (const auto& p : points) spread.push_back(std::abs(std::hypot(p.x - cx, p.y - cy) - r));
    std::sort(spread.begin(), spread.end());
    const double at = 0.9 * (n - 1);
    const auto lo = static_cast<std::size_t>(std::floor(at));
    const double p90 = lo + 1 < spread.size() ? spread[lo] + (at - lo) * (spread[lo + 1] - spread[lo]) : spread[lo];
    if (p90 > 2.2 * scale + 1) return false;
    std::array<bool, 37> sectors{};
    for (const auto& p : points)
        sectors[static_cast<std::size_t>(std::floor((std::atan2(p.y - cy, p.x - cx) * 180 / std::numbers::pi + 180) / 10))] = true;
    return std::count(sectors.begin(), sectors.end(), true) >= 10;
}

TEST(FitRing, AgreesWithThePlainComputationOnRandomShapes) {
    // Rings of every thickness with strays near and far (the tenth at the top decides, by
    // interpolation when the strays are just under a tenth), arcs, and filled discs.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int fits = 0, refused = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const double scale = trial % 3 == 0 ? 0.75 : 1.0;
        const double radius = (30 + 16 * unit(rng)) * scale;
        const double width = 6 * unit(rng) * scale;
        const int n = 60 + static_cast<int>(unit(rng) * 300);
        const double strays = trial % 4 == 0 ? 0.0 : 0.14 * unit(rng);
        const double stray_off = (2 + 40 * unit(rng)) * scale;
        const bool disc = trial % 7 == 0;
        const double sweep = trial % 5 == 0 ? 60 + 300 * unit(rng) : 360;
        std::vector<cv::Point2d> points;
        for (int i = 0; i < n; ++i) {
            const double angle = sweep * unit(rng) * std::numbers::pi / 180;
            double d = disc ? radius * std::sqrt(unit(rng)) : radius + width * (unit(rng) - 0.5);
            if (unit(rng) < strays) d += stray_off;
            points.emplace_back(500 + d * std::cos(angle), 80 + d * std::sin(angle));
        }
        const bool expected = plain_ring(points, scale);
        EXPECT_EQ(key_prompts::fit_ring(points, scale).has_value(), expected) << "trial " << trial;
        (expected ? fits : refused) += 1;
    }
    // Both answers were exercised.
    EXPECT_GT(fits, 50);
    EXPECT_GT(refused, 50);
}

TEST(FitRing, NoRingHoldsMorePixelsThanTheBound) {
    // The fullest rings the fit can accept: every pixel within the spread of a circle just
    // under the largest radius, about centres on, between and off the pixel grid.
    for (const double scale : {0.5, 1.0, 1.25, 1.68}) {
        const double radius = 47 * scale - 1e-9, spread = 2.2 * scale + 1;
        for (const cv::Point2d centre : {cv::Point2d(0, 0), cv::Point2d(0.5, 0.5), cv::Point2d(0.3, 0.7)}) {
            int inside = 0;
            const int reach = static_cast<int>(radius + spread) + 2;
            for (int y = -reach; y <= reach; ++y)
                for (int x = -reach; x <= reach; ++x)
                    inside += std::abs(std::hypot(x - centre.x, y - centre.y) - radius) <= spread;
            EXPECT_LE(inside, key_prompts::most_ring_pixels(scale)) << "scale " << scale;
        }
    }
    // A filled disc is over it, a timer ring well under it.
    EXPECT_GT(std::numbers::pi * 40 * 40, key_prompts::most_ring_pixels(1.0));
    EXPECT_LT(2 * std::numbers::pi * 44 * 3, key_prompts::most_ring_pixels(1.0));
}

}  // namespace
