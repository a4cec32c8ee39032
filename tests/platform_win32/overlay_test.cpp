// The overlay recipe on a real window: styles, colour key, topmost placement without taking
// the foreground, hiding, and the request to be left out of screen captures.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/win32/capture.h"
#include "platform/win32/input.h"
#include "platform/win32/overlay.h"
#include "platform/win32/window_info.h"
#include "test_window.h"

namespace pw = platform::win32;
using platform::Rect;
using pelq_test::pump_until;
using pelq_test::TestWindow;

namespace {

// Runs the overlay calls on live test windows and reads the results back from the system: styles,
// rectangles, grabbed pixels and received clicks. A window is first turned into an overlay with
// make_overlay, which leaves it hidden, then shown with place_overlay. Where it matters what lies
// beneath, a second window plays the game. Painting and input arrive as messages, so those checks
// wait in pump_until. The capture exclusion is tried both with callbacks that play the system's
// answer and with the real call.
LONG_PTR ex_style(HWND h) { return ::GetWindowLongPtrW(h, GWL_EXSTYLE); }

TEST(Overlay, MakeOverlayAddsTheFourBitsAndKeepsTheRest) {
    // WS_EX_CLIENTEDGE is not one of the four bits, so it shows whether make_overlay adds to the
    // style or overwrites it.
    TestWindow overlay{Rect{100, 100, 200, 100}, WS_EX_CLIENTEDGE, WS_POPUP};
    const LONG_PTR before = ex_style(overlay.hwnd());
    // Without this check, an is_overlay that says yes to every window would pass.
    EXPECT_FALSE(pw::is_overlay(overlay.id()));
    pw::make_overlay(overlay.id(), platform::Rgb{1, 2, 3});
    const LONG_PTR after = ex_style(overlay.hwnd());
    for (LONG_PTR bit : {LONG_PTR{WS_EX_NOACTIVATE}, LONG_PTR{WS_EX_TRANSPARENT}, LONG_PTR{WS_EX_TOOLWINDOW},
                         LONG_PTR{WS_EX_LAYERED}}) {
        EXPECT_EQ(after & bit, bit) << std::hex << bit;
    }
    EXPECT_EQ(after & before, before) << "a bit it had was lost";
    EXPECT_TRUE(pw::is_overlay(overlay.id()));
    EXPECT_EQ(static_cast<long long>(after) & pw::OVERLAY_PROOF, pw::OVERLAY_PROOF);
}

TEST(Overlay, ColourKeyIsTheGivenColour) {
    TestWindow overlay{Rect{100, 100, 200, 100}, 0, WS_POPUP};
    pw::make_overlay(overlay.id(), platform::Rgb{1, 2, 3});
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(overlay.hwnd(), &key, &alpha, &flags));
    EXPECT_EQ(key, RGB(1, 2, 3));
    // The colour read back counts only when this flag is set; a layered window can also work by
    // alpha alone.
    EXPECT_TRUE(flags & LWA_COLORKEY);
}

TEST(Overlay, PixelsOfTheKeyColourShowTheWindowBeneath) {
    const Rect game_at{100, 100, 400, 300};
    TestWindow game{game_at};
    const platform::Rgb key{1, 2, 3};
    // Starts small and in the corner, so place_overlay has to both move and resize it.
    TestWindow overlay{Rect{0, 0, 10, 10}, 0, WS_POPUP};
    overlay.fill = key;
    pw::make_overlay(overlay.id(), key);
    const Rect over{150, 150, 100, 80};
    pw::place_overlay(overlay.id(), over);
    ASSERT_TRUE(pump_until([&] { return overlay.paints > 0 && game.paints > 0; }));

    const RECT& m = TestWindow::MARK;
    std::string mismatch;
    // The screen can lag behind the paint counters, so the whole comparison is repeated with a
    // fresh grab until one matches. On a timeout, mismatch still holds the first wrong pixel of
    // the last grab.
    const bool settled = pump_until([&] {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(over.width) * over.height * 3);
        pw::grab_into(platform::Box{over.left, over.top, over.left + over.width, over.top + over.height}, rgb.data(),
                      static_cast<std::size_t>(over.width) * 3);
        mismatch.clear();
        for (int y = 0; y < over.height && mismatch.empty(); ++y) {
            for (int x = 0; x < over.width && mismatch.empty(); ++x) {
                // Rows are packed without padding, 300 bytes each: pixel x=10, y=2 starts at (2 *
                // 100 + 10) * 3 = 630.
                const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * over.width + x) * 3];
                const platform::Rgb got{p[0], p[1], p[2]};
                const bool marked = x >= m.left && x < m.right && y >= m.top && y < m.bottom;
                // Inside the mark the overlay's own paint must show. Elsewhere it is filled with
                // the key colour, so the game's pattern must come through, taken in the game's
                // coordinates: overlay pixel 0,0 is screen 150,150 and therefore game 50,50.
                const platform::Rgb want =
                    marked ? overlay.mark
                           : pelq_test::pattern_at(over.left + x - game_at.left, over.top + y - game_at.top);
                if (!(got == want)) mismatch = "at " + std::to_string(x) + "," + std::to_string(y);
            }
        }
        return mismatch.empty();
    });
    EXPECT_TRUE(settled) << "overlay pixel wrong " << mismatch;
}

