#include "skill_core/zero_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using skill_core::looks_like_zero;
using skill_core::zero_cooldown;
using skill_core::zero_parts;

struct Box {
    int left, top, w, h;
};

void fill(cv::Mat& m, Box b, int value = 1) {
    m(cv::Rect(b.left, b.top, b.w, b.h)).setTo(value);
}

// A rectangular "0": an outline `stroke` pixels thick around one hole.
void ring(cv::Mat& m, Box b, int stroke) {
    fill(m, b);
    fill(m, {b.left + stroke, b.top + stroke, b.w - 2 * stroke, b.h - 2 * stroke}, 0);
}

// Two rings with a dot between them, the way a stuck "0.0" is drawn.
struct Digits {
    int side;
    Box first, dot, second;
    int stroke = 2;
    int stroke2 = 2;
};

cv::Mat draw(const Digits& d) {
    cv::Mat m(50, 70, CV_8U, cv::Scalar(0));
    ring(m, d.first, d.stroke);
    fill(m, d.dot);
    ring(m, d.second, d.stroke2);
    return m;
}

// Rings 12 x 8 on rows 10..21, a 3 x 3 dot sitting on their bottom row.
const Digits BASE{40, {5, 10, 8, 12}, {15, 19, 3, 3}, {20, 10, 8, 12}};

cv::Mat glyph_from(const std::vector<std::string>& rows) {
    cv::Mat g(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()), CV_8U, cv::Scalar(0));
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.cols; ++c) g.at<uchar>(r, c) = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == '#';
    }
    return g;
}

TEST(ZeroParts, EachBoundPassesAtEqualityAndFailsJustBeyond) {
    struct Case { const char* what; Digits d; bool zero; };
    auto with = [](auto change) { Digits d = BASE; change(d); return d; };
    const Case cases[] = {
        {"plain 0.0", BASE, true},
        // smallest ring height: max(6, 0.12 * side)
        {"rings 6 tall, side 50", {50, {5, 10, 5, 6}, {11, 14, 2, 2}, {15, 10, 5, 6}, 1, 1}, true},
        {"rings 6 tall, side 51", {51, {5, 10, 5, 6}, {11, 14, 2, 2}, {15, 10, 5, 6}, 1, 1}, false},
        {"rings 6 tall, side 14", {14, {5, 10, 5, 6}, {11, 14, 2, 2}, {15, 10, 5, 6}, 1, 1}, true},
        {"rings 6 tall, side 13", {13, {5, 10, 5, 6}, {11, 14, 2, 2}, {15, 10, 5, 6}, 1, 1}, false},
        // tallest ring: 0.45 * side
        {"rings 18 tall, side 40", {40, {5, 10, 8, 18}, {15, 25, 3, 3}, {20, 10, 8, 18}}, true},
        {"rings 18 tall, side 39", {39, {5, 10, 8, 18}, {15, 25, 3, 3}, {20, 10, 8, 18}}, false},
        {"heights 2 apart", with([](Digits& d) { d.second.h = 14; }), true},
        {"heights 3 apart", with([](Digits& d) { d.second.h = 15; }), false},
        {"widths 2 apart", with([](Digits& d) { d.second.w = 10; }), true},
        {"widths 3 apart", with([](Digits& d) { d.second.w = 11; }), false},
        {"tops 2 apart", with([](Digits& d) { d.second.top = 12; }), true},
        {"tops 3 apart", with([](Digits& d) { d.second.top = 13; }), false},
        // dot height: 0.4 * tall (tall 10 -> 4)
        {"dot 4 tall, rings 10", {40, {5, 10, 8, 10}, {15, 16, 3, 4}, {20, 10, 8, 10}}, true},
        {"dot 5 tall, rings 10", {40, {5, 10, 8, 10}, {15, 15, 3, 5}, {20, 10, 8, 10}}, false},
        // dot width: 0.45 * tall (tall 20 -> 9)
        {"dot 9 wide, rings 20", {45, {2, 5, 8, 20}, {12, 22, 9, 3}, {23, 5, 8, 20}}, true},
        {"dot 10 wide, rings 20", {45, {2, 5, 8, 20}, {12, 22, 10, 3}, {24, 5, 8, 20}}, false},
        // dot bottom at three quarters down the left ring (row 19 for rings at 10, 12 tall)
        {"dot bottom at 3/4", with([](Digits& d) { d.dot.top = 16; }), true},
        {"dot bottom above 3/4", with([](Digits& d) { d.dot.top = 15; }), false},
        {"dot below the rings", with([](Digits& d) { d.dot.top = 23; }), true},
        // dot centre between the rings: up to one pixel inside the left ring's box, not the right's
        {"centre + 1 at left ring's end", with([](Digits& d) { d.dot = {11, 23, 2, 2}; }), true},
        {"centre + 1 inside left ring", with([](Digits& d) { d.dot = {10, 23, 2, 2}; }), false},
        {"centre at right ring's start", with([](Digits& d) { d.dot = {19, 23, 2, 2}; }), true},
        {"centre half a pixel into right ring", with([](Digits& d) { d.dot = {19, 23, 3, 2}; }), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zero_parts(draw(c.d), c.d.side), c.zero) << c.what;
    }
}

