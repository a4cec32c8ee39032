#pragma once
// The child's side of a test window (see test_window.h): the flag SIGTERM and SIGINT raise,
// a steady clock, the score file's atomic rewrite, and the Xlib set-up every test window
// shares: the display, the plain window, pictures put into it, key edges and the wait.
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test_window::child {

inline volatile std::sig_atomic_t quit = 0;

// From here on SIGTERM and SIGINT only raise `quit`, so the main loop writes its last score.
inline void quit_on_signals() {
    std::signal(SIGTERM, [](int) { quit = 1; });
    std::signal(SIGINT, [](int) { quit = 1; });
}

inline double now_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The test reads the file while it is rewritten: it sees the old text or the new, never half.
inline void write_atomic(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
}

// A window of its own at (x, y), mapped and raised: never managed, so it keeps its place and
// size; it tells our pid as a managed window would. It takes key, focus and expose events
// and `more_events`.
inline Window make_window(Display* dpy, int x, int y, int width, int height, unsigned long background,
                          long more_events = 0, const char* name = nullptr) {
    XSetWindowAttributes a{};
    a.background_pixel = background;
    a.override_redirect = True;
    a.event_mask = KeyPressMask | KeyReleaseMask | ExposureMask | FocusChangeMask | more_events;
    const Window win = XCreateWindow(dpy, RootWindow(dpy, DefaultScreen(dpy)), x, y, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(dpy, win, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (name != nullptr) XStoreName(dpy, win, name);
    XMapRaised(dpy, win);
    return win;
}

// The display of $DISPLAY, where a held key repeats presses only (no fake releases); null,
// with a line on stderr naming `who`, when there is none.
inline Display* open_display(const char* who) {
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", who);
        return nullptr;
    }
    Bool supported = False;
    XkbSetDetectableAutoRepeat(dpy, True, &supported);
    return dpy;
}

// The first line the test waits for, once every window is up: "window <id> [<id> ...]".
inline void announce(Display* dpy, const std::vector<Window>& windows) {
    XSync(dpy, False);
    std::printf("window");
    for (const Window w : windows) std::printf(" %lu", static_cast<unsigned long>(w));
    std::printf("\n");
    std::fflush(stdout);
}

// An image over 32-bit BGRA pixels the caller keeps; drop_image frees it but not the pixels.
inline XImage* image_over(Display* dpy, unsigned char* pixels, int width, int height, std::size_t stride) {
    const int screen = DefaultScreen(dpy);
    return XCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap, 0,
                        reinterpret_cast<char*>(pixels), static_cast<unsigned>(width), static_cast<unsigned>(height),
                        32, static_cast<int>(stride));
}

inline void drop_image(XImage* image) {
    image->data = nullptr;
    XDestroyImage(image);
}

// Key presses and releases as the game sees them: the server's repeats of a held key dropped.
template <class Key>
class KeyEdges {
public:
    // Whether the event changes the key's state (a repeat does not).
    bool take(const Key& key, bool press) {
        if (press == (down_.count(key) != 0)) return false;
        if (press) down_.insert(key); else down_.erase(key);
        return true;
    }

private:
    std::set<Key> down_;
};

// Sleeps until the connection has something to read or `seconds` pass.
inline void wait_for_events(Display* dpy, double seconds) {
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(dpy), &fds);
    const double s = std::max(0.0, seconds);
    const double whole = std::floor(s);
    timeval tv{static_cast<time_t>(whole), static_cast<suseconds_t>((s - whole) * 1e6)};
    select(ConnectionNumber(dpy) + 1, &fds, nullptr, nullptr, &tv);
}

}  // namespace test_window::child
