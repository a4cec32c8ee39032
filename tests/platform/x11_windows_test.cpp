// Window queries against real windows: the foreground, client rectangles, process ids,
// minimised and vanished windows, and overlays that clicks pass through.
#include <algorithm>

#include <unistd.h>

#include "platform/x_fixture.h"

#include <X11/Xatom.h>

namespace {

using pelq_test::pixel;
using platform::Point;
using platform::Rect;

class X11Windows : public pelq_test::XFixture {};

TEST_F(X11Windows, ForegroundIsTheFocusedTopLevelEvenWhenAChildHasTheFocus) {
    Window top = make_window(200, 150, 640, 400, pixel(30, 30, 90));
    // The position is relative to the parent, so this child starts at (220, 180) on screen.
    Window child = make_window(20, 30, 100, 50, pixel(90, 30, 30), top);
    focus(child);
    EXPECT_EQ(platform->foreground_window(), top);
    EXPECT_EQ(platform->toplevel_of(child), top);
    focus(top);
    EXPECT_EQ(platform->foreground_window(), top);
    // PointerRoot is a special focus value and not a window, so it must come back as NO_WINDOW and
    // not as an id.
    focus(PointerRoot);
    EXPECT_EQ(platform->foreground_window(), platform::NO_WINDOW);
}

TEST_F(X11Windows, ClientRectIsTheWindowsAreaOnScreen) {
    Window top = make_window(200, 150, 640, 400, pixel(30, 30, 90));
    Window child = make_window(20, 30, 100, 50, pixel(90, 30, 30), top);
    EXPECT_EQ(platform->client_rect(top), (Rect{200, 150, 640, 400}));
    // X stores a child's position relative to its parent, so the answer has to be translated to
    // the screen: 200 + 20 = 220 and 150 + 30 = 180.
    EXPECT_EQ(platform->client_rect(child), (Rect{220, 180, 100, 50}));
    EXPECT_EQ(platform->window_dpi(top), std::nullopt);
    EXPECT_TRUE(platform->window_exists(top));
    EXPECT_FALSE(platform->window_minimised(top));
}

TEST_F(X11Windows, AMinimisedWindowReportsAnEmptyClientArea) {
    Window top = make_window(50, 60, 640, 400, pixel(30, 30, 90));
    // What a window manager writes when it iconifies a window (ICCCM WM_STATE, IconicState).
    Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
    // Xlib takes format 32 property data as an array of long, even where long has 64 bits; another
    // element type would be misread. The second value means no icon window.
    long state[2] = {3, 0};
    XChangeProperty(dpy, top, wm_state, wm_state, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state), 2);
    XSync(dpy, False);
    EXPECT_TRUE(platform->window_minimised(top));
    // The position survives; only the size becomes zero. This is a different answer from the
    // nullopt of a window that is gone.
    EXPECT_EQ(platform->client_rect(top), (Rect{50, 60, 0, 0}));
}

TEST_F(X11Windows, AVanishedOrZeroWindowIsANoneAnswerNotACrash) {
    Window top = make_window(10, 10, 100, 100, pixel(1, 1, 1));
    XDestroyWindow(dpy, top);
    XSync(dpy, False);
    // The id is dead, so it is taken off the fixture's list of windows made.
    made.clear();
    // The cast gives both elements one type, which the braced list needs.
    for (platform::WindowId w : {static_cast<platform::WindowId>(top), platform::NO_WINDOW}) {
        SCOPED_TRACE(w);
        EXPECT_FALSE(platform->window_exists(w));
        EXPECT_EQ(platform->client_rect(w), std::nullopt);
        EXPECT_EQ(platform->window_pid(w), 0u);
        EXPECT_FALSE(platform->window_minimised(w));
        EXPECT_FALSE(platform->is_overlay(w));
    }
    // Queries answer "none" for a dead window, but calls meant to change one throw, so the caller
    // learns that nothing was set up.
    EXPECT_THROW(platform->place_overlay(top, {0, 0, 10, 10}), platform::Error);
    EXPECT_THROW(platform->make_overlay(top, {1, 2, 3}), platform::Error);
    // The connection is still good afterwards.
    EXPECT_TRUE(platform->pointer().has_value());
}

