#include "app_theme/tick_box.h"

#include <gtest/gtest.h>

namespace {

using app_theme::rgba;

cv::Vec3b rgb_of(const cv::Vec4b& p) { return {p[0], p[1], p[2]}; }

TEST(TickBox, PicturesAreBoxPlusTransparentGap) {
    for (const auto& p : app_theme::PALETTES) {
        for (const cv::Mat& m : app_theme::tick_box_pictures(p.colours)) {
            ASSERT_EQ(m.type(), CV_8UC4);
            EXPECT_EQ(m.cols, 22);
            EXPECT_EQ(m.rows, 16);
            for (int y = 0; y < m.rows; ++y)
                for (int x = 16; x < 22; ++x) EXPECT_EQ(m.at<cv::Vec4b>(y, x)[3], 0) << x << "," << y;
            // Rounded corners stay see-through; the middle of the box is opaque.
            EXPECT_EQ(m.at<cv::Vec4b>(0, 0)[3], 0);
            EXPECT_EQ(m.at<cv::Vec4b>(15, 15)[3], 0);
            EXPECT_EQ(m.at<cv::Vec4b>(8, 8)[3], 255);
        }
    }
}

TEST(TickBox, EachStateShowsItsColours) {
    const auto& c = app_theme::PALETTES[0].colours;
    const auto pics = app_theme::tick_box_pictures(c);
    // Off pictures are flat inside; the middle pixel is the fill.
    EXPECT_EQ(rgb_of(pics[app_theme::OFF].at<cv::Vec4b>(6, 8)), rgb_of(rgba(c.paper)));
    EXPECT_EQ(rgb_of(pics[app_theme::OFF_HOVER].at<cv::Vec4b>(6, 8)), rgb_of(rgba(c.paper2)));
    // The check mark passes through (0.43, 0.68) of the box: row 10.9, column 6.9 at 16 px.
    EXPECT_EQ(rgb_of(pics[app_theme::ON].at<cv::Vec4b>(10, 6)), rgb_of(rgba(c.on_violet)));
    EXPECT_EQ(rgb_of(pics[app_theme::ON_DIS].at<cv::Vec4b>(10, 6)), rgb_of(rgba(c.paper)));
    // Off the mark the on box is violet.
    EXPECT_EQ(rgb_of(pics[app_theme::ON].at<cv::Vec4b>(3, 4)), rgb_of(rgba(c.violet)));
    EXPECT_EQ(rgb_of(pics[app_theme::ON_HOVER].at<cv::Vec4b>(3, 4)), rgb_of(rgba(c.violet_hover)));
}

TEST(TickBox, SoftEdgesKeepTheirColourInsteadOfDarkening) {
    // A box whose fill and outline are one colour: every partly covered edge pixel must still
    // be near that colour, only less opaque. Scaling without premultiplied alpha would pull
    // them halfway to black; the filter's own ringing stays far below that.
    const cv::Mat m = app_theme::draw_box("#6537d6", "#6537d6", std::nullopt);
    int soft = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const cv::Vec4b p = m.at<cv::Vec4b>(y, x);
            if (p[3] < 64) continue;  // faint pixels round too coarsely to compare
            if (p[3] < 255) ++soft;
            EXPECT_NEAR(p[0], 0x65, 24) << x << "," << y;
            EXPECT_NEAR(p[1], 0x37, 24) << x << "," << y;
            EXPECT_NEAR(p[2], 0xd6, 24) << x << "," << y;
        }
    EXPECT_GT(soft, 0) << "edges should be smoothed";
}

TEST(TickBox, ColourTextMustBeHashAndSixHexDigits) {
    EXPECT_EQ(rgba("#a0B1c2"), cv::Vec4b(0xa0, 0xb1, 0xc2, 255));
    for (const char* bad : {"", "a0b1c2", "#a0b1c", "#a0b1c2d", "#g0b1c2", "white"})
        EXPECT_THROW(rgba(bad), std::invalid_argument) << bad;
}

}  // namespace
