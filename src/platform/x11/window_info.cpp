/*
 * Answers questions about windows: which one is in front, which process owns it, where it lies and
 * whether it is minimised. XCB requests are sent together before their replies are read, so
 * several answers can share one round trip; the other calls use Xlib under an ErrorScope. An id
 * may name a toolkit's inner window or a window manager's frame, so lookups climb to the root's
 * direct child and then search down for the client window.
 */
#include "platform/x11/impl.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace platform::x11 {
namespace {

constexpr int kIconicState = 3;  // WM_STATE value of a minimised window (ICCCM)

}  // namespace

std::vector<unsigned long> X11Platform::Impl::property32(Window w, Atom property, Atom type) {
    if (w == 0) return {};
    return items32(xc, ask_property(xc, w, property, type));
}

// Climbs parent by parent until the parent is the root, which ends at the window manager's frame
// when the window was reparented, or at w itself when it already sits on the root. Gives 0 for
// window 0, for the root and when a query fails on the way.
Window X11Platform::Impl::root_child(Window w) {
    ErrorScope scope(dpy);
    while (w != 0 && w != root) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, w, &r, &parent, &children, &n)) return 0;
        // Only the parent is wanted, but XQueryTree allocates the child list all the same.
        if (children != nullptr) XFree(children);
        if (parent == root) return w;
        w = parent;
    }
    return 0;
}

bool X11Platform::Impl::has_wm_state(Window w) {
    return !property32(w, wm_state, AnyPropertyType).empty();
}

// Searches breadth first for a window with WM_STATE, which window managers set on clients and not
// on their own frames. Four rounds check descendants down to four levels below top. When none has
// the property, as without a window manager, top stands for itself.
Window X11Platform::Impl::client_of(Window top) {
    if (top == 0 || has_wm_state(top)) return top;
    std::vector<Window> level{top};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<Window> next;
        for (Window w : level) {
            ErrorScope scope(dpy);
            Window r = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            // A window that has gone since it was listed is skipped; the rest of its level is
            // still searched.
            if (!XQueryTree(dpy, w, &r, &parent, &children, &n)) continue;
            for (unsigned int i = 0; i < n; ++i) {
                if (has_wm_state(children[i])) {
                    Window found = children[i];
                    XFree(children);
                    return found;
                }
                next.push_back(children[i]);
            }
            if (children != nullptr) XFree(children);
        }
        level.swap(next);
    }
    return top;
}

Window X11Platform::Impl::toplevel(Window w) { return client_of(root_child(w)); }

// The walk costs several round trips, so its result is kept while the focus stays the same, for up
// to 500 ms. Calls at 0, 200 and 400 ms share one walk; a call at 600 ms walks again, which picks
// up a window reparented in between.
Window X11Platform::Impl::focus_top(Window focus) {
    const auto now = std::chrono::steady_clock::now();
    if (focus != focus_window || now - focus_walked > std::chrono::milliseconds(500)) {
        focus_toplevel = toplevel(focus);
        focus_window = focus;
        focus_walked = now;
    }
    return focus_toplevel;
}

// Only sends the two requests; minimised() reads the replies, so a caller can put other requests
// into the same trip.
X11Platform::Impl::MinimisedAsk X11Platform::Impl::ask_minimised(Window w) {
    return {ask_property(xc, w, wm_state, wm_state), ask_property(xc, w, net_wm_state, XA_ATOM)};
}

bool X11Platform::Impl::minimised(const MinimisedAsk& ask) {
    const auto state = items32(xc, ask.state);
    const auto net = items32(xc, ask.net);
    // Either sign is enough: the iconic state in the first item of WM_STATE, or the hidden atom
    // anywhere in _NET_WM_STATE.
    if (!state.empty() && state[0] == kIconicState) return true;
    return std::find(net.begin(), net.end(), net_wm_state_hidden) != net.end();
}

WindowId X11Platform::foreground_window() {
    impl_->pump();
    xcb_connection_t* c = impl_->xc;
    // The window manager's answer and the focus, for when there is none, in one trip.
    const auto active_asked = ask_property(c, impl_->root, impl_->net_active_window, XA_WINDOW);
    const auto focus_asked = xcb_get_input_focus(c);
    const auto active = items32(c, active_asked);
    XcbReply<xcb_get_input_focus_reply_t> focus;
    // Read even when the active window already gives the answer: an uncollected reply would stay
    // queued on the connection.
    focus.reply = xcb_get_input_focus_reply(c, focus_asked, &focus.error);
    if (!active.empty()) return active[0];  // a window manager keeps it; 0 when none is active
    if (!focus) return 0;
    const Window w = focus.reply->focus;
    // None and PointerRoot are special focus values, not windows that could be walked.
    if (w == None || w == PointerRoot || w == impl_->root) return 0;
    return impl_->focus_top(w);
}

