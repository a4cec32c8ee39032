/*
 * Draws green rectangles on a dark 1920 x 1080 picture and checks which one locate_bar reports.
 * The cases cover the size limits, how much of its box a region must fill, the choice between
 * several candidates, and an empty picture. Each drawing starts from a fresh background, so no
 * case sees the pixels of another.
 */
#include "fishing/bar_search.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <stdexcept>

namespace {

const cv::Scalar BAR_GREEN(0, 255, 170);

// A 1920 x 1080 window expects a 215 x 46 bar.
constexpr double EXPECT_W = 1920.0 * 215 / 1920;
constexpr double EXPECT_H = 1080.0 * 46 / 1080;

cv::Mat window() { return cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(20, 20, 20)); }

TEST(LocateBar, FindsABarOfTheExpectedSize) {
    cv::Mat img = window();
    cv::rectangle(img, cv::Rect(700, 900, 215, 46), BAR_GREEN, cv::FILLED);
    EXPECT_EQ(fishing::locate_bar(img, EXPECT_W, EXPECT_H), (fishing::Box{700, 900, 215, 46}));
}

// The limits are 0.55 and 1.8 times the expected width, 0.45 and 1.8 times the expected height.
// Width 387 lies exactly on 215 * 1.8 and is refused, which shows the comparison is strict.
TEST(LocateBar, BoxSizeBoundsAreStrict) {
    // Widths strictly between 118.25 and 387, heights strictly between 20.7 and 82.8.
    struct Case { int width; int height; bool found; };
    const Case cases[] = {
        {119, 46, true}, {118, 46, false}, {386, 46, true}, {387, 46, false},
        {215, 21, true}, {215, 20, false}, {215, 82, true}, {215, 83, false},
        {1920, 46, false},  // a full-width band
    };
    for (const auto& c : cases) {
        cv::Mat img = window();
        cv::rectangle(img, cv::Rect(0, 500, c.width, c.height), BAR_GREEN, cv::FILLED);
        const auto got = fishing::locate_bar(img, EXPECT_W, EXPECT_H);
        EXPECT_EQ(got.has_value(), c.found) << c.width << " x " << c.height;
    }
}

TEST(LocateBar, RegionMustFillAThirdOfItsBox) {
    // An outline 215 x 46: 3 pixels thick holds 1,530 pixels (< 3,461.5), 8 pixels 3,920.
    for (const auto& [thickness, found] : {std::pair{3, false}, std::pair{8, true}}) {
        cv::Mat img = window();
        cv::rectangle(img, cv::Rect(700, 900, 215, 46), BAR_GREEN, cv::FILLED);
        // Painting the inside in the background colour leaves a frame whose bounding box is still
        // 215 x 46, so the size test passes and the fill alone decides. The limit 3,461.5 is 0.35
        // of the 9,890 pixels in the box.
        cv::rectangle(img, cv::Rect(700 + thickness, 900 + thickness, 215 - 2 * thickness,
                                    46 - 2 * thickness),
                      cv::Scalar(20, 20, 20), cv::FILLED);
        EXPECT_EQ(fishing::locate_bar(img, EXPECT_W, EXPECT_H).has_value(), found) << thickness;
    }
}

TEST(LocateBar, EqualAreasKeepTheEarlierLabel) {
    cv::Mat img = window();
    cv::rectangle(img, cv::Rect(100, 600, 215, 46), BAR_GREEN, cv::FILLED);
    cv::rectangle(img, cv::Rect(900, 600, 215, 46), BAR_GREEN, cv::FILLED);
    EXPECT_EQ(fishing::locate_bar(img, EXPECT_W, EXPECT_H)->x, 100);

    // One pixel touching the right edge of the second bar (900 + 215 = 1115) makes it 9,891 pixels
    // against 9,890, so the larger area now beats the earlier label and the box grows to 216 wide.
    cv::rectangle(img, cv::Rect(1115, 600, 1, 1), BAR_GREEN, cv::FILLED);
    EXPECT_EQ(fishing::locate_bar(img, EXPECT_W, EXPECT_H), (fishing::Box{900, 600, 216, 46}));
}

TEST(LocateBar, RefusesAnEmptyPicture) {
    EXPECT_THROW(fishing::locate_bar(cv::Mat(), EXPECT_W, EXPECT_H), std::invalid_argument);
}

}  // namespace
