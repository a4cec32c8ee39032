// The overlays on a real X server: drawn where they are placed with the colour key cut out,
// never the focus, clicks through to the window beneath, following the game window.
#include <gtest/gtest.h>

#include "core/clock.h"
#include "platform/x_fixture.h"
#include "status_overlay/overlay_window.h"
#include "status_overlay/status_overlay.h"
#include "tk/testing.h"

namespace {

using platform::Rect;
using pelq_test::pixel;

class OverlayOnScreen : public pelq_test::XFixture {
protected:
    void SetUp() override {
        XFixture::SetUp();
        if (IsSkipped()) return;
        in = tk::testing::shared_interp();
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        in->set_error_handler([this](const tk::Failure& f) { failures.push_back(f.type + ": " + f.message); });
        main = tk::Widget::root(*in).make("toplevel", "");
        in->call({"wm", "withdraw", main.path()});
        dir = std::filesystem::temp_directory_path() /
              ("pelq-overlay-x-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (in) {
            if (main.exists()) main.destroy();
            in->update();
            in->set_error_handler(nullptr);
        }
        std::filesystem::remove_all(dir);
        XFixture::TearDown();
    }
    bool wait_for(const std::function<bool()>& done, double seconds = 10.0) { return in->run_until(done, seconds); }

    int map_state(platform::WindowId w) {
        XWindowAttributes a{};
        XGetWindowAttributes(dpy, static_cast<Window>(w), &a);
        return a.map_state;
    }
    // Clicks at a screen point with XTest and tells whether `w` saw the press.
    bool click_reaches(int x, int y, Window w) {
        warp(x, y);
        drain();
        XEvent e;
        EXPECT_TRUE(platform->send_left_button(true));
        EXPECT_TRUE(platform->send_left_button(false));
        return wait_event(w, ButtonPress, &e, std::chrono::seconds(5));
    }

    tk::Interp* in = nullptr;
    tk::Widget main;
    std::filesystem::path dir;
    std::vector<std::string> failures;
};

int count_colour(const cv::Mat& rgb, cv::Vec3b c) {
    int n = 0;
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x) n += rgb.at<cv::Vec3b>(y, x) == c;
    return n;
}

TEST_F(OverlayOnScreen, HiddenUntilPlacedThenDrawnOverTheGameWithoutFocusAndClicksFallThrough) {
    Window game = make_window(300, 300, 500, 300, pixel(0, 160, 0));
    focus(game);
    status_overlay::OverlayWindow w(main, *platform, [&](const tk::Widget& top) {
        top.make("label", "mark", {"-text", "OVERLAY", "-background", status_overlay::KEY_COLOR, "-foreground", "white",
                                   "-font", tk::Obj::list({"Helvetica", 20, "bold"})})
            .pack({"-fill", "x", "-pady", 4});
    });
    in->update();
    EXPECT_TRUE(platform->is_overlay(w.hwnd()));
    EXPECT_NE(map_state(w.hwnd()), IsViewable);
    EXPECT_EQ(platform->window_at({400, 330}), game);

    w.place({320, 320, 400, 60});
    cv::Mat shot;
    ASSERT_TRUE(wait_for([&] {
        // The refresh places it again now and then; so does this wait.
        w.place({320, 320, 400, 60});
        in->update();
        shot = platform->grab({320, 320, 720, 380});
        return count_colour(shot, {255, 255, 255}) > 50;
    })) << "the text never showed";
    // Only the text is drawn: the rest of the window shows the game through.
    EXPECT_GT(count_colour(shot, {0, 160, 0}), shot.rows * shot.cols / 2);
    EXPECT_EQ(count_colour(shot, {1, 2, 3}), 0);
    EXPECT_EQ(platform->foreground_window(), game);

    // A click on the text and one beside it both reach the game.
    int text_x = -1, text_y = -1;
    for (int y = 0; y < shot.rows && text_x < 0; ++y)
        for (int x = 0; x < shot.cols; ++x)
            if (shot.at<cv::Vec3b>(y, x) == cv::Vec3b(255, 255, 255)) {
                text_x = 320 + x;
                text_y = 320 + y;
                break;
            }
    EXPECT_TRUE(click_reaches(text_x, text_y, game)) << "the click on the text was caught";
    EXPECT_TRUE(click_reaches(700, 370, game));
    EXPECT_EQ(platform->foreground_window(), game);

    // Placed again (as every refresh does), it still takes no focus; hidden, it is gone.
    for (int i = 0; i < 5; ++i) w.place({330, 330, 400, 60});
    in->update();
    EXPECT_EQ(platform->foreground_window(), game);
    w.hide();
    EXPECT_NE(map_state(w.hwnd()), IsViewable);
    EXPECT_EQ(platform->grab({320, 320, 720, 380}).at<cv::Vec3b>(30, 30), cv::Vec3b(0, 160, 0));
    w.destroy();
    w.destroy();  // twice is harmless
    EXPECT_TRUE(failures.empty());
}

TEST_F(OverlayOnScreen, StatusLinesFollowTheMovedGameAndHideWhenItLeavesTheFront) {
    Window game = make_window(100, 80, 1280, 720, pixel(40, 40, 90));
    Window other = make_window(1500, 900, 300, 100, pixel(90, 90, 90));
    focus(game);

    status_overlay::FeatureState fishing;
    fishing.target = game;
    fishing.running = true;
    fishing.status = "เล่นจริง: กด A / D / Space";
    tk::Widget fish_frame = main.make("ttk::frame", "fish");
    status_overlay::StatusOverlay overlay({main, *platform, core::system_clock(), true},
                                          {fish_frame, [&] { return fishing; }, {}}, {}, dir, {});

    // Each line's running colour, somewhere in the window's place at the client's lower right.
    const cv::Vec3b green(0x8b, 0xff, 0xac);
    auto lines_at = [&](int left, int top, int width, int height) {
        const platform::Box area{left + width - 414, top + height - 190 - 120, left + width - 14, top + height - 190};
        return count_colour(platform->grab(area), green) > 20;
    };
    ASSERT_TRUE(wait_for([&] { return lines_at(100, 80, 1280, 720); })) << "the status lines never showed";
    EXPECT_EQ(platform->foreground_window(), game);
    EXPECT_TRUE(click_reaches(100 + 1280 - 214, 80 + 720 - 190 - 20, game));

    XMoveResizeWindow(dpy, game, 20, 20, 800, 500);
    XSync(dpy, False);
    ASSERT_TRUE(wait_for([&] { return lines_at(20, 20, 800, 500); })) << "the overlay did not follow the game";
    EXPECT_FALSE(lines_at(100, 80, 1280, 720));

    focus(other);
    EXPECT_TRUE(wait_for([&] { return map_state(overlay.hwnd()) != IsViewable; })) << "still shown over another window";
    EXPECT_FALSE(lines_at(20, 20, 800, 500));
    focus(game);
    EXPECT_TRUE(wait_for([&] { return lines_at(20, 20, 800, 500); }));
    overlay.close();
    EXPECT_TRUE(failures.empty());
}

}  // namespace
