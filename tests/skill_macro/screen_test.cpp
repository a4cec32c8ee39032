// A skill bar drawn in a window on the real screen, read back through the real platform layer,
// and the preview picture written as skill-preview.png under the build folder for a person to
// look at.
#include <filesystem>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/platform.h"
#include "skill_bar.h"
#include "skill_macro/capture.h"
#include "skill_macro/preview.h"
#include "tk/photo.h"
#include "tk/testing.h"
#include "tk/widget.h"

namespace {

using skill_bar::Tile;
using skill_core::Group;
using skill_core::TileState;
using namespace skill_macro;

constexpr int W = 1280, H = 720;

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        in = tk::testing::shared_interp();
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        os = platform::make_platform();
        // The game: row "a" at (300, 600) and row "b" at (700, 600) of a 1280 x 720 picture.
        cv::Mat game(H, W, CV_8UC3, cv::Scalar(24, 30, 36));
        skill_bar::row({Tile::Ready, Tile::Cooldown, Tile::Empty, Tile::Zero, Tile::Unclear, Tile::Empty}, 363)
            .copyTo(game(cv::Rect(300, 600, 363, 55)));
        skill_bar::row({Tile::Empty, Tile::Ready, Tile::Cooldown, Tile::Empty, Tile::Unclear}, 300)
            .copyTo(game(cv::Rect(700, 600, 300, 55)));
        picture.emplace(*in, game);
        top = tk::Widget::root(*in).make("toplevel", in->unique_name("game"), {"-borderwidth", 0});
        in->call({"wm", "geometry", top.path(), "1280x720+0+0"});
        top.make("label", "picture", {"-image", picture->name(), "-borderwidth", 0, "-padx", 0, "-pady", 0})
            .place({"-x", 0, "-y", 0});
        ASSERT_TRUE(in->run_until([&] { return top.winfo("viewable").to_bool(); }, 10));
        in->update();
        game_id = os->toplevel_of(static_cast<std::uint64_t>(top.winfo("id").to_wide()));
        in->call({"focus", "-force", top.path()});
        ASSERT_TRUE(in->run_until([&] { return os->foreground_window() == game_id; }, 10));
    }
    void TearDown() override {
        if (top && top.exists()) top.destroy();
        if (in) in->update();
    }
    // Moves the game and waits until the screen shows it there.
    void move_to(int x, int y) {
        in->call({"wm", "geometry", top.path(), "1280x720+" + std::to_string(x) + "+" + std::to_string(y)});
        ASSERT_TRUE(in->run_until([&] { return top.winfo_int("rootx") == x && top.winfo_int("rooty") == y; }, 10));
        in->call({"focus", "-force", top.path()});
        ASSERT_TRUE(in->run_until([&] { return os->foreground_window() == game_id; }, 10));
    }

    tk::Interp* in = nullptr;
    std::unique_ptr<platform::Platform> os;
    std::optional<tk::Photo> picture;
    tk::Widget top;
    platform::WindowId game_id = platform::NO_WINDOW;
    const RowArea areas[2] = {{Group::A, {300.0 / W, 600.0 / H, 363.0 / W, 55.0 / H}},
                              {Group::B, {700.0 / W, 600.0 / H, 300.0 / W, 55.0 / H}}};
};

TEST_F(ScreenTest, ADrawnSkillBarReadsBackWithItsStates) {
    Captured got;
    // The picture reaches the screen a moment after the window maps.
    ASSERT_TRUE(in->run_until(
        [&] {
            got = capture(*os, game_id, true, areas, true);
            return got[0].readings[0].second.state == TileState::Ready;
        },
        10));
    const TileState want_a[] = {TileState::Ready, TileState::Cooldown, TileState::Empty,
                                TileState::Ready, TileState::Unknown, TileState::Empty};
    const TileState want_b[] = {TileState::Empty, TileState::Ready, TileState::Cooldown, TileState::Empty,
                                TileState::Unknown};
    ASSERT_EQ(got.size(), 2u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[0].readings[i].second.state, want_a[i]) << "a " << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got[1].readings[i].second.state, want_b[i]) << "b " << i;
    EXPECT_TRUE(got[0].readings[3].second.features.zero);
    EXPECT_EQ(reading_summary(got), "Q: พร้อม | R: คูลดาวน์ | C: พร้อม | V: ไม่ชัด | 2: พร้อม | 3: คูลดาวน์ | 5: ไม่ชัด");

    const cv::Mat shown = shown_picture(render(got));
    EXPECT_EQ(shown.size(), cv::Size(472, 148));
    const std::filesystem::path out = std::filesystem::path(PELQ_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(out);
    cv::Mat bgr;
    cv::cvtColor(shown, bgr, cv::COLOR_RGB2BGR);
    ASSERT_TRUE(cv::imwrite((out / "skill-preview.png").string(), bgr));
}

// With the game hanging over the screen's lower right corner, row "b" runs past the edge: its
// picture keeps the box's full size, black beyond the screen.
TEST_F(ScreenTest, ARowPastTheScreensEdgeKeepsItsFullSize) {
    const int sw = top.winfo_int("screenwidth"), sh = top.winfo_int("screenheight");
    // Row "b" then starts 120 columns before the right edge, all of it above the bottom.
    move_to(sw - 820, sh - 700);
    const RowArea b[] = {areas[1]};
    Captured got;
    ASSERT_TRUE(in->run_until(
        [&] {
            got = capture(*os, game_id, true, b, true);
            return got[0].readings[1].second.state == TileState::Ready;
        },
        10));
    const cv::Mat& pic = got[0].picture;
    ASSERT_EQ(pic.size(), cv::Size(300, 55));
    EXPECT_EQ(cv::countNonZero(pic(cv::Rect(120, 0, 180, 55)).reshape(1)), 0);
    EXPECT_EQ(got[0].readings[2].second.state, TileState::Empty);  // the cooldown tile lies off the screen
}

}  // namespace
