#include "platform/x11/x11_platform.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <opencv2/imgproc.hpp>

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

#include "platform/bgrx.h"
#include "platform/posix/fault_handler.h"
#include "platform/posix/process.h"

namespace platform::x11 {
namespace {

// --- X error trapping -------------------------------------------------------------------------
// Xlib's default handler ends the process on any protocol error, and a window may vanish
// between two of our calls at any time. The handler is process-wide, so errors on connections
// that are not ours (Tk's) go on to whichever handler was there before.

struct Trap {
    Display* display = nullptr;
    int error = 0;
};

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

// Collects the X errors of the calls made while it lives; sync() waits for their replies.
class ErrorScope {
public:
    explicit ErrorScope(Display* display) : previous_(active_trap) {
        trap_.display = display;
        active_trap = &trap_;
    }
    ~ErrorScope() { active_trap = previous_; }
    ErrorScope(const ErrorScope&) = delete;
    ErrorScope& operator=(const ErrorScope&) = delete;
    // Round trip; the first error code seen, 0 when none.
    int sync() {
        XSync(trap_.display, False);
        return trap_.error;
    }
    int error() const { return trap_.error; }
    // After a request that waits for its reply: the errors of every request before it have
    // arrived by then, so no further round trip is needed. The first error code, 0 when none.
    int replied() const { return trap_.error; }

private:
    Trap trap_;
    Trap* previous_;
};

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

constexpr int kIconicState = 3;  // WM_STATE value of a minimised window (ICCCM)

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

// A connection for screen grabs, with a shared-memory segment when the server is local: the
// picture then needs no trip through the socket (a third of the time of a rail-strip grab).
struct GrabConnection {
    Display* d = nullptr;
    bool shm_usable = false;
    XShmSegmentInfo segment{};
    std::size_t capacity = 0;
    // The desktop's size as the last grab found it; 0 before the first.
    unsigned root_w = 0, root_h = 0;

    explicit GrabConnection(Display* display) : d(display), shm_usable(XShmQueryExtension(d) != 0) {
        segment.shmid = -1;
    }
    ~GrabConnection() {
        drop_segment();
        close_display(d);
    }
    GrabConnection(const GrabConnection&) = delete;
    GrabConnection& operator=(const GrabConnection&) = delete;

    void drop_segment() {
        if (capacity == 0) return;
        ErrorScope scope(d);
        XShmDetach(d, &segment);
        scope.sync();
        shmdt(segment.shmaddr);
        capacity = 0;
    }

    // A segment of at least `bytes`; false (and no shared memory from then on) when the server
    // cannot attach it, for instance over a network.
    bool ensure_segment(std::size_t bytes) {
        if (!shm_usable) return false;
        if (capacity >= bytes) return true;
        drop_segment();
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return shm_usable = false;
        void* at = shmat(id, nullptr, 0);
        // Marked for removal at once: it goes away with the last detach, even after a crash.
        shmctl(id, IPC_RMID, nullptr);
        if (at == reinterpret_cast<void*>(-1)) return shm_usable = false;
        segment.shmid = id;
        segment.shmaddr = static_cast<char*>(at);
        segment.readOnly = False;
        ErrorScope scope(d);
        if (!XShmAttach(d, &segment) || scope.sync() != 0) {
            shmdt(at);
            return shm_usable = false;
        }
        capacity = bytes;
        return true;
    }
};

}  // namespace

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

    ~Impl() {
        grab_pool.clear();
        if (dpy != nullptr) close_display(dpy);
    }

    // One property of a window as 32-bit items; empty when absent or the window is gone.
    std::vector<unsigned long> property32(Window w, Atom property, Atom type) {
        if (w == 0) return {};
        return items32(xc, ask_property(xc, w, property, type));
    }

    // The ancestor of `w` that is a child of the root (the frame under a window manager, Tk's
    // wrapper without one); 0 when `w` is gone or is the root.
    Window root_child(Window w) {
        ErrorScope scope(dpy);
        while (w != 0 && w != root) {
            Window r = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (!XQueryTree(dpy, w, &r, &parent, &children, &n)) return 0;
            if (children != nullptr) XFree(children);
            if (parent == root) return w;
            w = parent;
        }
        return 0;
    }

