#pragma once
// The child's side of a test window (see test_window.h): the flag SIGTERM and SIGINT raise,
// a steady clock, the score file's atomic rewrite and the plain X11 window itself.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace test_window::child
