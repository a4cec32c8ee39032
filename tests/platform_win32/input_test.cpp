// Scan-code keys and left-button clicks sent with SendInput, as a window of this process
// receives them; the key state as GetAsyncKeyState reports it.
#include <gtest/gtest.h>

#include "platform/win32/input.h"
#include "platform/win32/window_info.h"
#include "test_window.h"

namespace pw = platform::win32;
using pelq_test::pump_until;
using pelq_test::TestWindow;

namespace {

TEST(InputRecord, KeyRecordCarriesOnlyTheScanCode) {
    static_assert(sizeof(INPUT) == 40, "the record SendInput is told about");
    struct Case {
        bool down;
        DWORD flags;
    } cases[] = {{true, KEYEVENTF_SCANCODE}, {false, KEYEVENTF_SCANCODE | KEYEVENTF_KEYUP}};
    for (const Case& c : cases) {
        const INPUT in = pw::key_record(57, c.down);
        EXPECT_EQ(in.type, static_cast<DWORD>(INPUT_KEYBOARD));
        EXPECT_EQ(in.ki.wVk, 0);
        EXPECT_EQ(in.ki.wScan, 57);
        EXPECT_EQ(in.ki.dwFlags, c.flags) << "down=" << c.down;
        EXPECT_EQ(in.ki.time, 0u);
        EXPECT_EQ(in.ki.dwExtraInfo, 0u);
    }
}

TEST(InputRecord, ButtonRecordClicksWherePointerIs) {
    struct Case {
        bool down;
        DWORD flags;
    } cases[] = {{true, MOUSEEVENTF_LEFTDOWN}, {false, MOUSEEVENTF_LEFTUP}};
    for (const Case& c : cases) {
        const INPUT in = pw::left_button_record(c.down);
        EXPECT_EQ(in.type, static_cast<DWORD>(INPUT_MOUSE));
        EXPECT_EQ(in.mi.dx, 0);
        EXPECT_EQ(in.mi.dy, 0);
        EXPECT_EQ(in.mi.mouseData, 0u);
        // No move and no absolute flag.
        EXPECT_EQ(in.mi.dwFlags, c.flags) << "down=" << c.down;
        EXPECT_EQ(in.mi.time, 0u);
        EXPECT_EQ(in.mi.dwExtraInfo, 0u);
    }
}

class InputTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window.bring_to_front()); }
    TestWindow window{platform::Rect{300, 250, 400, 300}};
};

TEST_F(InputTest, FocusedWindowReceivesEachGameKeyByScanCode) {
    // The keys every feature sends: A D Space W E R, Left Ctrl, the skill keys, 1 to 5.
    const int scans[] = {30, 32, 57, 17, 18, 19, 29, 16, 33, 46, 47, 34, 45, 2, 3, 4, 5, 6};
    for (int scan : scans) {
        window.keys.clear();
        ASSERT_TRUE(pw::send_key(scan, true)) << scan;
        ASSERT_TRUE(pump_until([&] { return !window.keys.empty(); })) << "no key-down for " << scan;
        ASSERT_TRUE(pw::send_key(scan, false)) << scan;
        ASSERT_TRUE(pump_until([&] { return window.keys.size() >= 2; })) << "no key-up for " << scan;
        ASSERT_EQ(window.keys.size(), 2u) << scan;
        const auto& down = window.keys[0];
        const auto& up = window.keys[1];
        EXPECT_TRUE(down.message == WM_KEYDOWN || down.message == WM_SYSKEYDOWN) << scan;
        EXPECT_TRUE(up.message == WM_KEYUP || up.message == WM_SYSKEYUP) << scan;
        EXPECT_EQ(down.scan, scan);
        EXPECT_EQ(up.scan, scan);
        EXPECT_FALSE(down.extended) << scan;
        EXPECT_FALSE(up.extended) << scan;
    }
}

TEST_F(InputTest, ScanCodeThatDoesNotFitIsNotSent) {
    for (int bad : {0, -1, 256, 0x1e1e}) {
        window.keys.clear();
        EXPECT_FALSE(pw::send_key(bad, true)) << bad;
        // The next good key is the first thing that arrives.
        ASSERT_TRUE(pw::send_key(30, true));
        ASSERT_TRUE(pump_until([&] { return !window.keys.empty(); }));
        EXPECT_EQ(window.keys.front().scan, 30) << "after " << bad;
        ASSERT_TRUE(pw::send_key(30, false));
        ASSERT_TRUE(pump_until([&] { return window.keys.size() >= 2; }));
    }
}