std::uint32_t X11Platform::window_pid(WindowId window) {
    impl_->pump();
    auto pid = impl_->property32(window, impl_->net_wm_pid, XA_CARDINAL);
    if (pid.empty()) {
        const Window top = impl_->toplevel(window);
        // An inner window may carry no pid of its own, so its top-level client is asked, unless
        // that is the window just tried.
        if (top != 0 && top != window) pid = impl_->property32(top, impl_->net_wm_pid, XA_CARDINAL);
    }
    return pid.empty() ? 0 : static_cast<std::uint32_t>(pid[0]);
}

std::uint32_t X11Platform::own_pid() { return static_cast<std::uint32_t>(::getpid()); }

bool X11Platform::window_exists(WindowId window) {
    impl_->pump();
    if (window == 0) return false;
    ErrorScope scope(impl_->dpy);
    XWindowAttributes attrs{};
    const bool ok = XGetWindowAttributes(impl_->dpy, window, &attrs) != 0;
    return ok && scope.sync() == 0;
}

bool X11Platform::window_minimised(WindowId window) {
    impl_->pump();
    if (window == 0) return false;
    return impl_->minimised(impl_->ask_minimised(window));
}

std::optional<Rect> X11Platform::client_rect(WindowId window) {
    impl_->pump();
    if (window == 0) return std::nullopt;
    xcb_connection_t* c = impl_->xc;
    const auto w = static_cast<xcb_window_t>(window);
    // Size, place and state in one trip: this is asked every round while fishing.
    const auto size_asked = xcb_get_geometry(c, w);
    // Geometry gives a position relative to the parent, which may be a frame. Translating the
    // window's own origin to the root gives its place on the screen.
    const auto place_asked = xcb_translate_coordinates(c, w, static_cast<xcb_window_t>(impl_->root), 0, 0);
    const auto state_asked = impl_->ask_minimised(window);
    XcbReply<xcb_get_geometry_reply_t> size;
    size.reply = xcb_get_geometry_reply(c, size_asked, &size.error);
    XcbReply<xcb_translate_coordinates_reply_t> place;
    place.reply = xcb_translate_coordinates_reply(c, place_asked, &place.error);
    const bool minimised = impl_->minimised(state_asked);
    if (!size || !place || !place.reply->same_screen) return std::nullopt;
    const int sx = place.reply->dst_x, sy = place.reply->dst_y;
    // As on Windows, a minimised window has an empty client area.
    if (minimised) return Rect{sx, sy, 0, 0};
    return Rect{sx, sy, static_cast<int>(size.reply->width), static_cast<int>(size.reply->height)};
}

std::optional<int> X11Platform::window_dpi(WindowId) { return std::nullopt; }

std::optional<Point> X11Platform::pointer() {
    impl_->pump();
    ErrorScope scope(impl_->dpy);
    Window r = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    const bool same_screen =
        XQueryPointer(impl_->dpy, impl_->root, &r, &child, &rx, &ry, &wx, &wy, &mask) != 0;
    if (!same_screen || scope.sync() != 0) return std::nullopt;
    return Point{rx, ry};
}

WindowId X11Platform::window_at(Point screen) {
    impl_->pump();
    ErrorScope scope(impl_->dpy);
    Window child = 0;
    int x = 0, y = 0;
    // The server passes over windows whose input shape leaves the point out (click-through).
    if (!XTranslateCoordinates(impl_->dpy, impl_->root, impl_->root, screen.x, screen.y, &x, &y,
                               &child) ||
        scope.sync() != 0 || child == None) {
        return 0;
    }
    // The child found is already a direct child of the root, so only the downward search is
    // needed.
    return impl_->client_of(child);
}

WindowId X11Platform::toplevel_of(std::uint64_t native_id) {
    impl_->pump();
    const Window top = impl_->toplevel(native_id);
    // With no top-level to be found, the caller gets its own id back and not 0.
    return top != 0 ? top : native_id;
}

bool X11Platform::mark_as_ours(WindowId window) {
    impl_->pump();
    if (window == 0) return false;
    ErrorScope scope(impl_->dpy);
    // Xlib reads format 32 data as an array of longs, even where a long has 64 bits, so the pid
    // must be widened before its address is passed.
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    XChangeProperty(impl_->dpy, window, impl_->net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    return scope.sync() == 0;
}

}  // namespace platform::x11
