#include "skill_core/tile_features.h"

#include <gtest/gtest.h>

#include "core/user_error.h"

namespace {

using skill_core::TileFeatures;
using skill_core::tile_features;

cv::Mat tile(int side, cv::Scalar colour = cv::Scalar(0, 0, 0)) {
    return cv::Mat(side, side, CV_8UC3, colour);
}

void block(cv::Mat& t, int left, int top, int w, int h, cv::Scalar colour = cv::Scalar(200, 200, 200)) {
    t(cv::Rect(left, top, w, h)).setTo(colour);
}

TEST(TileFeatures, UniformTiles) {
    const TileFeatures black = tile_features(tile(55));
    EXPECT_EQ(black, TileFeatures{});

    const TileFeatures white = tile_features(tile(55, cv::Scalar(255, 255, 255)));
    EXPECT_EQ(white.mean, 255.0);
    EXPECT_EQ(white.peak, 255.0);
    EXPECT_EQ(white.bright, 1.0);
    EXPECT_EQ(white.mid_bright, 1.0);
    EXPECT_EQ(white.mid_spread, 0.0);
    EXPECT_EQ(white.digits, 0);
    EXPECT_EQ(white.core, 0);

    EXPECT_EQ(tile_features(tile(55, cv::Scalar(90, 90, 90))).bright, 0.0);  // above 90 only
    EXPECT_EQ(tile_features(tile(55, cv::Scalar(91, 10, 10))).bright, 1.0);

    // Light grey over the whole band is one mark far too tall for a digit.
    const TileFeatures grey = tile_features(tile(55, cv::Scalar(200, 200, 200)));
    EXPECT_EQ(grey.digits, 0);
    EXPECT_EQ(grey.core, 0);
}

TEST(TileFeatures, PercentileInterpolatesAndSpreadDividesByN) {
    // A 15-pixel tile's inner box is rows and columns 2..11: fill it with 0..99 once each.
    cv::Mat t = tile(15);
    for (int i = 0; i < 100; ++i) {
        const auto v = static_cast<uchar>(i);
        t.at<cv::Vec3b>(2 + i / 10, 2 + i % 10) = cv::Vec3b(v, v, v);
    }
    const TileFeatures f = tile_features(t);
    EXPECT_DOUBLE_EQ(f.peak, 98.01);
    EXPECT_DOUBLE_EQ(f.bright, 0.09);
    EXPECT_DOUBLE_EQ(f.mean, 49.5);

    // The mid box of a 55-pixel tile is rows and columns 13..40: half 0, half 20.
    cv::Mat halves = tile(55);
    block(halves, 0, 0, 55, 27, cv::Scalar(20, 20, 20));
    const TileFeatures h = tile_features(halves);
    EXPECT_EQ(h.mid_mean, 10.0);
    EXPECT_EQ(h.mid_spread, 10.0);
}

TEST(TileFeatures, DigitMarksAreJoinedCountedAndKeptToTheBand) {
    struct Case { const char* what; int gap; int digits; int core; };
    // 12 x 7 light-grey blocks inside the band of a black 55-pixel tile (rows 15..41, cols 8..45).
    const Case cases[] = {
        {"one block", -1, 1, 84},
        {"gap 1 joins", 1, 1, 168},
        {"gap 2 joins", 2, 1, 168},
        {"gap 3 stays apart", 3, 2, 168},
    };
    for (const auto& c : cases) {
        cv::Mat t = tile(55);
        block(t, 12, 20, 7, 12);
        if (c.gap >= 0) block(t, 19 + c.gap, 20, 7, 12);
        const TileFeatures f = tile_features(t);
        EXPECT_EQ(f.digits, c.digits) << c.what;
        EXPECT_EQ(f.core, c.core) << c.what;
    }

    // Outside the band (above row 15, below 41, left of 8, right of 45) grey never counts.
    cv::Mat outside = tile(55);
    block(outside, 12, 2, 7, 12);
    block(outside, 12, 42, 7, 12);
    block(outside, 0, 20, 7, 12);
    block(outside, 46, 20, 7, 12);
    EXPECT_EQ(tile_features(outside).digits, 0);

    // A mark too tall for a digit (26 > 0.45 * 55) is dropped with its pixels.
    cv::Mat tall = tile(55);
    block(tall, 12, 15, 7, 26);
    block(tall, 30, 20, 7, 12);
    const TileFeatures f = tile_features(tall);
    EXPECT_EQ(f.digits, 1);
    EXPECT_EQ(f.core, 84);
}

TEST(TileFeatures, DigitMaskBoundsAreExact) {
    struct Case { cv::Scalar colour; bool digit; };
    const Case cases[] = {
        {cv::Scalar(200, 195, 190), true},   // spread 10
        {cv::Scalar(200, 195, 189), false},  // spread 11
        {cv::Scalar(170, 175, 180), true},
        {cv::Scalar(169, 175, 175), false},
        {cv::Scalar(225, 220, 220), true},
        {cv::Scalar(226, 220, 220), false},
    };
    for (const auto& c : cases) {
        cv::Mat t = tile(55);
        block(t, 12, 20, 7, 12, c.colour);
        EXPECT_EQ(tile_features(t).digits, c.digit ? 1 : 0) << c.colour;
    }
}

TEST(TileFeatures, SmallTilesHaveNoDigits) {
    for (int side : {5, 9, 13}) {
        cv::Mat t = tile(side, cv::Scalar(200, 200, 200));
        block(t, 0, 0, side, 1, cv::Scalar(0, 0, 0));
        EXPECT_EQ(tile_features(t).digits, 0) << side;
    }
}

TEST(TileFeatures, RefusesEmptyAndOtherPixelTypes) {
    EXPECT_THROW(tile_features(cv::Mat()), core::UserError);
    EXPECT_THROW(tile_features(cv::Mat(10, 10, CV_8UC1, cv::Scalar(0))), core::UserError);
    EXPECT_THROW(tile_features(cv::Mat(10, 10, CV_16UC3, cv::Scalar(0))), core::UserError);
}

}  // namespace