TEST(Overlay, StaysHiddenUntilPlacedAndNeverTakesTheForeground) {
    TestWindow game{Rect{100, 100, 800, 500}};
    TestWindow overlay{Rect{0, 0, 10, 10}, 0, WS_POPUP};
    ASSERT_TRUE(game.bring_to_front());
    pw::make_overlay(overlay.id(), platform::Rgb{1, 2, 3});
    EXPECT_FALSE(::IsWindowVisible(overlay.hwnd()));
    EXPECT_TRUE(ex_style(overlay.hwnd()) & WS_EX_TOPMOST);

    // The second place repeats the first, as placing an overlay where it already is must not
    // activate it either; the third changes both position and size.
    const Rect places[] = {{150, 120, 300, 90}, {150, 120, 300, 90}, {400, 300, 120, 40}};
    for (const Rect& at : places) {
        pw::place_overlay(overlay.id(), at);
        ASSERT_TRUE(pump_until([&] { return ::IsWindowVisible(overlay.hwnd()) != FALSE; }));
        RECT r{};
        ASSERT_TRUE(::GetWindowRect(overlay.hwnd(), &r));
        EXPECT_EQ((Rect{r.left, r.top, r.right - r.left, r.bottom - r.top}), at);
        EXPECT_EQ(pw::foreground_window(), game.id()) << "placing took the foreground";
    }
    // The second round hides a window that is already hidden, which must change nothing.
    for (int twice = 0; twice < 2; ++twice) {
        pw::hide_window(overlay.id());
        EXPECT_TRUE(pump_until([&] { return !::IsWindowVisible(overlay.hwnd()); }));
    }
    EXPECT_EQ(pw::foreground_window(), game.id());
}

TEST(Overlay, ClickOnTheOverlayReachesTheWindowBeneath) {
    TestWindow game{Rect{100, 100, 800, 500}};
    TestWindow overlay{Rect{0, 0, 10, 10}, 0, WS_POPUP};
    ASSERT_TRUE(game.bring_to_front());
    pw::make_overlay(overlay.id(), platform::Rgb{1, 2, 3});
    pw::place_overlay(overlay.id(), Rect{200, 200, 300, 100});
    ASSERT_TRUE(pump_until([&] { return ::IsWindowVisible(overlay.hwnd()) != FALSE; }));
    // Screen 250,230 lies within the overlay (200 to 500 across, 200 to 300 down) and is 150,130
    // counted from the game's corner at 100,100.
    ASSERT_TRUE(::SetCursorPos(250, 230));
    // The button events carry no position and act where the pointer is, so the pointer must have
    // arrived first.
    ASSERT_TRUE(pump_until([&] { return pw::pointer() == platform::Point{250, 230}; }));
    ASSERT_TRUE(pw::send_left_button(true));
    ASSERT_TRUE(pw::send_left_button(false));
    ASSERT_TRUE(pump_until([&] { return game.clicks.size() >= 2; })) << "the click did not reach the game";
    EXPECT_EQ(game.clicks[0].x, 150);
    EXPECT_EQ(game.clicks[0].y, 130);
    EXPECT_TRUE(overlay.clicks.empty());
    EXPECT_EQ(pw::foreground_window(), game.id());
}

TEST(Overlay, CaptureExclusionIsAskedOnlyOfBuildsThatKnowIt) {
    TestWindow overlay{Rect{100, 100, 50, 50}, 0, WS_POPUP};
    struct Case {
        const char* name;
        unsigned long build;
        // What the callback returns. It is true in the rows where no call is expected, so a result
        // that ignored the build number would show up as left_out.
        bool answer;
        // Whether the callback must run at all, as opposed to left_out, the result expected from
        // the function. Build 18363 gives no call and false; build 22631 gives one call, whose
        // refusal becomes the result.
        bool asked;
        bool left_out;
    } cases[] = {
        {"build unknown", 0, true, false, false},
        {"Windows 10 1909: would black the window out", 18363, true, false, false},
        {"Windows 10 2004", 19041, true, true, true},
        {"Windows 11, refused", 22631, false, true, false},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<platform::WindowId, unsigned long>> asked;
        const bool left_out = pw::exclude_from_capture(overlay.id(), c.build, [&](platform::WindowId w, unsigned long a) {
            asked.emplace_back(w, a);
            return c.answer;
        });
        EXPECT_EQ(left_out, c.left_out) << c.name;
        // Stops the test here on a wrong count, since the checks below index asked[0].
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u) << c.name;
        if (c.asked) {
            EXPECT_EQ(asked[0].first, overlay.id()) << c.name;
            EXPECT_EQ(asked[0].second, pw::EXCLUDE_FROM_CAPTURE) << c.name;
        }
    }
    // The build is new enough, so the empty callback alone must lead to false, without being
    // called.
    EXPECT_FALSE(pw::exclude_from_capture(overlay.id(), 22631, nullptr)) << "no such call";
}