TEST_F(X11Windows, OurWindowsTellOurPidOnceMarked) {
    Window top = make_window(10, 10, 100, 100, pixel(1, 1, 1));
    Window child = make_window(5, 5, 20, 20, pixel(2, 2, 2), top);
    // A window without a pid mark gives 0, the same answer as for a vanished window.
    EXPECT_EQ(platform->window_pid(top), 0u);
    EXPECT_TRUE(platform->mark_as_ours(top));
    EXPECT_EQ(platform->window_pid(top), static_cast<std::uint32_t>(getpid()));
    // The child itself is never marked, so its pid has to be found through the window above it.
    EXPECT_EQ(platform->window_pid(child), static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(platform->own_pid(), static_cast<std::uint32_t>(getpid()));
}

TEST_F(X11Windows, PointerAndTheWindowUnderAPoint) {
    Window lower = make_window(400, 300, 300, 200, pixel(0, 100, 0));
    // Made later, so it lies above the lower window. The point (550, 400) is inside both and must
    // give this one, while (410, 310) is only inside the lower.
    Window upper = make_window(500, 350, 100, 100, pixel(100, 0, 0));
    warp(410, 310);
    EXPECT_EQ(platform->pointer(), (Point{410, 310}));
    EXPECT_EQ(platform->window_at({410, 310}), lower);
    EXPECT_EQ(platform->window_at({550, 400}), upper);
    EXPECT_EQ(platform->window_at({1919, 1079}), platform::NO_WINDOW);
}

TEST_F(X11Windows, ClicksPassThroughAnOverlayAndItsColourKeyShowsTheWindowBeneath) {
    const platform::Rgb key{1, 2, 3};
    Window game = make_window(300, 300, 200, 200, pixel(0, 160, 0));
    // The overlay covers the game exactly and is filled with the key colour, so apart from the
    // mark drawn next all of it should be see-through.
    Window overlay = make_window(300, 300, 200, 200, pixel(key.r, key.g, key.b));
    fill(overlay, 20, 20, 40, 30, pixel(250, 0, 0));  // the overlay's one visible mark
    EXPECT_FALSE(platform->is_overlay(overlay));

    platform->make_overlay(overlay, key);
    platform->place_overlay(overlay, {300, 300, 200, 200});
    EXPECT_TRUE(platform->is_overlay(overlay));
    EXPECT_FALSE(platform->is_overlay(game));

    // A click over the mark and one over the see-through part both reach the game.
    for (Point at : {Point{330, 330}, Point{450, 450}}) {
        // The mark covers x 320 to 359 and y 320 to 349 on screen, so (330, 330) is on it and
        // (450, 450) is well clear of it.
        SCOPED_TRACE(at.x);
        warp(at.x, at.y);
        EXPECT_EQ(platform->window_at(at), game);
        drain();
        XEvent e;
        ASSERT_TRUE(platform->send_left_button(true));
        ASSERT_TRUE(platform->send_left_button(false));
        ASSERT_TRUE(wait_event(game, ButtonPress, &e));
        // Relative to the game's left edge at 300, the two clicks arrive at x 30 and 150.
        EXPECT_EQ(e.xbutton.x, at.x - 300);
        EXPECT_TRUE(no_event(overlay, ButtonPress));
    }

    // The mark shows; where the overlay has the key colour, the game does.
    XSync(dpy, False);
    // The grab starts at (300, 300), so its pixel (25, 25) is screen (325, 325), inside the mark,
    // and (150, 150) is screen (450, 450), where the overlay has the key colour.
    cv::Mat shot = platform->grab({300, 300, 500, 500});
    EXPECT_EQ(shot.at<cv::Vec3b>(25, 25), cv::Vec3b(250, 0, 0));
    EXPECT_EQ(shot.at<cv::Vec3b>(150, 150), cv::Vec3b(0, 160, 0));

    // What the overlay draws later, also where it was see-through, shows from the next
    // platform call on (the overlay's refresh places it again; any call will do).
    fill(overlay, 140, 140, 20, 20, pixel(0, 0, 250));
    fill(overlay, 20, 20, 40, 30, pixel(key.r, key.g, key.b));  // the old mark goes
    EXPECT_NE(platform->foreground_window(), overlay);
    shot = platform->grab({300, 300, 500, 500});
    // The two pixels have swapped roles: the one that was see-through now shows the overlay's
    // blue, and the old mark's place shows the game. The visible part must therefore both grow and
    // shrink with the drawing.
    EXPECT_EQ(shot.at<cv::Vec3b>(150, 150), cv::Vec3b(0, 0, 250));
    EXPECT_EQ(shot.at<cv::Vec3b>(25, 25), cv::Vec3b(0, 160, 0));

    // Placing again never gives the overlay the focus; hiding unmaps it.
    focus(game);
    // The game was given the focus just before, so a placement that took it would show in the next
    // check. The shift by 10 shows that the overlay really moved.
    platform->place_overlay(overlay, {310, 310, 200, 200});
    EXPECT_EQ(platform->foreground_window(), game);
    EXPECT_EQ(platform->client_rect(overlay), (Rect{310, 310, 200, 200}));
    platform->hide_window(overlay);
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, overlay, &a);
    EXPECT_EQ(a.map_state, IsUnmapped);
}

