// The debug frames on a real X server: every area framed just outside where it lies on the
// screen, in its colour, with its label, the overlap marks and the legend, while a grab of any
// area still reads exactly the game; clicks reach the game.
#include <filesystem>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/clock.h"
#include "platform/x_fixture.h"
#include "region_debug/region_debug.h"
#include "tk/testing.h"

namespace {

using pelq_test::pixel;

cv::Vec3b rgb(const std::string& hex) {
    const auto v = std::stoul(hex.substr(1), nullptr, 16);
    return {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

// Pixels within a small distance of a colour: text edges are blended.
int near(const cv::Mat& shot, cv::Vec3b c, int tolerance = 40) {
    int n = 0;
    for (int y = 0; y < shot.rows; ++y)
        for (int x = 0; x < shot.cols; ++x) {
            const cv::Vec3b p = shot.at<cv::Vec3b>(y, x);
            n += std::abs(p[0] - c[0]) + std::abs(p[1] - c[1]) + std::abs(p[2] - c[2]) <= tolerance;
        }
    return n;
}

// The fishing tab's view with its rail at `rail` of the client, grabbed with the prompt band of
// three strip heights above it, as the run grabs.
status_overlay::FishingTab fishing_view(const tk::Widget& frame, platform::Rect rail) {
    auto placed = [rail](const platform::Rect& c) {
        return platform::Rect{c.left + rail.left, c.top + rail.top, rail.width, rail.height};
    };
    return {.frame = frame,
            .state = {},
            .rail = placed,
            .grabbed = [placed](const platform::Rect& c) {
                const platform::Rect r = placed(c);
                return platform::Rect{r.left, r.top - 3 * r.height, r.width, 4 * r.height};
            }};
}

class FramesOnScreen : public pelq_test::XFixture {
protected:
    void SetUp() override {
        XFixture::SetUp();
        if (IsSkipped()) return;
        in = tk::testing::shared_interp();
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        in->set_error_handler([this](const tk::Failure& f) { failures.push_back(f.type + ": " + f.message); });
        main = tk::Widget::root(*in).make("toplevel", "");
        in->call({"wm", "withdraw", main.path()});
    }
    void TearDown() override {
        if (in) {
            if (main.exists()) main.destroy();
            in->update();
            in->set_error_handler(nullptr);
        }
        XFixture::TearDown();
    }

    tk::Interp* in = nullptr;
    tk::Widget main;
    core::FakeClock clock;
    std::vector<std::string> failures;
};

TEST_F(FramesOnScreen, EveryAreaIsFramedJustOutsideWithLabelsMarksAndLegendAndGrabsStillReadTheGame) {
    const cv::Vec3b back(30, 30, 30);
    Window game = make_window(200, 150, 1280, 720, pixel(back[0], back[1], back[2]));
    focus(game);

    const core::AreaMap food = {{"food", {0.6, 0.1, 0.1, 0.05}}, {"water", {0.75, 0.1, 0.1, 0.05}}};
    const core::AreaMap bars = {{"a", {0.3, 0.85, 0.3, 0.06}}, {"b", {0.62, 0.85, 0.25, 0.06}}};
    const core::AreaMap ctrl = {{"Q", {0.62, 0.11, 0.05, 0.05}}};  // over the food box
    region_debug::RegionDebug debug(
        {main, *platform, clock, true},
        fishing_view(main.make("ttk::frame", "fish"), {100, 500, 600, 30}),
        {main.make("ttk::frame", "food"), {}, [&] { return food; }},
        {main.make("ttk::frame", "skill"), {}, [&] { return bars; }, [&] { return ctrl; }});
    for (const char* key : {"fishing", "food", "skill"}) {
        debug.vars().at(key).set(true);
        debug.toggled(key);
    }
    clock.advance(region_debug::RegionDebug::ARM_SECONDS);
    ASSERT_TRUE(in->run_until([&] { return debug.target().has_value(); }, 10.0)) << debug.messages().at("food").get();
    EXPECT_EQ(debug.target(), game);

    const platform::Rect client{200, 150, 1280, 720};
    const region_debug::RegionResult result = debug.collect(client);
    ASSERT_EQ(result.regions.size(), 7u);
    ASSERT_EQ(result.overlaps.size(), 1u);
    const cv::Vec3b overlap = rgb(region_debug::COLORS.at("overlap"));

    // Wait until the picture is on screen: the rail's frame just left of the rail.
    const region_debug::PixelRect first = *result.regions[0].rect;
    cv::Mat screen;
    ASSERT_TRUE(in->run_until(
        [&] {
            screen = platform->grab({0, 0, 1920, 1080});
            return screen.at<cv::Vec3b>(first.y + first.h / 2, first.x - 2) == rgb(result.regions[0].color);
        },
        10.0))
        << "the frames never showed";
    in->update();
    screen = platform->grab({0, 0, 1920, 1080});
    {
        // For the eye: <build>/screenshots/debug-frames.png.
        const auto folder = std::filesystem::path(PELQ_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        cv::Mat bgr;
        cv::cvtColor(screen(cv::Rect(client.left, client.top, client.width, client.height)), bgr, cv::COLOR_RGB2BGR);
        cv::imwrite((folder / "debug-frames.png").string(), bgr);
    }

    // What the features grab reads exactly the game: the fishing run's strip with the prompt
    // band above it, and every other area, grabbed as they grab them.
    auto reads_the_game = [&](const platform::Box& box) {
        const cv::Mat grabbed = platform->grab(box);
        return grabbed.rows == box.height() && grabbed.cols == box.width() &&
               near(grabbed, back, 0) == box.width() * box.height();
    };
    const platform::Box fishing_grab{first.x, first.y - 3 * first.h, first.x + first.w, first.y + first.h};
    EXPECT_TRUE(reads_the_game(fishing_grab)) << "the fishing grab sees the frames";

    for (const region_debug::DebugRegion& r : result.regions) {
        SCOPED_TRACE(r.label);
        ASSERT_TRUE(r.rect);
        const auto [x, y, w, h] = *r.rect;
        EXPECT_TRUE(reads_the_game({x, y, x + w, y + h})) << "painted on the area";
        // Framed in its colour just outside, 3 pixels wide (cut where another area lies).
        const cv::Vec3b colour = rgb(r.color);
        const cv::Mat around = screen(cv::Rect(x - 4, y - 4, w + 8, h + 8));
        EXPECT_GT(near(around, colour, 0), r.dash ? w : w + h) << "frame";
        // The overlap mark: a second ring a little further out.
        const bool clashing = r.label == result.overlaps[0].first || r.label == result.overlaps[0].second;
        const cv::Mat further = screen(cv::Rect(x - 9, y - 9, w + 18, h + 18));
        EXPECT_EQ(near(further, overlap, 0) > w, clashing) << "overlap mark";
        // The label above or below the frame, on its dark strip.
        const cv::Mat label = screen(cv::Rect(x, y - 32, std::min(w, 120), h + 64));
        EXPECT_GT(near(label, rgb("#101018"), 0), 10) << "label strip";
    }

    // The legend: one row per area and one for the overlap, top left of the client area, each on
    // its dark strip, in its colour.
    const auto rows = region_debug::legend_lines(result);
    ASSERT_EQ(rows.size(), 8u);
    const cv::Mat legend = screen(cv::Rect(client.left + 10, client.top + 10, 500, 250));
    EXPECT_GT(near(legend, rgb("#101018"), 0), 2000);
    for (const auto& row : rows) EXPECT_GT(near(legend, rgb(row.color)), 10) << row.text;
    const cv::Mat first_row = screen(cv::Rect(client.left + 12, client.top + 12, 400, 16));
    EXPECT_GT(near(first_row, rgb(rows[0].color)), 10);
    EXPECT_EQ(near(first_row, rgb(rows.back().color)), 0);

    // A click inside a frame reaches the game; the game stays in front.
    const auto food_box = *result.regions[2].rect;
    warp(food_box.x + food_box.w / 2, food_box.y + food_box.h / 2);
    drain();
    ASSERT_TRUE(platform->send_left_button(true));
    ASSERT_TRUE(platform->send_left_button(false));
    XEvent e;
    EXPECT_TRUE(wait_event(game, ButtonPress, &e));
    EXPECT_EQ(platform->foreground_window(), game);
    debug.close();
    EXPECT_TRUE(failures.empty());
}

TEST_F(FramesOnScreen, AnUntickedFeaturesAreaInTheLegendsCornerStillReadsExactlyTheGame) {
    const cv::Vec3b back(30, 30, 30);
    Window game = make_window(200, 150, 1280, 720, pixel(back[0], back[1], back[2]));
    focus(game);

    // Food/water runs beside fishing with its box unticked; its food box lies where the legend
    // would start.
    const core::AreaMap food = {{"food", {0.01, 0.02, 0.1, 0.04}}};
    region_debug::RegionDebug debug(
        {main, *platform, clock, true},
        fishing_view(main.make("ttk::frame", "fish"), {100, 500, 600, 30}),
        {main.make("ttk::frame", "food"), {}, [&] { return food; }},
        {main.make("ttk::frame", "skill"), {}, {}, {}});
    debug.vars().at("fishing").set(true);
    debug.toggled("fishing");
    clock.advance(region_debug::RegionDebug::ARM_SECONDS);
    ASSERT_TRUE(in->run_until([&] { return debug.target().has_value(); }, 10.0)) << debug.messages().at("food").get();

    const platform::Rect client{200, 150, 1280, 720};
    const region_debug::RegionResult result = debug.collect(client);
    ASSERT_EQ(result.regions.size(), 2u);
    const region_debug::PixelRect rail = *result.regions[0].rect;
    const region_debug::RegionResult unticked = debug.unseen(client);
    ASSERT_GE(unticked.regions.size(), 1u);
    ASSERT_EQ(unticked.regions[0].rect, (region_debug::PixelRect{213, 164, 128, 29}));

    cv::Mat screen;
    ASSERT_TRUE(in->run_until(
        [&] {
            screen = platform->grab({0, 0, 1920, 1080});
            return screen.at<cv::Vec3b>(rail.y + rail.h / 2, rail.x - 2) == rgb(result.regions[0].color);
        },
        10.0))
        << "the frames never showed";
    in->update();

    // The food reader's grab sees the game alone, and nothing of food/water is drawn around it.
    const auto [x, y, w, h] = *unticked.regions[0].rect;
    const platform::Box box{x, y, x + w, y + h};
    const cv::Mat grabbed = platform->grab(box);
    ASSERT_EQ(grabbed.rows, box.height());
    ASSERT_EQ(grabbed.cols, box.width());
    EXPECT_EQ(near(grabbed, back, 0), box.width() * box.height()) << "the food box's grab sees the overlay";
    screen = platform->grab({0, 0, 1920, 1080});
    EXPECT_EQ(near(screen(cv::Rect(box.x0 - 10, box.y0 - 10, box.width() + 20, box.height() + 20)),
                   rgb(region_debug::COLORS.at("food")), 0),
              0)
        << "a frame drawn for an unticked box";
    // The fishing legend still shows, below the food box.
    const cv::Mat legend = screen(cv::Rect(client.left + 10, client.top + 10, 500, 250));
    for (const auto& row : region_debug::legend_lines(result)) EXPECT_GT(near(legend, rgb(row.color)), 10) << row.text;
    debug.close();
    EXPECT_TRUE(failures.empty());
}

// Fishing's own area is elsewhere and the standard position is off, yet the food/water tab reads
// the standard rail strip to hold back its item while the rail shows: the water frame and the
// skill row "a" frame (both in the rail's colour range) and the legend stay off it.
TEST_F(FramesOnScreen, TheFoodTabsRailStripReadsExactlyTheGameWhateverFishingsArea) {
    const cv::Vec3b back(30, 30, 30);
    Window game = make_window(200, 150, 1280, 720, pixel(back[0], back[1], back[2]));
    focus(game);

    // The standard strip of this client: 459, 550, 763 x 35. The water box ends two pixels above
    // it, the skill row "a" starts two pixels below it.
    const platform::Rect strip{459, 550, 763, 35};
    const core::AreaMap food = {{"water", {0.4, 369.0 / 720, 0.1, 0.04}}};
    const core::AreaMap bars = {{"a", {0.3, 437.0 / 720, 0.3, 0.04}}};
    region_debug::RegionDebug debug(
        {main, *platform, clock, true}, fishing_view(main.make("ttk::frame", "fish"), {100, 120, 600, 30}),
        {.frame = main.make("ttk::frame", "food"),
         .state = {},
         .rois = [&] { return food; },
         .rail_probe = [strip](const platform::Rect&) { return strip; }},
        {main.make("ttk::frame", "skill"), {}, [&] { return bars; }, {}});
    for (const char* key : {"fishing", "food", "skill"}) {
        debug.vars().at(key).set(true);
        debug.toggled(key);
    }
    clock.advance(region_debug::RegionDebug::ARM_SECONDS);
    ASSERT_TRUE(in->run_until([&] { return debug.target().has_value(); }, 10.0)) << debug.messages().at("food").get();

    const platform::Rect client{200, 150, 1280, 720};
    const region_debug::RegionResult result = debug.collect(client);
    const region_debug::DebugRegion& water = result.regions[3];
    ASSERT_EQ(water.rect, (region_debug::PixelRect{712, 519, 128, 29}));
    ASSERT_EQ(result.regions[4].rect, (region_debug::PixelRect{584, 587, 384, 29}));
    cv::Mat screen;
    ASSERT_TRUE(in->run_until(
        [&] {
            screen = platform->grab({0, 0, 1920, 1080});
            return screen.at<cv::Vec3b>(water.rect->y + water.rect->h / 2, water.rect->x - 2) == rgb(water.color);
        },
        10.0))
        << "the frames never showed";
    in->update();

    const cv::Mat grabbed = platform->grab({strip.left, strip.top, strip.left + strip.width, strip.top + strip.height});
    ASSERT_EQ(grabbed.rows, strip.height);
    EXPECT_EQ(near(grabbed, back, 0), strip.width * strip.height) << "the food tab's rail strip sees the frames";
    debug.close();
    EXPECT_TRUE(failures.empty());
}

}  // namespace
