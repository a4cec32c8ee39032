/*
 * Checks the questions asked about the game's window: where its client area lies, whether it is in
 * front, and whether the pointer is on it. Each test sets up windows, focus and pointer in a fake
 * platform, calls the function and compares the rectangle, window or answer. Refusals come as
 * core::UserError, and error_of turns them into text to compare with the expected message.
 */
#include "game_window/game_window.h"

#include <gtest/gtest.h>

#include "core/user_error.h"
#include "platform/fake/fake_platform.h"

namespace {

using platform::Rect;
using platform::fake::FakePlatform;

constexpr std::uint32_t GAME_PID = 4242;

// Catches UserError alone; another kind of exception passes through and fails the test.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const core::UserError& e) {
        return e.what();
    }
    return "";
}

// At 144 DPI the factor is 144/96 = 1.5: 3 becomes 4.5 and rounds to 4, 853 becomes 1279.5 and
// rounds to 1280. Height is scaled by itself, 427 to 640.5 to 640; taking it from rounded edges
// would give 651 - 10 = 641.
TEST(ClientRect, ScalesEachNumberOnItsOwnTiesToEven) {
    struct Case {
        Rect reported;
        std::optional<int> dpi;
        bool dpi_aware;
        Rect expected;
    };
    const Case cases[] = {
        {{3, 7, 853, 427}, 144, false, {4, 10, 1280, 640}},
        {{10, 20, 1536, 864}, 120, false, {12, 25, 1920, 1080}},
        {{3, 7, 853, 427}, 144, true, {3, 7, 853, 427}},        // aware: as reported
        {{5, 5, 700, 400}, std::nullopt, false, {5, 5, 700, 400}},  // no per-window DPI
        {{0, 0, 640, 360}, 96, false, {0, 0, 640, 360}},        // the least size
    };
    for (const Case& c : cases) {
        FakePlatform os;
        os.add_window(7, GAME_PID, c.reported).dpi = c.dpi;
        EXPECT_EQ(game_window::client_rect(os, 7, c.dpi_aware), c.expected)
            << c.reported.width << "x" << c.reported.height;
    }
}

// Each side has its own minimum: 639 wide fails however tall the window is, and 359 high however
// wide. A minimised window, here with an empty client area, counts as too small, while a closed
// one is not found.
TEST(ClientRect, RefusesMissingSmallAndMinimisedWindows) {
    FakePlatform os;
    os.add_window(1, GAME_PID, {0, 0, 639, 1000});
    os.add_window(2, GAME_PID, {0, 0, 1000, 359});
    os.add_window(3, GAME_PID, {0, 0, 1280, 720}).minimised = true;
    os.window(3).client = {0, 0, 0, 0};
    os.add_window(4, GAME_PID, {0, 0, 1280, 720});
    os.close_window(4);
    EXPECT_EQ(error_of([&] { game_window::client_rect(os, 1, true); }), game_window::TOO_SMALL);
    EXPECT_EQ(error_of([&] { game_window::client_rect(os, 2, true); }), game_window::TOO_SMALL);
    EXPECT_EQ(error_of([&] { game_window::client_rect(os, 3, true); }), game_window::TOO_SMALL);
    EXPECT_EQ(error_of([&] { game_window::client_rect(os, 4, true); }), game_window::NOT_FOUND);
    EXPECT_EQ(error_of([&] { game_window::client_rect(os, platform::NO_WINDOW, true); }),
              game_window::NOT_FOUND);
}

TEST(ForegroundTarget, TakesTheGameAndRefusesOurOwnWindowOrNone) {
    FakePlatform os;
    os.add_window(7, GAME_PID, {0, 0, 1280, 720});
    // Carries the program's own process id, which is what gets it refused; its size would have
    // been fine.
    os.add_window(8, os.own_pid(), {0, 0, 1280, 720});
    os.set_foreground(7);
    EXPECT_EQ(game_window::foreground_target(os, true), 7u);
    os.set_foreground(8);
    EXPECT_EQ(error_of([&] { game_window::foreground_target(os, true); }),
              game_window::SWITCH_TO_GAME);
    os.set_foreground(platform::NO_WINDOW);
    EXPECT_EQ(error_of([&] { game_window::foreground_target(os, true); }), game_window::NOT_FOUND);
}

// The area starts at (100, 50) and is 1280x720, so x ends before 1380 and y before 770, making
// (1379, 769) the last point inside. Another program's window on top does not matter, but one of
// ours does.
TEST(CursorOnGame, InsideTheHalfOpenRectangleAndNotOverOurWindows) {
    FakePlatform os;
    os.add_window(7, GAME_PID, {100, 50, 1280, 720});
    os.add_window(9, 777, {300, 300, 50, 50});             // another program over the game
    os.add_window(8, os.own_pid(), {600, 300, 50, 50});    // ours over the game
    struct Case {
        std::optional<platform::Point> at;
        bool expected;
    };
    const Case cases[] = {
        {platform::Point{100, 50}, true},
        {platform::Point{1379, 769}, true},
        {platform::Point{1380, 60}, false},   // one right of the client area
        {platform::Point{99, 60}, false},
        {platform::Point{310, 310}, true},
        {platform::Point{610, 310}, false},
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        os.set_pointer(c.at);
        EXPECT_EQ(game_window::cursor_on_game(os, 7, true), c.expected)
            << (c.at ? c.at->x : -1) << "," << (c.at ? c.at->y : -1);
    }
    // The point lies inside the old area, so the closed window must raise an error and not just
    // answer false.
    os.set_pointer(platform::Point{200, 200});
    os.close_window(7);
    EXPECT_EQ(error_of([&] { game_window::cursor_on_game(os, 7, true); }), game_window::NOT_FOUND);
}

}  // namespace
