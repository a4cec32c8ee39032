#pragma once
// What the files of the X11 layer share: the error trap, the XCB reply helpers, the grab
// connections and X11Platform's state. Only the files in this folder include it.
#include "platform/x11/x11_platform.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <xcb/xcb.h>

namespace platform::x11 {

// --- connection and errors (connection.cpp) ---------------------------------------------------

struct Trap {
    Display* display = nullptr;
    int error = 0;
};

// Collects the X errors of the calls made while it lives; sync() waits for their replies.
class ErrorScope {
public:
    explicit ErrorScope(Display* display);
    ~ErrorScope();
    ErrorScope(const ErrorScope&) = delete;
    ErrorScope& operator=(const ErrorScope&) = delete;
    // Round trip; the first error code seen, 0 when none.
    int sync() {
        XSync(trap_.display, False);
        return trap_.error;
    }
    // After a request that waits for its reply: the errors of every request before it have
    // arrived by then, so no further round trip is needed. The first error code, 0 when none.
    int replied() const { return trap_.error; }

private:
    Trap trap_;
    Trap* previous_;
};

// A connection of ours (its stray errors are dropped); Error when the display cannot be opened.
Display* open_display(const std::string& name);
void close_display(Display* d);
std::string x_error_text(Display* d, int code);

// Several questions asked at once through the connection's XCB side cost one trip to the
// server instead of one each. Errors come back with the replies, never to Xlib's handler.
template <typename Reply>
struct XcbReply {
    Reply* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    XcbReply() = default;
    XcbReply(const XcbReply&) = delete;
    XcbReply& operator=(const XcbReply&) = delete;
    ~XcbReply() {
        std::free(reply);
        std::free(error);
    }
    explicit operator bool() const { return reply != nullptr && error == nullptr; }
};

// The 32-bit items of a property; empty when it is absent, of another type or format, or the
// window is gone.
std::vector<unsigned long> items32(xcb_connection_t* c, xcb_get_property_cookie_t cookie);

xcb_get_property_cookie_t ask_property(xcb_connection_t* c, Window w, Atom property, Atom type);

// --- capture (capture.cpp) --------------------------------------------------------------------

// A connection for screen grabs, with a shared-memory segment when the server is local: the
// picture then needs no trip through the socket (a third of the time of a rail-strip grab).
struct GrabConnection {
    Display* d = nullptr;
    bool shm_usable = false;
    XShmSegmentInfo segment{};
    std::size_t capacity = 0;
    // The desktop's size as the last grab found it; 0 before the first.
    unsigned root_w = 0, root_h = 0;

    explicit GrabConnection(Display* display);
    ~GrabConnection();
    GrabConnection(const GrabConnection&) = delete;
    GrabConnection& operator=(const GrabConnection&) = delete;

    void drop_segment();

    // A segment of at least `bytes`; false (and no shared memory from then on) when the server
    // cannot attach it, for instance over a network.
    bool ensure_segment(std::size_t bytes);
};

// Copies an XImage into an RGB picture of its size.
void image_to_rgb(XImage* img, cv::Mat dst);

// --- the state of one X11Platform ---------------------------------------------------------------

struct X11Platform::Impl {
    std::string name;
    Display* dpy = nullptr;
    xcb_connection_t* xc = nullptr;  // dpy's own XCB side
    Window root = 0;
    Atom net_active_window = 0, net_wm_pid = 0, wm_state = 0, net_wm_state = 0,
         net_wm_state_hidden = 0, net_wm_state_above = 0, net_wm_state_skip_taskbar = 0,
         net_wm_state_skip_pager = 0;
    std::map<VirtualKey, KeyCode> hotkeys;

    // X11 has no colour key. An overlay's own window is redirected off screen (Composite), so
    // the toolkit always draws all of it, and a mirror window shows a copy of its pixels with
    // the key-coloured ones cut out of the mirror's shape. The mirror is refreshed at every
    // placement and, after the toolkit has drawn (Damage), at the next call on the GUI thread.
    // Without Composite (a compositing manager holds the redirection) the overlay's own shape
    // is cut at each placement instead.
    struct Overlay {
        Rgb key{};
        Window mirror = 0;
        Damage damage = 0;
        bool shown = false;
        bool dirty = false;
        unsigned width = 0, height = 0;  // as last placed
    };
    std::map<Window, Overlay> overlays;
    bool composite = false;
    int damage_event = -1;

    std::mutex pool_mutex;
    std::vector<std::unique_ptr<GrabConnection>> grab_pool;

    ~Impl();

    // Window queries (window_info.cpp).
    // One property of a window as 32-bit items; empty when absent or the window is gone.
    std::vector<unsigned long> property32(Window w, Atom property, Atom type);

    // The ancestor of `w` that is a child of the root (the frame under a window manager, Tk's
    // wrapper without one); 0 when `w` is gone or is the root.
    Window root_child(Window w);

    bool has_wm_state(Window w);

    // The application's own window inside a window-manager frame: the first window carrying
    // WM_STATE (ICCCM). Without a window manager nobody sets WM_STATE and the frame is the
    // window itself.
    Window client_of(Window top);

    Window toplevel(Window w);

    // The focus window's toplevel, asked many times a second while fishing: walking the tree
    // again costs three round trips without a window manager. A window keeps its toplevel
    // unless it is framed again, which shows here within the half second.
    Window focus_window = 0, focus_toplevel = 0;
    std::chrono::steady_clock::time_point focus_walked{};
    Window focus_top(Window focus);

    // WM_STATE iconic or _NET_WM_STATE hidden: both asked now, answered by minimised().
    struct MinimisedAsk {
        xcb_get_property_cookie_t state, net;
    };
    MinimisedAsk ask_minimised(Window w);
    bool minimised(const MinimisedAsk& ask);

    // Grab connections (capture.cpp).
    std::unique_ptr<GrabConnection> lease_grab_connection();
    void return_grab_connection(std::unique_ptr<GrabConnection> c);

    // Overlays (overlay.cpp).
    // Cuts the overlay's pixels of exactly the colour key out of its shape.
    void cut_colour_key(Window w, Rgb key);
    bool mirror_overlay(Window w, Overlay& o);
    void refresh_mirror(Window w, Overlay& o);
    // Handles what the server told us about overlays; every GUI-thread call starts with it.
    void pump();
};

}  // namespace platform::x11