TEST_F(X11Windows, AnOverlayItsOwnerDestroysLeavesNothingOnScreen) {
    Window game = make_window(600, 300, 100, 100, pixel(0, 160, 0));
    Window overlay = make_window(600, 300, 100, 100, pixel(1, 2, 3));
    fill(overlay, 10, 10, 30, 30, pixel(250, 0, 0));
    platform->make_overlay(overlay, {1, 2, 3});
    platform->place_overlay(overlay, {600, 300, 100, 100});
    // Screen (620, 320) is (20, 20) in the overlay, inside the mark. Seeing red first makes the
    // later green proof that the mark went away.
    ASSERT_EQ(platform->grab({620, 320, 621, 321}).at<cv::Vec3b>(0, 0), cv::Vec3b(250, 0, 0));

    // The overlay is destroyed directly, without hide_window, so the platform has to cope with a
    // window that vanished without notice.
    XDestroyWindow(dpy, overlay);
    XSync(dpy, False);
    // Only the overlay leaves the list; the game window still exists and is queried next.
    made.erase(std::find(made.begin(), made.end(), overlay));
    EXPECT_EQ(platform->window_at({620, 320}), game);
    EXPECT_EQ(platform->grab({620, 320, 621, 321}).at<cv::Vec3b>(0, 0), cv::Vec3b(0, 160, 0));
}

// False here means "nothing was done" and is not an error: no call throws, and the window passed
// is a live one, so the answer does not come from a bad id.
TEST_F(X11Windows, SetUpCallsThatOnlyWindowsHasReportNothingDone) {
    Window top = make_window(10, 10, 50, 50, pixel(1, 1, 1));
    EXPECT_FALSE(platform->set_app_user_model_id("Pelq.Pelq Fishing Online"));
    EXPECT_FALSE(platform->drop_current_dir_from_library_path());
    EXPECT_FALSE(platform->make_dpi_aware());
    EXPECT_FALSE(platform->set_dark_title_bar(top, true));
    // Turning redraw off and on both report false, so neither direction pretends to have had an
    // effect.
    EXPECT_FALSE(platform->set_redraw(top, false));
    EXPECT_FALSE(platform->set_redraw(top, true));
}

}  // namespace