    bool has_wm_state(Window w) {
        return !property32(w, wm_state, AnyPropertyType).empty();
    }

    // The application's own window inside a window-manager frame: the first window carrying
    // WM_STATE (ICCCM). Without a window manager nobody sets WM_STATE and the frame is the
    // window itself.
    Window client_of(Window top) {
        if (top == 0 || has_wm_state(top)) return top;
        std::vector<Window> level{top};
        for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
            std::vector<Window> next;
            for (Window w : level) {
                ErrorScope scope(dpy);
                Window r = 0, parent = 0, *children = nullptr;
                unsigned int n = 0;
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

    Window toplevel(Window w) { return client_of(root_child(w)); }

    // The focus window's toplevel, asked many times a second while fishing: walking the tree
    // again costs three round trips without a window manager. A window keeps its toplevel
    // unless it is framed again, which shows here within the half second.
    Window focus_window = 0, focus_toplevel = 0;
    std::chrono::steady_clock::time_point focus_walked{};
    Window focus_top(Window focus) {
        const auto now = std::chrono::steady_clock::now();
        if (focus != focus_window || now - focus_walked > std::chrono::milliseconds(500)) {
            focus_toplevel = toplevel(focus);
            focus_window = focus;
            focus_walked = now;
        }
        return focus_toplevel;
    }

    // WM_STATE iconic or _NET_WM_STATE hidden: both asked now, answered by minimised().
    struct MinimisedAsk {
        xcb_get_property_cookie_t state, net;
    };
    MinimisedAsk ask_minimised(Window w) {
        return {ask_property(xc, w, wm_state, wm_state), ask_property(xc, w, net_wm_state, XA_ATOM)};
    }
    bool minimised(const MinimisedAsk& ask) {
        const auto state = items32(xc, ask.state);
        const auto net = items32(xc, ask.net);
        if (!state.empty() && state[0] == kIconicState) return true;
        return std::find(net.begin(), net.end(), net_wm_state_hidden) != net.end();
    }

    std::unique_ptr<GrabConnection> lease_grab_connection() {
        {
            std::lock_guard lock(pool_mutex);
            if (!grab_pool.empty()) {
                auto c = std::move(grab_pool.back());
                grab_pool.pop_back();
                return c;
            }
        }
        return std::make_unique<GrabConnection>(open_display(name));
    }

    void return_grab_connection(std::unique_ptr<GrabConnection> c) {
        std::lock_guard lock(pool_mutex);
        grab_pool.push_back(std::move(c));
    }

    // Cuts the overlay's pixels of exactly the colour key out of its shape.
    void cut_colour_key(Window w, Rgb key);
    bool mirror_overlay(Window w, Overlay& o);
    void refresh_mirror(Window w, Overlay& o);
    // Handles what the server told us about overlays; every GUI-thread call starts with it.
    void pump();
};

namespace {

// Copies an XImage into an RGB picture of its size.
void image_to_rgb(XImage* img, cv::Mat dst) {
    if (img->bits_per_pixel == 32 && img->byte_order == LSBFirst && img->red_mask == 0xff0000 &&
        img->green_mask == 0xff00 && img->blue_mask == 0xff) {
        // A plain loop: OpenCV would hand a grab this size to its thread pool, whose workers
        // then spin after every round.
        for (int y = 0; y < img->height; ++y) {
            const auto* src = reinterpret_cast<const std::uint8_t*>(img->data) +
                              static_cast<std::size_t>(y) * static_cast<std::size_t>(img->bytes_per_line);
            pixels::bgrx_row_to_rgb(src, dst.ptr<std::uint8_t>(y), img->width);
        }
        return;
    }
    auto shift_of = [](unsigned long mask) {
        int s = 0;
        while (mask != 0 && (mask & 1UL) == 0) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    auto scale = [](unsigned long v, unsigned long mask, int shift) -> std::uint8_t {
        const unsigned long max = mask >> shift;
        return max == 0 ? 0 : static_cast<std::uint8_t>(((v & mask) >> shift) * 255 / max);
    };
    const int rs = shift_of(img->red_mask), gs = shift_of(img->green_mask),
              bs = shift_of(img->blue_mask);
    for (int y = 0; y < img->height; ++y) {
        auto* row = dst.ptr<cv::Vec3b>(y);
        for (int x = 0; x < img->width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            row[x] = {scale(p, img->red_mask, rs), scale(p, img->green_mask, gs),
                      scale(p, img->blue_mask, bs)};
        }
    }
}

// Runs of pixels that are not of the key colour, row by row: the shape that shows them.
std::vector<XRectangle> unkeyed_runs(const cv::Mat& rgb, Rgb key) {
    std::vector<XRectangle> keep;
    const auto keyed = [&](const cv::Vec3b& p) { return p[0] == key.r && p[1] == key.g && p[2] == key.b; };
    for (int y = 0; y < rgb.rows; ++y) {
        const auto* row = rgb.ptr<cv::Vec3b>(y);
        int x = 0;
        while (x < rgb.cols) {
            while (x < rgb.cols && keyed(row[x])) ++x;
            const int start = x;
            while (x < rgb.cols && !keyed(row[x])) ++x;
            if (x > start) {
                keep.push_back({static_cast<short>(start), static_cast<short>(y),
                                static_cast<unsigned short>(x - start), 1});
            }
        }
    }
    return keep;
}

}  // namespace

bool X11Platform::Impl::mirror_overlay(Window w, Overlay& o) {
    if (!composite || damage_event < 0) return false;
    ErrorScope scope(dpy);
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(dpy, w, &attrs) || scope.sync() != 0) return false;
    XCompositeRedirectWindow(dpy, w, CompositeRedirectManual);
    if (scope.sync() != 0) return false;  // BadAccess: a compositing manager redirects already

    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixmap = None;
    a.border_pixel = 0;
    a.colormap = attrs.colormap;
    o.mirror = XCreateWindow(dpy, root, attrs.x, attrs.y, static_cast<unsigned>(std::max(attrs.width, 1)),
                             static_cast<unsigned>(std::max(attrs.height, 1)), 0, attrs.depth,
                             InputOutput, attrs.visual,
                             CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWColormap, &a);
    XShapeCombineRectangles(dpy, o.mirror, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XSelectInput(dpy, w, StructureNotifyMask);  // to learn when the toolkit destroys it
    o.damage = XDamageCreate(dpy, w, XDamageReportNonEmpty);
    if (scope.sync() != 0) {
        if (o.mirror != 0) XDestroyWindow(dpy, o.mirror);
        XCompositeUnredirectWindow(dpy, w, CompositeRedirectManual);
        XSync(dpy, False);
        o.mirror = 0;
        o.damage = 0;
        return false;
    }
    return true;
}

void X11Platform::Impl::refresh_mirror(Window w, Overlay& o) {
    o.dirty = false;
    ErrorScope scope(dpy);
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(dpy, w, &attrs) || scope.sync() != 0 || attrs.map_state != IsViewable) {
        return;
    }
    // Acknowledge first: drawing that lands while we copy raises a new notice.
    XDamageSubtract(dpy, o.damage, None, None);
    const Pixmap content = XCompositeNameWindowPixmap(dpy, w);
    XImage* img = XGetImage(dpy, content, 0, 0, static_cast<unsigned>(attrs.width),
                            static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    if (img == nullptr || scope.sync() != 0) {
        if (img != nullptr) XDestroyImage(img);
        XFreePixmap(dpy, content);
        XSync(dpy, False);
        return;
    }
    // An image of a pixmap carries no visual, so no colour masks: take the window's.
    img->red_mask = attrs.visual->red_mask;
    img->green_mask = attrs.visual->green_mask;
    img->blue_mask = attrs.visual->blue_mask;
    cv::Mat rgb(attrs.height, attrs.width, CV_8UC3);
    image_to_rgb(img, rgb);
    XDestroyImage(img);
    std::vector<XRectangle> keep = unkeyed_runs(rgb, o.key);

    // The copy becomes the mirror's background, which the server repaints by itself whenever
    // the mirror is exposed.
    const Pixmap copy = XCreatePixmap(dpy, o.mirror, static_cast<unsigned>(attrs.width),
                                      static_cast<unsigned>(attrs.height),
                                      static_cast<unsigned>(attrs.depth));
    GC gc = XCreateGC(dpy, copy, 0, nullptr);
    XCopyArea(dpy, content, copy, gc, 0, 0, static_cast<unsigned>(attrs.width),
              static_cast<unsigned>(attrs.height), 0, 0);
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, content);
    XShapeCombineRectangles(dpy, o.mirror, ShapeBounding, 0, 0, keep.data(),
                            static_cast<int>(keep.size()), ShapeSet, YXBanded);
    XSetWindowBackgroundPixmap(dpy, o.mirror, copy);
    XFreePixmap(dpy, copy);  // the server keeps it while it is the background
    XClearWindow(dpy, o.mirror);
    scope.sync();
}

void X11Platform::Impl::pump() {
    if (overlays.empty()) return;
    // What has arrived so far, without a round trip (this runs before every call): a notice
    // still on its way is handled at the next call, a few milliseconds later.
    while (XPending(dpy) > 0) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == damage_event + XDamageNotify) {
            const auto* d = reinterpret_cast<const XDamageNotifyEvent*>(&e);
            if (auto it = overlays.find(d->drawable); it != overlays.end()) it->second.dirty = true;
        } else if (e.type == DestroyNotify) {
            if (auto it = overlays.find(e.xdestroywindow.window); it != overlays.end()) {
                ErrorScope scope(dpy);
                if (it->second.mirror != 0) XDestroyWindow(dpy, it->second.mirror);
                scope.sync();
                overlays.erase(it);
            }
        }
    }
    for (auto& [w, o] : overlays) {
        if (o.mirror != 0 && o.shown && o.dirty) refresh_mirror(w, o);
    }
}

