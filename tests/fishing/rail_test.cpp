#include "fishing/rail.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <stdexcept>

namespace {

// RGB colours that fall in one class each (the bar and fish colours also count as rail).
const cv::Scalar BAR_GREEN(0, 255, 170);   // HSV 80, 255, 255
const cv::Scalar FISH_BLUE(0, 128, 255);   // HSV 105, 255, 255
const cv::Scalar MARKER(255, 200, 0);      // HSV 24, 255, 255
const cv::Scalar RAIL(40, 90, 120);        // HSV 101, 170, 120: rail only

cv::Mat strip(int w = 1144, int h = 52) { return cv::Mat(h, w, CV_8UC3, cv::Scalar(0, 0, 0)); }

void fill(cv::Mat& img, cv::Rect r, const cv::Scalar& colour) {
    cv::rectangle(img, r, colour, cv::FILLED);
}

TEST(Detect, BlackStripShowsNothing) {
    const cv::Mat img = strip();
    EXPECT_EQ(fishing::detect(img), fishing::Detection{});
    EXPECT_FALSE(fishing::track_visible(img));
}

TEST(Detect, BarSizeBoundariesAtTheReferenceStrip) {
    // Width strictly between 114.4 and 514.8, height above 10.4.
    struct Case { int width; int height; bool is_bar; };
    const Case cases[] = {
        {115, 11, true}, {114, 11, false}, {115, 10, false},
        {514, 20, true}, {515, 20, false}, {1144, 20, false},
    };
    for (const auto& c : cases) {
        cv::Mat img = strip();
        fill(img, {10, 20, c.width, c.height}, BAR_GREEN);
        const auto d = fishing::detect(img);
        ASSERT_EQ(d.bar.has_value(), c.is_bar) << c.width << " x " << c.height;
        if (c.is_bar) {
            EXPECT_EQ(d.bar->stats, (fishing::Stats{10, 20, c.width, c.height, c.width * c.height}));
            EXPECT_DOUBLE_EQ(d.bar->centroid.cx, 10 + (c.width - 1) / 2.0);
        }
    }
}

TEST(Detect, MinimumAreasAreInclusive) {
    // In a 1000 x 50 strip the minimum areas come to exactly 300 (bar), 35 (fish) and
    // 400 (marker) pixels. Each shape is drawn with one pixel more than its minimum, then
    // that pixel is taken away again, keeping its bounding box.
    cv::Mat img = strip(1000, 50);
    // Bar: an L of 290 pixels along the top and 10 more down the left side, box 290 x 11.
    fill(img, {100, 10, 290, 1}, BAR_GREEN);
    fill(img, {100, 11, 1, 10}, BAR_GREEN);
    fill(img, {101, 11, 1, 1}, BAR_GREEN);
    // Fish: 7 x 5 plus one.
    fill(img, {700, 20, 7, 5}, FISH_BLUE);
    fill(img, {703, 25, 1, 1}, FISH_BLUE);
    // Marker: 40 x 10 plus one, centred near column 500.
    fill(img, {480, 30, 40, 10}, MARKER);
    fill(img, {500, 40, 1, 1}, MARKER);

    auto d = fishing::detect(img);
    ASSERT_TRUE(d.bar && d.target);
    EXPECT_EQ(d.bar->stats.area, 301);
    EXPECT_EQ(d.target->stats.area, 36);
    EXPECT_TRUE(d.checkpoint);

    fill(img, {101, 11, 1, 1}, cv::Scalar(0, 0, 0));
    fill(img, {703, 25, 1, 1}, cv::Scalar(0, 0, 0));
    fill(img, {500, 40, 1, 1}, cv::Scalar(0, 0, 0));
    d = fishing::detect(img);
    ASSERT_TRUE(d.bar && d.target);
    EXPECT_EQ(d.bar->stats.area, 300);
    EXPECT_EQ(d.target->stats.area, 35);
    EXPECT_TRUE(d.checkpoint);

    fill(img, {389, 10, 1, 1}, cv::Scalar(0, 0, 0));  // bar end: 299 pixels, box 289 wide
    fill(img, {700, 20, 1, 1}, cv::Scalar(0, 0, 0));  // fish corner: 34
    fill(img, {480, 30, 1, 1}, cv::Scalar(0, 0, 0));  // marker corner: 399
    d = fishing::detect(img);
    EXPECT_FALSE(d.bar);
    EXPECT_FALSE(d.target);
    EXPECT_FALSE(d.checkpoint);
}

TEST(Detect, EqualAreasKeepTheEarlierLabel) {
    cv::Mat img = strip();
    fill(img, {100, 20, 120, 20}, BAR_GREEN);
    fill(img, {400, 20, 120, 20}, BAR_GREEN);
    auto d = fishing::detect(img);
    ASSERT_TRUE(d.bar);
    EXPECT_EQ(d.bar->stats.x, 100);

    fill(img, {520, 20, 1, 1}, BAR_GREEN);  // the right one one pixel larger
    d = fishing::detect(img);
    ASSERT_TRUE(d.bar);
    EXPECT_EQ(d.bar->stats.x, 400);
    EXPECT_EQ(d.bar->stats.area, 2401);

    // Fish likewise.
    img = strip();
    fill(img, {100, 20, 7, 7}, FISH_BLUE);
    fill(img, {300, 20, 7, 7}, FISH_BLUE);
    d = fishing::detect(img);
    ASSERT_TRUE(d.target);
    EXPECT_EQ(d.target->stats.x, 100);
}

TEST(Detect, FishBoundaries) {
    // Width strictly between 6.864 and 68.64, centroid row strictly between 10.4 and 41.6.
    struct Case { cv::Rect box; bool is_fish; };
    const Case cases[] = {
        {{500, 23, 7, 7}, true},    // centroid row 26
        {{500, 7, 7, 7}, false},    // centroid row 10
        {{500, 8, 7, 7}, true},     // 11
        {{500, 38, 7, 7}, true},    // 41
        {{500, 39, 7, 7}, false},   // 42
        {{500, 23, 6, 9}, false},   // too narrow
        {{500, 23, 68, 3}, true},
        {{500, 23, 69, 3}, false},  // too wide
    };
    for (const auto& c : cases) {
        cv::Mat img = strip();
        fill(img, c.box, FISH_BLUE);
        const auto d = fishing::detect(img);
        ASSERT_EQ(d.target.has_value(), c.is_fish) << c.box;
        if (c.is_fish) {
            EXPECT_DOUBLE_EQ(d.target->centroid.cy, c.box.y + (c.box.height - 1) / 2.0);
        }
        EXPECT_FALSE(d.bar);
    }
}

TEST(Detect, MarkerNeedsWidthAndTheMiddleColumns) {
    struct Case { int strip_w; cv::Rect box; bool checkpoint; };
    const Case cases[] = {
        {1144, {557, 16, 30, 20}, true},    // centroid column 571.5
        {1144, {557, 16, 28, 20}, false},   // not wider than 28.6
        {1144, {557, 16, 29, 20}, true},
        {1144, {450, 0, 240, 2}, true},     // no rule on height or row
        {1000, {385, 10, 31, 20}, false},   // centroid column exactly 400
        {1000, {386, 10, 31, 20}, true},    // 401
        {1000, {584, 10, 31, 20}, true},    // 599
        {1000, {585, 10, 31, 20}, false},   // exactly 600
    };
    for (const auto& c : cases) {
        cv::Mat img = strip(c.strip_w);
        fill(img, c.box, MARKER);
        EXPECT_EQ(fishing::detect(img).checkpoint, c.checkpoint) << c.strip_w << " " << c.box;
    }
}

TEST(TrackVisible, NeedsOneRowMoreThan48PercentRail) {
    cv::Mat img = strip();
    fill(img, {0, 30, 550, 1}, RAIL);
    EXPECT_TRUE(fishing::track_visible(img));

    img = strip();
    fill(img, {0, 30, 549, 1}, RAIL);
    EXPECT_FALSE(fishing::track_visible(img));

    // Plenty of rail, but no single row above the share.
    img = strip();
    fill(img, {0, 0, 549, 52}, RAIL);
    fill(img, {600, 0, 500, 52}, cv::Scalar(0, 0, 0));
    EXPECT_FALSE(fishing::track_visible(img));
}

TEST(Vision, ReadsACropOfALargerGrab) {
    // The loop cuts the strip out of one grab that also holds the band above it.
    cv::Mat grab(208, 1144, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::Mat strip_view = grab(cv::Rect(0, 156, 1144, 52));
    fill(strip_view, {0, 24, 1144, 4}, RAIL);
    fill(strip_view, {300, 15, 215, 22}, BAR_GREEN);
    fill(strip_view, {400, 20, 9, 9}, FISH_BLUE);
    fill(strip_view, {560, 10, 30, 20}, MARKER);
    fill(grab, {0, 0, 1144, 156}, BAR_GREEN);  // the band must not leak into the strip

    const cv::Mat copy = strip_view.clone();
    const auto d = fishing::detect(strip_view);
    EXPECT_EQ(d, fishing::detect(copy));
    ASSERT_TRUE(d.bar && d.target);
    EXPECT_EQ(d.bar->stats.y, 15);
    EXPECT_TRUE(d.checkpoint);
    EXPECT_TRUE(fishing::track_visible(strip_view));
}

TEST(Vision, RefusesEmptyAndNonRgbPictures) {
    const cv::Mat empty;
    const cv::Mat no_cols(52, 0, CV_8UC3);
    const cv::Mat grey(52, 1144, CV_8UC1, cv::Scalar(0));
    for (const cv::Mat* img : {&empty, &no_cols, &grey}) {
        EXPECT_THROW(fishing::detect(*img), std::invalid_argument);
        EXPECT_THROW(fishing::track_visible(*img), std::invalid_argument);
    }
}

TEST(DefaultRoi, ScalesTheReferenceStripWithTiesToEven) {
    struct Case { int left, top, width, height; fishing::Box want; };
    const Case cases[] = {
        {0, 0, 1920, 1080, {388, 600, 1144, 52}},
        {100, 50, 1920, 1080, {488, 650, 1144, 52}},
        {0, 0, 1280, 720, {259, 400, 763, 35}},
        {0, 0, 1200, 900, {242, 500, 715, 43}},   // x 242.5 -> 242
        {0, 0, 720, 405, {146, 225, 429, 20}},    // x 145.5 -> 146, height 19.5 -> 20
        {0, 0, 1080, 135, {218, 75, 644, 6}},     // width 643.5 -> 644, height 6.5 -> 6
        {0, 0, 1800, 1215, {364, 675, 1072, 58}}, // width 1072.5 -> 1072, height 58.5 -> 58
        {0, 0, 640, 360, {129, 200, 381, 17}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fishing::default_roi(c.left, c.top, c.width, c.height), c.want)
            << c.width << " x " << c.height;
}

}  // namespace