TEST(Overlay, ARefusedCaptureExclusionLeavesTheOverlayShowingAndGrabbed) {
    TestWindow game{Rect{100, 100, 400, 300}};
    TestWindow overlay{Rect{0, 0, 10, 10}, 0, WS_POPUP};
    overlay.fill = platform::Rgb{1, 2, 3};
    std::vector<platform::WindowId> asked;
    // The third argument takes the place of the system's exclusion call; returning false plays a
    // refusal, which make_overlay must survive without throwing.
    pw::make_overlay(overlay.id(), platform::Rgb{1, 2, 3}, [&](platform::WindowId w) {
        asked.push_back(w);
        return false;
    });
    EXPECT_EQ(asked, std::vector<platform::WindowId>{overlay.id()});
    EXPECT_TRUE(pw::is_overlay(overlay.id()));
    const Rect over{150, 150, 100, 80};
    pw::place_overlay(overlay.id(), over);
    ASSERT_TRUE(pump_until([&] { return ::IsWindowVisible(overlay.hwnd()) != FALSE && overlay.paints > 0; }));
    const RECT& m = TestWindow::MARK;
    // Grabs just the top left pixel of the mark. Finding the mark's colour there proves that the
    // overlay is shown and still part of a screen grab.
    EXPECT_TRUE(pump_until([&] {
        std::uint8_t p[3] = {};
        pw::grab_into(platform::Box{over.left + m.left, over.top + m.top, over.left + m.left + 1, over.top + m.top + 1}, p,
                      3);
        return platform::Rgb{p[0], p[1], p[2]} == overlay.mark;
    })) << "the overlay's paint is not in the grab";
}

TEST(Overlay, ThisSystemsAffinityCallFailsQuietly) {
    TestWindow overlay{Rect{100, 100, 50, 50}, 0, WS_POPUP};
    // Wine lacks the call's effect and refuses it; Windows 10 2004 and later grant it.
    const bool granted = pw::set_display_affinity(overlay.id(), pw::EXCLUDE_FROM_CAPTURE);
    DWORD affinity = 0xFF;
    // The affinity is compared only when the system can report it; after a refusal it must still
    // be 0.
    if (::GetWindowDisplayAffinity(overlay.hwnd(), &affinity)) {
        EXPECT_EQ(affinity, granted ? pw::EXCLUDE_FROM_CAPTURE : 0u);
    }
    if (pelq_test::under_wine()) {
        EXPECT_FALSE(granted);
    }
    // The recipe with this system's own answer still makes the overlay.
    TestWindow other{Rect{100, 100, 50, 50}, 0, WS_POPUP};
    EXPECT_NO_THROW(pw::make_overlay(other.id(), platform::Rgb{1, 2, 3}));
    EXPECT_TRUE(pw::is_overlay(other.id()));
    // Both conditions have to hold: on a build below FIRST_EXCLUDING_BUILD the answer is false
    // even if the direct call above was granted.
    EXPECT_EQ(pw::exclude_from_capture_here(other.id()), pw::windows_build() >= pw::FIRST_EXCLUDING_BUILD && granted);
}

TEST(Overlay, WindowThatIsNotThereCannotBeMadeAnOverlay) {
    TestWindow gone{Rect{100, 100, 50, 50}, 0, WS_POPUP};
    // Taken before the window is destroyed, so the id is a real handle that no longer names a
    // window, a different case from NO_WINDOW.
    const platform::WindowId id = gone.id();
    gone.destroy();
    EXPECT_THROW(pw::make_overlay(id, platform::Rgb{1, 2, 3}), platform::Error);
    EXPECT_THROW(pw::make_overlay(platform::NO_WINDOW, platform::Rgb{1, 2, 3}), platform::Error);
    EXPECT_FALSE(pw::is_overlay(id));
    EXPECT_FALSE(pw::is_overlay(platform::NO_WINDOW));
}

}  // namespace