void X11Platform::Impl::cut_colour_key(Window w, Rgb key) {
    ErrorScope scope(dpy);
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(dpy, w, &attrs) || attrs.map_state != IsViewable) return;
    // Start from the whole window so that parts cut away before show what is drawn there now.
    XShapeCombineMask(dpy, w, ShapeBounding, 0, 0, 0, ShapeSet);
    XSync(dpy, False);
    XImage* img = XGetImage(dpy, w, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
    if (img == nullptr || scope.sync() != 0) {
        if (img != nullptr) XDestroyImage(img);
        return;
    }
    cv::Mat rgb(attrs.height, attrs.width, CV_8UC3);
    image_to_rgb(img, rgb);
    XDestroyImage(img);
    std::vector<XRectangle> keep = unkeyed_runs(rgb, key);
    XShapeCombineRectangles(dpy, w, ShapeBounding, 0, 0, keep.data(), static_cast<int>(keep.size()),
                            ShapeSet, YXBanded);
    scope.sync();
}

X11Platform::X11Platform(const std::string& display_name) : impl_(std::make_unique<Impl>()) {
    impl_->name = display_name;
    impl_->dpy = open_display(display_name);
    Display* d = impl_->dpy;
    impl_->xc = XGetXCBConnection(d);
    impl_->root = DefaultRootWindow(d);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
        throw Error("the X server has no XTest extension");
    }
    if (!XShapeQueryExtension(d, &event_base, &error_base)) {
        throw Error("the X server has no Shape extension");
    }
    int composite_major = 0, composite_minor = 2;
    impl_->composite = XCompositeQueryExtension(d, &event_base, &error_base) &&
                       XCompositeQueryVersion(d, &composite_major, &composite_minor) &&
                       (composite_major > 0 || composite_minor >= 2);  // NameWindowPixmap
    int damage_error = 0;
    if (XDamageQueryExtension(d, &event_base, &damage_error)) impl_->damage_event = event_base;
    impl_->net_active_window = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    impl_->net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
    impl_->wm_state = XInternAtom(d, "WM_STATE", False);
    impl_->net_wm_state = XInternAtom(d, "_NET_WM_STATE", False);
    impl_->net_wm_state_hidden = XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);
    impl_->net_wm_state_above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    impl_->net_wm_state_skip_taskbar = XInternAtom(d, "_NET_WM_STATE_SKIP_TASKBAR", False);
    impl_->net_wm_state_skip_pager = XInternAtom(d, "_NET_WM_STATE_SKIP_PAGER", False);
    const std::pair<VirtualKey, KeySym> keys[] = {
        {VirtualKey::F9, XK_F9},
        {VirtualKey::F10, XK_F10},
        {VirtualKey::F11, XK_F11},
        {VirtualKey::LeftCtrl, XK_Control_L},
        {VirtualKey::RightCtrl, XK_Control_R},
    };
    for (const auto& [vk, sym] : keys) impl_->hotkeys[vk] = XKeysymToKeycode(d, sym);
}