TEST(ZeroParts, OtherNumbersAreRefused) {
    cv::Mat two_rings(50, 70, CV_8U, cv::Scalar(0));  // "00"
    ring(two_rings, BASE.first, 2);
    ring(two_rings, BASE.second, 2);
    EXPECT_FALSE(zero_parts(two_rings, 40));

    cv::Mat zero_dot_zero_zero = draw(BASE);  // "0.00"
    ring(zero_dot_zero_zero, {31, 10, 8, 12}, 2);
    EXPECT_FALSE(zero_parts(zero_dot_zero_zero, 40));

    cv::Mat eight = draw(BASE);  // "0.8": the right ring has a bar across its hole
    fill(eight, {22, 15, 4, 2});
    EXPECT_FALSE(zero_parts(eight, 40));

    cv::Mat one = draw(BASE);  // "1.0"
    fill(one, BASE.first, 0);
    fill(one, {8, 10, 2, 12});
    EXPECT_FALSE(zero_parts(one, 40));
}

TEST(ZeroParts, SinglePixelSpecksAreIgnoredButTwoPixelsAreAPart) {
    cv::Mat m = draw(BASE);
    m.at<uchar>(2, 2) = 1;
    m.at<uchar>(40, 60) = 1;
    m.at<uchar>(16, 16) = 1;  // between the rings, above the dot
    EXPECT_TRUE(zero_parts(m, 40));
    m.at<uchar>(40, 61) = 1;
    EXPECT_FALSE(zero_parts(m, 40));
}

TEST(LooksLikeZero, RingsPassOtherShapesFail) {
    struct Case { const char* what; std::vector<std::string> rows; bool zero; };
    const Case cases[] = {
        {"ring", {"#####", "#...#", "#...#", "#...#", "#...#", "#####"}, true},
        {"closed only at the corners",
         {".###.", "#...#", "#...#", "#...#", "#...#", ".###."}, true},
        {"mirror matches one row down (cyclic shift)",
         {"#####", "#...#", "#...#", "#...#", "#...#", "#####", "....."}, true},
        {"mirror matches one column across",
         {"#####.", "#...#.", "#...#.", "#...#.", "#...#.", "#####."}, true},
        {"two holes (8)", {"#####", "#...#", "#...#", "#####", "#...#", "#...#", "#####"}, false},
        {"no hole", {"#####", "#####", "#####", "#####", "#####"}, false},
        {"open ring", {"#####", "#...#", "#....", "#...#", "#####"}, false},
        {"hole low (6)", {"##...", "#....", "#....", "#####", "#...#", "#...#", "#####"}, false},
        {"hole high (9)", {"#####", "#...#", "#...#", "#####", "....#", "....#", "....#"}, false},
        {"4 rows", {"#####", "#...#", "#...#", "#####"}, false},
        {"2 columns", {"##", "##", "##", "##", "##"}, false},
        // hole spans exactly half the height (pass) or less (fail)
        {"hole half the height",
         {"#####", "#####", "#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####", "#####"}, true},
        {"hole under half the height",
         {"#####", "#####", "#####", "#...#", "#...#", "#...#", "#...#", "#####", "#####", "#####"}, false},
        // thick on the left only: top-bottom symmetric, left-right not
        {"lopsided", {"##########", "####.....#", "####.....#", "####.....#", "####.....#", "##########"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(looks_like_zero(glyph_from(c.rows)), c.zero) << c.what;
}

TEST(ZeroCooldown, SoftViewFirstTightViewAsFallback) {
    const cv::Mat tight = draw(BASE);

    // Soft edges bridge the dot to the left ring; the tight mask still shows three parts.
    cv::Mat bridged = tight.clone();
    fill(bridged, {13, 20, 2, 1});
    EXPECT_FALSE(zero_parts(bridged, 40));
    EXPECT_TRUE(zero_cooldown(tight, bridged, 40));

    // A tight ring broken at the top, closed by its soft edge.
    cv::Mat broken = tight.clone();
    fill(broken, {8, 10, 1, 2}, 0);
    EXPECT_FALSE(zero_parts(broken, 40));
    EXPECT_TRUE(zero_cooldown(broken, tight, 40));

    // Soft pixels far from any tight pixel never join the soft view.
    cv::Mat far = tight.clone();
    fill(far, {50, 35, 3, 3});
    EXPECT_TRUE(zero_cooldown(tight, far, 40));

    // Both views fail.
    EXPECT_FALSE(zero_cooldown(broken, bridged, 40));
    EXPECT_FALSE(zero_cooldown(tight, tight, 13));
}

}  // namespace
