#include "platform/win32/capture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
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

// How many DisplayWatch windows hear of display changes, and a count of the changes they
// heard (and of watches begun and ended): what a grab keeps belongs to one value of it.
std::atomic<int> watches{0};
std::atomic<unsigned> display_era{0};

std::mutex screens_mutex;
std::vector<Rect> kept_screens;
std::optional<unsigned> kept_screens_era;

std::vector<Rect> screens_of(unsigned era, bool keep) {
    if (!keep) return monitors();
    std::lock_guard lock(screens_mutex);
    if (kept_screens_era != era) {
        kept_screens = monitors();
        kept_screens_era = era;
    }
    return kept_screens;
}

// The screen device kept by the thread of a watch, which gets and frees it: Windows may take
// a thread's common devices back when the thread ends, so none is handed to another thread.
std::atomic<DWORD> device_thread{0};
HDC kept_device = nullptr;
unsigned kept_device_era = 0;

void drop_kept_device() {
    if (kept_device) ::ReleaseDC(nullptr, std::exchange(kept_device, nullptr));
}

// The screen device of one grab: the kept one on the watch's thread, else one for this grab.
class ScreenDc {
public:
    ScreenDc(unsigned era, bool keep) {
        keeper_ = keep && device_thread.load() == ::GetCurrentThreadId();
        if (!keeper_) {
            dc_ = ::GetDC(nullptr);
            return;
        }
        if (kept_device && kept_device_era != era) drop_kept_device();
        if (!kept_device) {
            kept_device = ::GetDC(nullptr);
            kept_device_era = era;
        }
        dc_ = kept_device;
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    ~ScreenDc() {
        if (!keeper_ && dc_) ::ReleaseDC(nullptr, dc_);
    }
    HDC dc() const { return dc_; }
    // After a refused copy the next grab starts from a new device.
    void drop_kept() {
        if (keeper_) drop_kept_device();
    }

private:
    HDC dc_ = nullptr;
    bool keeper_ = false;
};

const wchar_t WATCH_CLASS[] = L"PelqDisplayWatch";

LRESULT CALLBACK watch_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_DISPLAYCHANGE) display_era.fetch_add(1);
    // Only its owner ends it: a close request to every window of the process leaves it be.
    if (message == WM_CLOSE) return 0;
    return ::DefWindowProcW(window, message, w, l);
}

}  // namespace

DisplayWatch::DisplayWatch() {
    static const bool registered = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = watch_procedure;
        c.hInstance = ::GetModuleHandleW(nullptr);
        c.lpszClassName = WATCH_CLASS;
        return ::RegisterClassExW(&c) != 0;
    }();
    if (!registered) return;
    // Top-level and unowned, for a broadcast reaches only those; never shown.
    window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WATCH_CLASS, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!window_) return;
    DWORD none = 0;
    keeps_device_ = device_thread.compare_exchange_strong(none, ::GetCurrentThreadId());
    watches.fetch_add(1);
    display_era.fetch_add(1);
}

DisplayWatch::~DisplayWatch() {
    if (!window_) return;
    ::DestroyWindow(window_);
    if (keeps_device_) {
        drop_kept_device();
        device_thread.store(0);
    }
    // No change goes unheard between the last grab of this watch and the next watch.
    watches.fetch_sub(1);
    display_era.fetch_add(1);
}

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

    const bool keep = watches.load() > 0;
    const unsigned era = display_era.load();
    const std::vector<Rect> screens = screens_of(era, keep);
    ScreenDc screen(era, keep);
    if (!screen.dc()) throw Error("grab: no screen device");
    Lease lease{take_surface(screen.dc(), w, h)};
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
        if (::BitBlt(surface.memory, left - box.x0, top - box.y0, right - left, bottom - top, screen.dc(), left,
                     top, SRCCOPY | CAPTUREBLT)) {
            copied = true;
        } else {
            refused = true;
        }
    }
    // A box on one monitor meets only that one: refused there, nothing of the last grab is
    // handed out.
    if (refused) screen.drop_kept();
    if (refused && !copied) throw Error("grab: the system refused the screen copy");
    ::GdiFlush();

    const auto* src = static_cast<const std::uint8_t*>(surface.bits);
    for (int y = 0; y < h; ++y)
        pixels::bgrx_row_to_rgb(src + row_bytes * static_cast<std::size_t>(y), rgb + stride * static_cast<std::size_t>(y), w);
}

}  // namespace platform::win32