X11Platform::~X11Platform() = default;

int X11Platform::keycode_for_scan(int scan) {
    // X keycodes run 8..255; the evdev keymap puts scan code s at s + 8.
    return scan >= 1 && scan <= 247 ? scan + 8 : 0;
}

// --- input -------------------------------------------------------------------------------------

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
        if (it == impl_->hotkeys.end() || it->second == 0) continue;
        const KeyCode c = it->second;
        out[i] = ((map[c / 8] >> (c % 8)) & 1) != 0;
    }
    return out;
}

// --- windows -----------------------------------------------------------------------------------

WindowId X11Platform::foreground_window() {
    impl_->pump();
    xcb_connection_t* c = impl_->xc;
    // The window manager's answer and the focus, for when there is none, in one trip.
    const auto active_asked = ask_property(c, impl_->root, impl_->net_active_window, XA_WINDOW);
    const auto focus_asked = xcb_get_input_focus(c);
    const auto active = items32(c, active_asked);
    XcbReply<xcb_get_input_focus_reply_t> focus;
    focus.reply = xcb_get_input_focus_reply(c, focus_asked, &focus.error);
    if (!active.empty()) return active[0];  // a window manager keeps it; 0 when none is active
    if (!focus) return 0;
    const Window w = focus.reply->focus;
    if (w == None || w == PointerRoot || w == impl_->root) return 0;
    return impl_->focus_top(w);
}

