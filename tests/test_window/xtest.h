#pragma once
// Real pointer and key events on the test display, through XTest, and the input focus. The
// button is let go when the object goes, so a failed test never leaves it down; keys are the
// test's to let go.
#include <cstdlib>
#include <string>

#include "tk/interp.h"

// Xlib's macros clash with C++ names: X comes after everything else.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace test_window {

class XInput {
public:
    XInput() : dpy_(XOpenDisplay(nullptr)) {}
    ~XInput() {
        if (!dpy_) return;
        XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);  // never leave the button down
        XSync(dpy_, False);
        XCloseDisplay(dpy_);
    }
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    explicit operator bool() const { return dpy_ != nullptr; }
    Display* display() const { return dpy_; }

    void pointer_to(int x, int y) {
        XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
        XSync(dpy_, False);
    }
    void button(bool down) {
        XTestFakeButtonEvent(dpy_, 1, down ? True : False, CurrentTime);
        XSync(dpy_, False);
    }
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(dpy_, XKeysymToKeycode(dpy_, sym), down ? True : False, CurrentTime);
        XSync(dpy_, False);
    }
    void escape() {
        key(XK_Escape, true);
        key(XK_Escape, false);
    }
    void focus(Window w) {
        XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
        XSync(dpy_, False);
    }
    // What a window manager sends for Alt+F4 or a title bar's close button.
    void close_request(tk::Interp& in, const std::string& toplevel) {
        const Window frame = std::strtoul(in.call({"wm", "frame", toplevel}).str().c_str(), nullptr, 0);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = frame;
        e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy_, frame, False, NoEventMask, &e);
        XSync(dpy_, False);
    }

private:
    Display* dpy_;
};

}  // namespace test_window
