#include "platform/x11/impl.h"

#include <algorithm>
#include <vector>

#include <opencv2/core.hpp>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/shape.h>

namespace platform::x11 {
namespace {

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

}  // namespace platform::x11