TEST_F(InputTest, LeftButtonClicksAtThePointerWithoutMovingIt) {
    const POINT at{300 + 123, 250 + 77};
    ASSERT_TRUE(::SetCursorPos(at.x, at.y));
    ASSERT_TRUE(pump_until([&] { return pw::pointer() == platform::Point{at.x, at.y}; }));
    ASSERT_TRUE(pw::send_left_button(true));
    ASSERT_TRUE(pump_until([&] { return !window.clicks.empty(); }));
    ASSERT_TRUE(pw::send_left_button(false));
    ASSERT_TRUE(pump_until([&] { return window.clicks.size() >= 2; }));
    ASSERT_EQ(window.clicks.size(), 2u);
    EXPECT_EQ(window.clicks[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(window.clicks[1].message, static_cast<UINT>(WM_LBUTTONUP));
    for (const auto& c : window.clicks) {
        EXPECT_EQ(c.x, 123);
        EXPECT_EQ(c.y, 77);
    }
    EXPECT_EQ(pw::pointer(), (platform::Point{at.x, at.y}));
}

// Wine does not update the asynchronous key state for scan-code events (their virtual key stays
// 0 there; Windows fills it in from the scan code), so the state is driven here by virtual-key
// events, which it does track.
bool send_virtual_key(int vk, bool down) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = static_cast<WORD>(vk);
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    // Right Ctrl is the extended key of the pair.
    if (vk == VK_RCONTROL) in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    return ::SendInput(1, &in, sizeof in) == 1;
}

// Presses until the state shows the key down. Wine brings its key state into line with the X
// server's keyboard when the focus arrives there, which can undo an injected press that came
// just before; a press that never shows still fails.
bool press_until_down(int vk, platform::VirtualKey key) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!send_virtual_key(vk, true)) return false;
        if (pump_until([&] { return pw::key_down(key); }, 1.5)) return true;
    }
    return false;
}

TEST_F(InputTest, KeyStateFollowsEachHotkey) {
    using platform::VirtualKey;
    for (VirtualKey key : {VirtualKey::F9, VirtualKey::F10, VirtualKey::F11, VirtualKey::LeftCtrl,
                           VirtualKey::RightCtrl}) {
        const int vk = static_cast<int>(key);
        EXPECT_FALSE(pw::key_down(key)) << vk;
        EXPECT_TRUE(press_until_down(vk, key)) << "not down: " << vk;
        ASSERT_TRUE(send_virtual_key(vk, false));
        EXPECT_TRUE(pump_until([&] { return !pw::key_down(key); })) << "still down: " << vk;
    }
}

TEST_F(InputTest, KeyStateFollowsScanCodeKeys) {
    if (pelq_test::under_wine()) GTEST_SKIP() << "Wine keeps no key state for scan-code events";
    using platform::VirtualKey;
    struct Case {
        int scan;
        VirtualKey key;
    } cases[] = {{0x43, VirtualKey::F9}, {0x44, VirtualKey::F10}, {0x57, VirtualKey::F11},
                 {0x1d, VirtualKey::LeftCtrl}};
    for (const Case& c : cases) {
        ASSERT_TRUE(pw::send_key(c.scan, true));
        EXPECT_TRUE(pump_until([&] { return pw::key_down(c.key); })) << "not down: " << c.scan;
        ASSERT_TRUE(pw::send_key(c.scan, false));
        EXPECT_TRUE(pump_until([&] { return !pw::key_down(c.key); })) << "still down: " << c.scan;
    }
}

TEST_F(InputTest, KeyStateTellsTheTwoControlKeysApart) {
    using platform::VirtualKey;
    ASSERT_TRUE(press_until_down(VK_LCONTROL, VirtualKey::LeftCtrl));
    EXPECT_FALSE(pw::key_down(VirtualKey::RightCtrl));
    EXPECT_FALSE(pw::key_down(VirtualKey::F9));
    ASSERT_TRUE(send_virtual_key(VK_LCONTROL, false));
    EXPECT_TRUE(pump_until([&] { return !pw::key_down(VirtualKey::LeftCtrl); }));
}

}  // namespace