std::uint32_t X11Platform::window_pid(WindowId window) {
    impl_->pump();
    auto pid = impl_->property32(window, impl_->net_wm_pid, XA_CARDINAL);
    if (pid.empty()) {
        const Window top = impl_->toplevel(window);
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
    return impl_->client_of(child);
}

WindowId X11Platform::toplevel_of(std::uint64_t native_id) {
    impl_->pump();
    const Window top = impl_->toplevel(native_id);
    return top != 0 ? top : native_id;
}

bool X11Platform::mark_as_ours(WindowId window) {
    impl_->pump();
    if (window == 0) return false;
    ErrorScope scope(impl_->dpy);
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    XChangeProperty(impl_->dpy, window, impl_->net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    return scope.sync() == 0;
}

// --- capture -----------------------------------------------------------------------------------

cv::Mat X11Platform::grab(const Box& box) {
    cv::Mat out;
    grab_to(box, out);
    return out;
}

namespace {

// The part of `box` on the desktop (of the size `conn` last found) into `out`, the rest black.
// False, with the reason, when the server gave no picture.
bool grab_within(GrabConnection& conn, const Box& box, cv::Mat& out, std::string& failure) {
    Display* d = conn.d;
    ErrorScope scope(d);
    const Window root = DefaultRootWindow(d);
    // The root window is the virtual desktop; whatever lies outside it stays black.
    const int x0 = std::max(box.x0, 0), y0 = std::max(box.y0, 0);
    const int x1 = static_cast<int>(std::min<long long>(box.x1, conn.root_w));
    const int y1 = static_cast<int>(std::min<long long>(box.y1, conn.root_h));
    // Only what lies off the desktop is cleared; the grab writes the rest.
    if (x0 != box.x0 || y0 != box.y0 || x1 != box.x1 || y1 != box.y1) out.setTo(cv::Scalar::all(0));
    if (x1 <= x0 || y1 <= y0) return true;
    const unsigned w = static_cast<unsigned>(x1 - x0), h = static_cast<unsigned>(y1 - y0);
    cv::Mat target = out(cv::Rect(x0 - box.x0, y0 - box.y0, x1 - x0, y1 - y0));
    if (conn.shm_usable) {
        const int screen = DefaultScreen(d);
        XImage* img = XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap,
                                      nullptr, &conn.segment, w, h);
        if (img != nullptr) {
            const std::size_t bytes = static_cast<std::size_t>(img->bytes_per_line) * h;
            bool done = false;
            if (conn.ensure_segment(bytes)) {
                img->data = conn.segment.shmaddr;
                img->obdata = reinterpret_cast<char*>(&conn.segment);
                done = XShmGetImage(d, root, img, x0, y0, AllPlanes) != 0 && scope.replied() == 0;
                if (done) image_to_rgb(img, target);
            }
            img->data = nullptr;  // the segment is ours, not the image's
            XDestroyImage(img);
            if (done) return true;
        }
    }

    XImage* img = XGetImage(d, root, x0, y0, w, h, AllPlanes, ZPixmap);
    if (img == nullptr) {
        const int code = scope.sync();
        failure = "screen grab failed: " + (code != 0 ? x_error_text(d, code) : "no image");
        return false;
    }
    image_to_rgb(img, target);
    XDestroyImage(img);
    return true;
}

}  // namespace

void X11Platform::grab_to(const Box& box, cv::Mat& out) {
    if (box.x1 < box.x0 || box.y1 < box.y0) {
        throw std::invalid_argument("grab box has a negative size");
    }
    if (box.width() == 0 || box.height() == 0) {
        out = cv::Mat::zeros(box.height(), box.width(), CV_8UC3);
        return;
    }
    out.create(box.height(), box.width(), CV_8UC3);

    // One connection per concurrent grab; it goes back to the pool however the grab ends.
    struct Lease {
        Impl* impl;
        std::unique_ptr<GrabConnection> c;
        ~Lease() { impl->return_grab_connection(std::move(c)); }
    } lease{impl_.get(), impl_->lease_grab_connection()};
    GrabConnection& conn = *lease.c;
    Display* d = conn.d;

    xcb_connection_t* xc = XGetXCBConnection(d);
    const auto root = static_cast<xcb_window_t>(DefaultRootWindow(d));
    auto desktop_size = [&](xcb_get_geometry_cookie_t asked) {
        XcbReply<xcb_get_geometry_reply_t> size;
        size.reply = xcb_get_geometry_reply(xc, asked, &size.error);
        if (!size) throw Error("screen grab: cannot read the root window's size");
        return std::pair<unsigned, unsigned>{size.reply->width, size.reply->height};
    };
    // The desktop's size is asked along with the picture, one trip for both; should it have
    // changed since the last grab (or be unknown, before the first), the picture is taken
    // again within the new size.
    for (int attempt = 0;; ++attempt) {
        const auto asked = xcb_get_geometry(xc, root);
        std::string failure;
        bool grabbed = false;
        try {
            grabbed = grab_within(conn, box, out, failure);
        } catch (...) {
            xcb_discard_reply(xc, asked.sequence);
            throw;
        }
        const auto [w, h] = desktop_size(asked);
        const bool same = w == conn.root_w && h == conn.root_h;
        conn.root_w = w;
        conn.root_h = h;
        if (same || attempt > 0) {
            if (!grabbed) throw Error(failure);
            return;
        }
    }
}

// --- overlays ----------------------------------------------------------------------------------

void X11Platform::make_overlay(WindowId window, Rgb key) {
    impl_->pump();
    Display* d = impl_->dpy;
    ErrorScope scope(d);
    // An empty input shape: every click goes to the window beneath.
    XShapeCombineRectangles(d, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    // Never given the focus, never managed (so never activated or decorated).
    XWMHints* hints = XGetWMHints(d, window);
    XWMHints fresh{};
    XWMHints* h = hints != nullptr ? hints : &fresh;
    h->flags |= InputHint;
    h->input = False;
    XSetWMHints(d, window, h);
    if (hints != nullptr) XFree(hints);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    XChangeWindowAttributes(d, window, CWOverrideRedirect, &attrs);
    // For window managers that honour them: above others, out of taskbar and pager.
    const Atom states[] = {impl_->net_wm_state_above, impl_->net_wm_state_skip_taskbar,
                           impl_->net_wm_state_skip_pager};
    XChangeProperty(d, window, impl_->net_wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states), 3);
    if (const int code = scope.sync(); code != 0) {
        throw Error("cannot make window an overlay: " + x_error_text(d, code));
    }
    auto [it, fresh_overlay] = impl_->overlays.try_emplace(window);
    it->second.key = key;
    if (fresh_overlay) impl_->mirror_overlay(window, it->second);
    it->second.dirty = true;
}

bool X11Platform::is_overlay(WindowId window) {
    impl_->pump();
    if (window == 0) return false;
    Display* d = impl_->dpy;
    ErrorScope scope(d);
    int count = -1, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(d, window, ShapeInput, &count, &ordering);
    if (rects != nullptr) XFree(rects);
    XWMHints* hints = XGetWMHints(d, window);
    const bool no_focus = hints != nullptr && (hints->flags & InputHint) && !hints->input;
    if (hints != nullptr) XFree(hints);
    return scope.sync() == 0 && count == 0 && no_focus;
}

void X11Platform::place_overlay(WindowId window, const Rect& screen) {
    impl_->pump();
    Display* d = impl_->dpy;
    const auto it = impl_->overlays.find(window);
    Impl::Overlay* o = it != impl_->overlays.end() ? &it->second : nullptr;
    const unsigned w = static_cast<unsigned>(std::max(screen.width, 1));
    const unsigned h = static_cast<unsigned>(std::max(screen.height, 1));
    {
        ErrorScope scope(d);
        XMoveResizeWindow(d, window, screen.left, screen.top, w, h);
        // Override-redirect: mapping and raising give it no focus.
        XMapRaised(d, window);
        if (o != nullptr && o->mirror != 0) {
            XMoveResizeWindow(d, o->mirror, screen.left, screen.top, w, h);
            XMapRaised(d, o->mirror);
        }
        if (const int code = scope.sync(); code != 0) {
            throw Error("cannot place overlay: " + x_error_text(d, code));
        }
    }
    if (o == nullptr) return;
    if (o->mirror != 0) {
        // The copy moves with the mirror: it is taken again only when it was hidden, when the
        // size changed or when something was drawn since (a notice still on its way is
        // handled at the next call).
        const bool same = o->shown && o->width == w && o->height == h;
        o->shown = true;
        o->width = w;
        o->height = h;
        if (!same || o->dirty) impl_->refresh_mirror(window, *o);
    } else {
        impl_->cut_colour_key(window, o->key);
    }
}

void X11Platform::hide_window(WindowId window) {
    impl_->pump();
    Display* d = impl_->dpy;
    ErrorScope scope(d);
    if (auto it = impl_->overlays.find(window); it != impl_->overlays.end() && it->second.mirror != 0) {
        XUnmapWindow(d, it->second.mirror);
        it->second.shown = false;
    }
    XUnmapWindow(d, window);
    if (const int code = scope.sync(); code != 0) {
        throw Error("cannot hide window: " + x_error_text(d, code));
    }
}

// --- process set-up: nothing of it exists under X11 ----------------------------------------------

bool X11Platform::set_app_user_model_id(const std::string&) { return false; }
bool X11Platform::drop_current_dir_from_library_path() { return false; }
bool X11Platform::make_dpi_aware() { return false; }
bool X11Platform::set_dark_title_bar(WindowId, bool) { return false; }
bool X11Platform::set_redraw(WindowId, bool) { return false; }

bool X11Platform::install_fault_handler(int fd) { return posix::install_fault_handler(fd); }
int X11Platform::open_append(const std::filesystem::path& path) { return posix::open_append(path); }

ProcessResult X11Platform::run_process(const std::vector<std::string>& argv, double timeout_seconds) {
    return posix::run_process(argv, timeout_seconds);
}

ProcessResult X11Platform::run_process_in(const std::filesystem::path& folder,
                                          const std::vector<std::string>& argv, double timeout_seconds) {
    return posix::run_process(argv, timeout_seconds, folder);
}

void X11Platform::start_process(const std::filesystem::path& folder, const std::vector<std::string>& argv) {
    posix::start_process(argv, folder);
}

}  // namespace platform::x11

namespace platform {

std::unique_ptr<Platform> make_platform() { return std::make_unique<x11::X11Platform>(); }

}  // namespace platform
