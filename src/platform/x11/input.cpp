/*
 * Sends key and button events through XTest and reads key state from the server's bitmap of
 * pressed keys. Sending and reading both pump pending overlay events first. A send succeeds only
 * when the request was queued and the following sync brought back no X error.
 */
#include "platform/x11/impl.h"

#include <cstddef>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace platform::x11 {

int X11Platform::keycode_for_scan(int scan) {
    // X keycodes run 8..255; the evdev keymap puts scan code s at s + 8.
    return scan >= 1 && scan <= 247 ? scan + 8 : 0;
}

bool X11Platform::send_key(int scan, bool down) {
    impl_->pump();
    const int code = keycode_for_scan(scan);
    if (code == 0) return false;
    ErrorScope scope(impl_->dpy);
    const bool queued = XTestFakeKeyEvent(impl_->dpy, static_cast<unsigned>(code), down ? True : False,
                                          CurrentTime) != 0;
    return queued && scope.sync() == 0;
}

bool X11Platform::send_left_button(bool down) {
    impl_->pump();
    ErrorScope scope(impl_->dpy);
    const bool queued = XTestFakeButtonEvent(impl_->dpy, Button1, down ? True : False, CurrentTime) != 0;
    return queued && scope.sync() == 0;
}

bool X11Platform::key_down(VirtualKey key) { return keys_down({key})[0]; }

std::vector<bool> X11Platform::keys_down(const std::vector<VirtualKey>& keys) {
    impl_->pump();
    std::vector<bool> out(keys.size(), false);
    char map[32] = {0};
    ErrorScope scope(impl_->dpy);
    XQueryKeymap(impl_->dpy, map);
    if (scope.replied() != 0) return out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto it = impl_->hotkeys.find(keys[i]);
        // A key without an entry, or one whose keysym has no keycode (stored as 0), reads as up.
        if (it == impl_->hotkeys.end() || it->second == 0) continue;
        const KeyCode c = it->second;
        // One bit per keycode, eight to a byte: keycode 67 is bit 3 of byte 8.
        out[i] = ((map[c / 8] >> (c % 8)) & 1) != 0;
    }
    return out;
}

}  // namespace platform::x11
