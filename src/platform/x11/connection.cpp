#include "platform/x11/impl.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace platform::x11 {
namespace {

// Xlib's default handler ends the process on any protocol error, and a window may vanish
// between two of our calls at any time. The handler is process-wide, so errors on connections
// that are not ours (Tk's) go on to whichever handler was there before.
thread_local Trap* active_trap = nullptr;
XErrorHandler previous_handler = nullptr;
std::mutex displays_mutex;
std::set<Display*> our_displays;

int on_x_error(Display* display, XErrorEvent* event) {
    if (active_trap != nullptr && active_trap->display == display) {
        if (active_trap->error == 0) active_trap->error = event->error_code;
        return 0;
    }
    {
        std::lock_guard lock(displays_mutex);
        if (our_displays.count(display) != 0) return 0;  // a late reply to a call we gave up on
    }
    return previous_handler != nullptr ? previous_handler(display, event) : 0;
}

// Once per process, before our first connection: Xlib's own locking (grabs run on worker
// threads) and our error handler.
void prepare_xlib() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        previous_handler = XSetErrorHandler(on_x_error);
    });
}

}  // namespace

ErrorScope::ErrorScope(Display* display) : previous_(active_trap) {
    trap_.display = display;
    active_trap = &trap_;
}

ErrorScope::~ErrorScope() { active_trap = previous_; }

Display* open_display(const std::string& name) {
    prepare_xlib();
    // A busy server's listen queue refuses connections for a moment (EAGAIN): try again a few
    // times before giving up, about two seconds in all.
    Display* d = nullptr;
    for (int attempt = 0; attempt < 25 && d == nullptr; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10 * attempt, 100)));
        d = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    }
    if (d == nullptr) {
        const char* env = std::getenv("DISPLAY");
        throw Error("cannot open X display " +
                    (name.empty() ? std::string(env ? env : "(DISPLAY unset)") : name));
    }
    std::lock_guard lock(displays_mutex);
    our_displays.insert(d);
    return d;
}

void close_display(Display* d) {
    {
        std::lock_guard lock(displays_mutex);
        our_displays.erase(d);
    }
    XCloseDisplay(d);
}

std::string x_error_text(Display* d, int code) {
    char text[256] = {0};
    XGetErrorText(d, code, text, sizeof text);
    return std::string(text) + " (X error " + std::to_string(code) + ")";
}

std::vector<unsigned long> items32(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    XcbReply<xcb_get_property_reply_t> r;
    r.reply = xcb_get_property_reply(c, cookie, &r.error);
    std::vector<unsigned long> out;
    if (r && r.reply->format == 32) {
        const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(r.reply));
        out.assign(items, items + xcb_get_property_value_length(r.reply) / 4);
    }
    return out;
}

xcb_get_property_cookie_t ask_property(xcb_connection_t* c, Window w, Atom property, Atom type) {
    return xcb_get_property(c, 0, static_cast<xcb_window_t>(w), static_cast<xcb_atom_t>(property),
                            static_cast<xcb_atom_t>(type), 0, 1024);
}

}  // namespace platform::x11
