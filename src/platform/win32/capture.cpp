#include "platform/win32/capture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <windows.h>

#include "platform/bgrx.h"

namespace platform::win32 {
namespace {

BOOL CALLBACK add_monitor(HMONITOR, HDC, LPRECT area, LPARAM out) {
    auto* list = reinterpret_cast<std::vector<Rect>*>(out);
    list->push_back(Rect{area->left, area->top, area->right - area->left, area->bottom - area->top});
    return TRUE;
}

// The memory device and bitmap a grab copies into. The last one is kept for the next grab of
// the same size: a new bitmap is fresh memory, mapped and zeroed, 100 times a second while
// fishing. Never freed at exit; the system takes a process's GDI objects back.
struct Surface {
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    void* bits = nullptr;
    int width = 0, height = 0;
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface() {
        if (previous) ::SelectObject(memory, previous);
        if (bitmap) ::DeleteObject(bitmap);
        if (memory) ::DeleteDC(memory);
    }
};

std::mutex kept_mutex;
Surface* kept = nullptr;

std::unique_ptr<Surface> take_surface(HDC screen, int w, int h) {
    {
        std::lock_guard lock(kept_mutex);
        if (kept != nullptr && kept->width == w && kept->height == h) return std::unique_ptr<Surface>(std::exchange(kept, nullptr));
    }
    auto s = std::make_unique<Surface>();
    s->width = w;
    s->height = h;
    s->memory = ::CreateCompatibleDC(screen);
    if (!s->memory) throw Error("grab: no memory device");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    s->bitmap = ::CreateDIBSection(s->memory, &info, DIB_RGB_COLORS, &s->bits, nullptr, 0);
    if (!s->bitmap || !s->bits) throw Error("grab: cannot make a bitmap of the box");
    s->previous = ::SelectObject(s->memory, s->bitmap);
    return s;
}

// Hands the surface back for the next grab, however this one ends.
struct Lease {
    std::unique_ptr<Surface> surface;
    ~Lease() {
        std::lock_guard lock(kept_mutex);
        delete std::exchange(kept, surface.release());
    }
};

struct ScreenDc {
    HDC dc = ::GetDC(nullptr);
    ~ScreenDc() {
        if (dc) ::ReleaseDC(nullptr, dc);
    }
};

}  // namespace

std::vector<Rect> monitors() {
    std::vector<Rect> list;
    ::EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&list));
    if (list.empty()) {
        list.push_back(Rect{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                            ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                            ::GetSystemMetrics(SM_CYVIRTUALSCREEN)});
    }
    return list;
}

void grab_into(const Box& box, std::uint8_t* rgb, std::size_t stride) {
    if (box.x1 < box.x0 || box.y1 < box.y0) throw std::invalid_argument("grab: inverted box");
    const int w = box.width();
    const int h = box.height();
    if (w == 0 || h == 0) return;

    const std::vector<Rect> screens = monitors();
    ScreenDc screen;
    if (!screen.dc) throw Error("grab: no screen device");
    Lease lease{take_surface(screen.dc, w, h)};
    Surface& surface = *lease.surface;
    const std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
    // Black wherever no monitor lies: between monitors of different sizes, and off the desktop.
    // A box on one monitor is all written by the copy.
    const bool on_one = std::any_of(screens.begin(), screens.end(), [&](const Rect& m) {
        return box.x0 >= m.left && box.y0 >= m.top && box.x1 <= m.left + m.width && box.y1 <= m.top + m.height;
    });
    if (!on_one) std::memset(surface.bits, 0, row_bytes * static_cast<std::size_t>(h));

    bool copied = false;
    bool refused = false;
    for (const Rect& m : screens) {
        const int left = std::max(box.x0, m.left);
        const int top = std::max(box.y0, m.top);
        const int right = std::min(box.x1, m.left + m.width);
        const int bottom = std::min(box.y1, m.top + m.height);
        if (right <= left || bottom <= top) continue;
        // CAPTUREBLT takes layered windows too, so the grab is what the user sees.
        if (::BitBlt(surface.memory, left - box.x0, top - box.y0, right - left, bottom - top, screen.dc, left,
                     top, SRCCOPY | CAPTUREBLT)) {
            copied = true;
        } else {
            refused = true;
        }
    }
    // A box on one monitor meets only that one: refused there, nothing of the last grab is
    // handed out.
    if (refused && !copied) throw Error("grab: the system refused the screen copy");
    ::GdiFlush();

    const auto* src = static_cast<const std::uint8_t*>(surface.bits);
    for (int y = 0; y < h; ++y)
        pixels::bgrx_row_to_rgb(src + row_bytes * static_cast<std::size_t>(y), rgb + stride * static_cast<std::size_t>(y), w);
}

}  // namespace platform::win32
