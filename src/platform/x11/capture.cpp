#include "platform/x11/impl.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <opencv2/core.hpp>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <xcb/xcb.h>

#include "platform/bgrx.h"

namespace platform::x11 {

GrabConnection::GrabConnection(Display* display) : d(display), shm_usable(XShmQueryExtension(d) != 0) {
    segment.shmid = -1;
}

GrabConnection::~GrabConnection() {
    drop_segment();
    close_display(d);
}

void GrabConnection::drop_segment() {
    if (capacity == 0) return;
    ErrorScope scope(d);
    XShmDetach(d, &segment);
    scope.sync();
    shmdt(segment.shmaddr);
    capacity = 0;
}

bool GrabConnection::ensure_segment(std::size_t bytes) {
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

std::unique_ptr<GrabConnection> X11Platform::Impl::lease_grab_connection() {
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

void X11Platform::Impl::return_grab_connection(std::unique_ptr<GrabConnection> c) {
    std::lock_guard lock(pool_mutex);
    grab_pool.push_back(std::move(c));
}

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

}  // namespace platform::x11
