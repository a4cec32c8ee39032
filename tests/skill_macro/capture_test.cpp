#include "skill_macro/capture.h"

#include <gtest/gtest.h>

#include "core/user_error.h"
#include "game_window/game_window.h"
#include "platform/fake/fake_platform.h"
#include "skill_bar.h"

namespace {

using platform::Box;
using platform::Rect;
using platform::fake::FakePlatform;
using skill_core::Group;
using skill_core::TileState;
using namespace skill_macro;

constexpr platform::WindowId GAME = 7;

std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(PixelBoxes, RoundsEachValueOnItsOwnInsideTheClientArea) {
    const RowArea areas[] = {{Group::A, {0.4, 0.9, 0.15, 0.045}}, {Group::B, {0.42, 0.85, 0.125, 0.037}}};
    const auto boxes = pixel_boxes({100, 50, 1920, 1080}, areas);
    // Height 48.6 rounds to 49; the right edge is left + the rounded width.
    EXPECT_EQ(boxes, (std::vector<RowBox>{{Group::A, {868, 1022, 1156, 1071}}, {Group::B, {906, 968, 1146, 1008}}}));
    EXPECT_EQ(union_box(boxes), (Box{868, 968, 1156, 1071}));
    // 122.5 goes to 122 and the width 200.1 to 200: the box ends at 322, not at round(322.6).
    const RowArea tie[] = {{Group::B, {0.1225, 0.1, 0.2001, 0.04}}};
    EXPECT_EQ(pixel_boxes({0, 0, 1000, 1000}, tie), (std::vector<RowBox>{{Group::B, {122, 100, 322, 140}}}));
}

// A 1000 x 1000 client area turns thousandths into whole pixels.
TEST(PixelBoxes, RefusesARowWhoseSizeNoLongerFits) {
    struct Case {
        Group group;
        int width, height;
        bool ok;
    };
    const Case cases[] = {
        {Group::A, 180, 29, false}, {Group::A, 180, 30, true},   {Group::A, 700, 120, true},
        {Group::A, 700, 121, false}, {Group::A, 135, 30, true},  {Group::A, 234, 30, true},
        {Group::A, 134, 30, false}, {Group::A, 235, 30, false},  {Group::B, 150, 40, true},
        {Group::B, 260, 40, true},  {Group::B, 149, 40, false},  {Group::B, 261, 40, false},
    };
    for (const Case& c : cases) {
        const RowArea area[] = {{c.group, {0.1, 0.1, c.width / 1000.0, c.height / 1000.0}}};
        const std::string err = error_of([&] { pixel_boxes({0, 0, 1000, 1000}, area); });
        EXPECT_EQ(err, c.ok ? "" : BAR_SIZE_CHANGED) << c.width << "x" << c.height;
    }
    // One bad row fails the whole call, also after a good one.
    const RowArea both[] = {{Group::B, {0.1, 0.1, 0.2, 0.04}}, {Group::A, {0.1, 0.5, 0.2, 0.01}}};
    EXPECT_EQ(error_of([&] { pixel_boxes({0, 0, 1000, 1000}, both); }), BAR_SIZE_CHANGED);
}

// A desktop whose every pixel tells where it is: red = x / 8, green = y / 8, blue = x % 8 * 32 + y % 8.
cv::Mat coded_desktop(int w, int h) {
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec3b>(y, x) = {static_cast<uchar>(x / 8), static_cast<uchar>(y / 8),
                                     static_cast<uchar>(x % 8 * 32 + y % 8)};
    return m;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        os.add_window(GAME, 4242, {100, 50, 1920, 1080});
        os.set_foreground(GAME);
    }
    FakePlatform os;
};

// One grab of the union; each row is its own part of it, in the order asked for.
TEST_F(CaptureTest, OneGrabCutIntoTheRowsInTheOrderAsked) {
    const cv::Mat desk = coded_desktop(2100, 1200);
    os.set_desktop(desk);
    const RowArea areas[] = {{Group::B, {0.42, 0.85, 0.125, 0.037}}, {Group::A, {0.4, 0.9, 0.15, 0.045}}};
    const Captured got = capture(os, GAME, true, areas, true);
    EXPECT_EQ(os.grabs(), (std::vector<Box>{{868, 968, 1156, 1071}}));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].group, Group::B);
    EXPECT_EQ(got[1].group, Group::A);
    const cv::Rect where[] = {{906, 968, 240, 40}, {868, 1022, 288, 49}};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(got[i].picture.size(), where[i].size()) << i;
        EXPECT_EQ(cv::norm(got[i].picture, desk(where[i]), cv::NORM_INF), 0) << i;
        EXPECT_EQ(got[i].readings.size(), skill_core::group_slots(got[i].group).size());
    }
}

