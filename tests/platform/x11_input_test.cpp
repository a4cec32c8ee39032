// Keys and the button sent through XTest reach the focused window as the game would see them,
// and the key-state poll follows real key presses.
#include "platform/x_fixture.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using pelq_test::pixel;
using platform::VirtualKey;

// The scan code is what gets sent; sym is the unshifted symbol the server's keymap must give for
// the key that arrives, a check that does not rest on keycode arithmetic.
struct GameKey {
    const char* name;
    int scan;
    KeySym sym;
};

// Every key the program sends, by set-1 scan code.
const GameKey kGameKeys[] = {
    {"A", 30, XK_a},      {"D", 32, XK_d},         {"W", 17, XK_w}, {"E", 18, XK_e},
    {"R", 19, XK_r},      {"Space", 57, XK_space}, {"LeftCtrl", 29, XK_Control_L},
    {"Q", 16, XK_q},      {"F", 33, XK_f},         {"C", 46, XK_c}, {"V", 47, XK_v},
    {"G", 34, XK_g},      {"X", 45, XK_x},         {"1", 2, XK_1},  {"2", 3, XK_2},
    {"3", 4, XK_3},       {"4", 5, XK_4},          {"5", 6, XK_5},
};

// Adds nothing to the fixture; a type of its own gives these tests their own suite name.
class X11Input : public pelq_test::XFixture {};

TEST_F(X11Input, EveryGameKeyReachesTheFocusedWindowByScanCode) {
    Window w = make_window(100, 100, 200, 150, pixel(40, 40, 40));
    // X delivers key events to the focused window, so the focus must be set before the first send.
    focus(w);
    drain();
    for (const GameKey& k : kGameKeys) {
        SCOPED_TRACE(k.name);
        XEvent e;
        ASSERT_TRUE(platform->send_key(k.scan, true));
        ASSERT_TRUE(wait_event(w, KeyPress, &e));
        // An X keycode here is the set-1 scan code plus 8: A is 30 and arrives as 38, Space is 57
        // and arrives as 65.
        EXPECT_EQ(static_cast<int>(e.xkey.keycode), k.scan + 8);
        // Group 0, level 0 is the key's plain symbol, whatever modifiers are down.
        EXPECT_EQ(XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(e.xkey.keycode), 0, 0), k.sym);
        // Each key is released before the next is pressed, so Left Ctrl is not held while the keys
        // after it are tested.
        ASSERT_TRUE(platform->send_key(k.scan, false));
        ASSERT_TRUE(wait_event(w, KeyRelease, &e));
        EXPECT_EQ(static_cast<int>(e.xkey.keycode), k.scan + 8);
    }
}

TEST_F(X11Input, ScanCodesWithoutAnXKeycodeAreRefusedAndSendNothing) {
    Window w = make_window(100, 100, 200, 150, pixel(40, 40, 40));
    focus(w);
    drain();
    // Keycodes end at 255, so 247 is the last scan code that fits: 248 would give 256. Scan code
    // -1 would give 7, below the lowest legal keycode, 8. Zero would land on 8 but is refused too.
    for (int scan : {0, -1, 248, 1000}) {
        SCOPED_TRACE(scan);
        EXPECT_FALSE(platform->send_key(scan, true));
        EXPECT_EQ(platform::x11::X11Platform::keycode_for_scan(scan), 0);
    }
    // Checked once after the loop, so a press from any of the four codes would show here.
    EXPECT_TRUE(no_event(w, KeyPress));
}

TEST_F(X11Input, LeftButtonLandsAtThePointer) {
    Window w = make_window(300, 200, 200, 100, pixel(10, 80, 10));
    // Button events go to the window under the pointer, so no focus is set. Their coordinates
    // count from the window's corner: 350 - 300 = 50 and 260 - 200 = 60.
    warp(350, 260);
    drain();
    XEvent e;
    ASSERT_TRUE(platform->send_left_button(true));
    ASSERT_TRUE(wait_event(w, ButtonPress, &e));
    EXPECT_EQ(e.xbutton.button, static_cast<unsigned>(Button1));
    EXPECT_EQ(e.xbutton.x, 50);
    EXPECT_EQ(e.xbutton.y, 60);
    ASSERT_TRUE(platform->send_left_button(false));
    ASSERT_TRUE(wait_event(w, ButtonRelease, &e));
    EXPECT_EQ(e.xbutton.button, static_cast<unsigned>(Button1));
}

// The presses come from the test's own XTest calls, so key_down is checked without relying on
// send_key.
TEST_F(X11Input, KeyStateFollowsPressesOfEveryHotkey) {
    const std::pair<VirtualKey, KeySym> hotkeys[] = {
        {VirtualKey::F9, XK_F9},
        {VirtualKey::F10, XK_F10},
        {VirtualKey::F11, XK_F11},
        {VirtualKey::LeftCtrl, XK_Control_L},
        {VirtualKey::RightCtrl, XK_Control_R},
    };
    for (const auto& [vk, sym] : hotkeys) {
        SCOPED_TRACE(static_cast<int>(vk));
        const KeyCode code = XKeysymToKeycode(dpy, sym);
        // XKeysymToKeycode gives 0 when no key carries the symbol, and then there would be no key
        // to press.
        ASSERT_NE(code, 0);
        EXPECT_FALSE(platform->key_down(vk));
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        // Flushes the request and waits until the server has handled it; otherwise key_down could
        // ask before the key is down.
        XSync(dpy, False);
        EXPECT_TRUE(platform->key_down(vk));
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        XSync(dpy, False);
        EXPECT_FALSE(platform->key_down(vk));
    }
}

TEST_F(X11Input, SeveralKeysFromOneLookInTheOrderAsked) {
    ASSERT_TRUE(platform->send_key(67, true));  // F9
    ASSERT_TRUE(platform->send_key(29, true));  // Left Ctrl
    // One answer per key asked, in the order of the question and not of the presses. Right Ctrl
    // staying false also shows that the two Ctrl keys are told apart.
    EXPECT_EQ(platform->keys_down({VirtualKey::F10, VirtualKey::F9, VirtualKey::RightCtrl, VirtualKey::LeftCtrl}),
              (std::vector<bool>{false, true, false, true}));
    // The server keeps a key down until its release is sent, so both are let go again.
    ASSERT_TRUE(platform->send_key(67, false));
    ASSERT_TRUE(platform->send_key(29, false));
    EXPECT_EQ(platform->keys_down({VirtualKey::F9, VirtualKey::LeftCtrl}), (std::vector<bool>{false, false}));
    EXPECT_TRUE(platform->keys_down({}).empty());
}

TEST_F(X11Input, HotkeysSentAsScanCodesShowInTheKeyState) {
    // F9, F10, F11 and Left Ctrl are plain set-1 keys: 67, 68, 87, 29.
    const std::pair<VirtualKey, int> keys[] = {
        {VirtualKey::F9, 67}, {VirtualKey::F10, 68}, {VirtualKey::F11, 87}, {VirtualKey::LeftCtrl, 29}};
    for (const auto& [vk, scan] : keys) {
        SCOPED_TRACE(scan);
        // No XSync follows: the key must already show in the key state once send_key has returned.
        ASSERT_TRUE(platform->send_key(scan, true));
        EXPECT_TRUE(platform->key_down(vk));
        ASSERT_TRUE(platform->send_key(scan, false));
        EXPECT_FALSE(platform->key_down(vk));
    }
}

}  // namespace
