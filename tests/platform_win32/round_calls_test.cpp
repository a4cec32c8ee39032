// The Win32 calls of one fishing round as the program makes them through the platform: the
// hotkeys, the window in front, the game's client area, one grab of the rail strip and the
// bands above it. Counted through the import table and printed per call.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "call_count.h"
#include "platform/win32/capture.h"
#include "platform/win32/input.h"
#include "platform/win32/window_info.h"
#include "test_window.h"

namespace pw = platform::win32;
using platform::Box;
using platform::Rect;
using platform::VirtualKey;
using pelq_test::CallCount;
using pelq_test::TestWindow;

namespace {

// The grab of a 1920 x 1080 game: its rail strip and the three bands above.
constexpr Box ROUND_GRAB{388, 444, 1532, 652};
constexpr int ROUNDS = 50;

void one_round(platform::WindowId game, std::vector<std::uint8_t>& picture) {
    // The platform answers several keys with one key_down each.
    for (const VirtualKey k : {VirtualKey::F10, VirtualKey::F9, VirtualKey::LeftCtrl, VirtualKey::RightCtrl})
        (void)pw::key_down(k);
    if (pw::foreground_window() != game) return;
    (void)pw::client_rect(game);
    pw::grab_into(ROUND_GRAB, picture.data(), static_cast<std::size_t>(ROUND_GRAB.width()) * 3);
}

// Each counted call that the rounds made, per round.
std::map<std::string, double> per_round(platform::WindowId game) {
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(ROUND_GRAB.width()) * ROUND_GRAB.height() * 3);
    // What the first grab makes is no part of a round.
    one_round(game, picture);
    CallCount count;
    for (int i = 0; i < ROUNDS; ++i) one_round(game, picture);
    std::map<std::string, double> out;
    for (const auto& [name, n] : count.counts())
        if (n > 0) out[name] = static_cast<double>(n) / ROUNDS;
    return out;
}

void print(const char* title, const std::map<std::string, double>& calls) {
    double total = 0;
    std::printf("Win32 calls of one fishing round, %s:\n", title);
    for (const auto& [name, n] : calls) {
        std::printf("  %-22s %5.2f\n", name.c_str(), n);
        total += n;
    }
    std::printf("  %-22s %5.2f\n", "all", total);
}

TEST(RoundCalls, EachQuestionOnceAndTheGrabKeepsWhatItAsked) {
    TestWindow game{Rect{100, 50, 1600, 900}};
    ASSERT_TRUE(game.bring_to_front());
    // Without a watch of the displays every grab asks for the monitors and a screen device.
    const auto unwatched = per_round(game.id());
    print("displays not watched", unwatched);
    pw::DisplayWatch watch;
    ASSERT_TRUE(watch.active());
    const auto watched = per_round(game.id());
    print("displays watched, as the program runs", watched);
    // Key by key: a look at all keys at once (GetKeyboardState) tells only what this thread's
    // own messages did, not a hotkey pressed over the game.
    const std::map<std::string, double> want{{"GetAsyncKeyState", 4}, {"GetForegroundWindow", 1},
                                             {"GetClientRect", 1},    {"ClientToScreen", 1},
                                             {"BitBlt", 1},           {"GdiFlush", 1}};
    EXPECT_EQ(watched, want);
    EXPECT_EQ(unwatched.at("EnumDisplayMonitors"), 1);
    EXPECT_EQ(unwatched.at("GetDC"), 1);
}

}  // namespace
