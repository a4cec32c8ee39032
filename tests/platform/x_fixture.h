#pragma once
// Real X windows for the X11 tests, made on a connection of the test's own so that the events
// the windows receive show what the platform layer really sent.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <poll.h>

#include "platform/x11/x11_platform.h"

// Xlib's macros (None, Bool, Status, ...) clash with C++ names: X comes after everything else.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pelq_test {

// 24-bit TrueColor pixel value of an RGB colour (Xvfb's default visual).
inline unsigned long pixel(int r, int g, int b) {
    return (static_cast<unsigned long>(r) << 16) | (static_cast<unsigned long>(g) << 8) |
           static_cast<unsigned long>(b);
}

class XFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (DISPLAY unset)";
        // A loaded server may refuse a connection for a moment; the layer retries as well.
        for (int attempt = 0; attempt < 25 && dpy == nullptr; ++attempt) {
            if (attempt > 0) poll(nullptr, 0, 100);
            dpy = XOpenDisplay(nullptr);
        }
        ASSERT_NE(dpy, nullptr) << "cannot open the display";
        root = DefaultRootWindow(dpy);
        platform = std::make_unique<platform::x11::X11Platform>();
    }

    void TearDown() override {
        platform.reset();
        if (dpy != nullptr) {
            for (Window w : made) XDestroyWindow(dpy, w);
            XSync(dpy, False);
            XCloseDisplay(dpy);
        }
    }

    // An unmanaged window (as under Xvfb, where no window manager runs) with a plain
    // background, mapped and exposed.
    Window make_window(int x, int y, int w, int h, unsigned long background, Window parent = 0,
                       long events = KeyPressMask | KeyReleaseMask | ButtonPressMask |
                                     ButtonReleaseMask | ExposureMask | StructureNotifyMask) {
        XSetWindowAttributes a{};
        a.background_pixel = background;
        a.override_redirect = True;
        a.event_mask = events | ExposureMask | StructureNotifyMask;
        Window win = XCreateWindow(dpy, parent ? parent : root, x, y, static_cast<unsigned>(w),
                                   static_cast<unsigned>(h), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
        if (parent == 0) made.push_back(win);  // children go with their parent
        XMapRaised(dpy, win);
        XEvent e;
        EXPECT_TRUE(wait_event(win, Expose, &e)) << "window was never exposed";
        return win;
    }

    void fill(Window w, int x, int y, int width, int height, unsigned long colour) {
        GC gc = XCreateGC(dpy, w, 0, nullptr);
        XSetForeground(dpy, gc, colour);
        XFillRectangle(dpy, w, gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFreeGC(dpy, gc);
        XSync(dpy, False);
    }

    void focus(Window w) {
        XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
        XSync(dpy, False);
    }

    void warp(int x, int y) {
        XWarpPointer(dpy, None, root, 0, 0, 0, 0, x, y);
        XSync(dpy, False);
    }

    // Waits up to `timeout` for an event of `type` on `w`; other events are dropped.
    bool wait_event(Window w, int type, XEvent* out,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            while (XPending(dpy) > 0) {
                XNextEvent(dpy, out);
                if (out->xany.window == w && out->type == type) return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left.count()));
        }
    }

    // True when no event of `type` for `w` is queued. The platform's calls end in a round trip,
    // and so does ours here: whatever the server sent for them has arrived by now.
    bool no_event(Window w, int type) {
        XSync(dpy, False);
        XEvent e;
        return !wait_event(w, type, &e, std::chrono::milliseconds(0));
    }

    void drain() {
        XSync(dpy, False);
        XEvent e;
        while (XPending(dpy) > 0) XNextEvent(dpy, &e);
    }

    Display* dpy = nullptr;
    Window root = 0;
    std::vector<Window> made;  // top-level windows to destroy at the end
    std::unique_ptr<platform::x11::X11Platform> platform;
};

}  // namespace pelq_test