TEST_F(CaptureTest, ReadsTheTilesOfADrawnRow) {
    using skill_bar::Tile;
    cv::Mat desk(1200, 2100, CV_8UC3, cv::Scalar(0, 0, 0));
    // Row "b" at (300, 600) in the client area, 300 x 55.
    skill_bar::row({Tile::Ready, Tile::Cooldown, Tile::Empty, Tile::Zero, Tile::Unclear}, 300)
        .copyTo(desk(cv::Rect(400, 650, 300, 55)));
    os.set_desktop(desk);
    const RowArea area[] = {{Group::B, {300.0 / 1920, 600.0 / 1080, 300.0 / 1920, 55.0 / 1080}}};
    const TileState want[] = {TileState::Ready, TileState::Cooldown, TileState::Empty, TileState::Ready,
                              TileState::Unknown};
    for (bool zero_ready : {true, false}) {
        const Captured got = capture(os, GAME, true, area, zero_ready);
        ASSERT_EQ(got.size(), 1u);
        // With one row the union is its box and its picture the whole grab.
        EXPECT_EQ(os.grabs().back(), (Box{400, 650, 700, 705}));
        for (int i = 0; i < 5; ++i) {
            const TileState w = (i == 3 && !zero_ready) ? TileState::Cooldown : want[i];
            EXPECT_EQ(got[0].readings[i].second.state, w) << i << " zero_ready " << zero_ready;
        }
        EXPECT_TRUE(got[0].readings[3].second.features.zero);
    }
}

// The game hangs over the desktop's lower right corner: the row's box runs past both edges,
// and its picture still has the box's full size, black where there is no screen.
TEST_F(CaptureTest, ABoxPastTheDesktopsEdgeKeepsItsFullSize) {
    os.window(GAME).client = {1500, 900, 640, 360};
    os.set_desktop(cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(90, 90, 90)));
    const RowArea area[] = {{Group::A, {0.5, 0.45, 0.4, 0.1}}};
    // 256 x 36 from (1820, 1062): 100 columns and 18 rows of it are on the screen.
    const Captured got = capture(os, GAME, true, area, true);
    ASSERT_EQ(got.size(), 1u);
    const cv::Mat& pic = got[0].picture;
    ASSERT_EQ(pic.size(), cv::Size(256, 36));
    EXPECT_EQ(cv::mean(pic(cv::Rect(0, 0, 100, 18)))[0], 90.0);
    EXPECT_EQ(cv::countNonZero(pic(cv::Rect(100, 0, 156, 36)).reshape(1)), 0);
    EXPECT_EQ(cv::countNonZero(pic(cv::Rect(0, 18, 256, 18)).reshape(1)), 0);
    EXPECT_EQ(got[0].readings.size(), 6u);
}

TEST_F(CaptureTest, TheGameLeavingTheFrontDuringTheGrabIsAway) {
    os.add_window(9, 777, {0, 0, 800, 600});
    os.set_grabber([&](const Box& b) {
        os.set_foreground(9);
        return cv::Mat(b.height(), b.width(), CV_8UC3, cv::Scalar(0, 0, 0));
    });
    const RowArea area[] = {{Group::B, {0.1, 0.1, 0.125, 0.037}}};
    EXPECT_THROW(capture(os, GAME, true, area, true), Away);
}

TEST_F(CaptureTest, WindowAndSizeErrorsComeBeforeAnyGrab) {
    const RowArea area[] = {{Group::B, {0.1, 0.1, 0.125, 0.037}}};
    EXPECT_EQ(error_of([&] { capture(os, platform::NO_WINDOW, true, area, true); }), game_window::NOT_FOUND);
    os.window(GAME).client = {0, 0, 639, 400};
    EXPECT_EQ(error_of([&] { capture(os, GAME, true, area, true); }), game_window::TOO_SMALL);
    // A window twice as large makes the stored row too tall.
    os.window(GAME).client = {0, 0, 3840, 2160};
    const RowArea tall[] = {{Group::B, {0.1, 0.1, 0.15, 0.06}}};
    EXPECT_EQ(error_of([&] { capture(os, GAME, true, tall, true); }), BAR_SIZE_CHANGED);
    EXPECT_TRUE(os.grabs().empty());
}

}  // namespace
