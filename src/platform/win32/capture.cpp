#include "platform/win32/capture.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <windows.h>

namespace platform::win32 {
namespace {

BOOL CALLBACK add_monitor(HMONITOR, HDC, LPRECT area, LPARAM out) {
    auto* list = reinterpret_cast<std::vector<Rect>*>(out);
    list->push_back(Rect{area->left, area->top, area->right - area->left, area->bottom - area->top});
    return TRUE;
}

// Releases the GDI objects of one grab however it ends.
struct Gdi {
    HDC screen = nullptr;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    ~Gdi() {
        if (previous) ::SelectObject(memory, previous);
        if (bitmap) ::DeleteObject(bitmap);
        if (memory) ::DeleteDC(memory);
        if (screen) ::ReleaseDC(nullptr, screen);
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

    Gdi gdi;
    gdi.screen = ::GetDC(nullptr);
    if (!gdi.screen) throw Error("grab: no screen device");
    gdi.memory = ::CreateCompatibleDC(gdi.screen);
    if (!gdi.memory) throw Error("grab: no memory device");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    gdi.bitmap = ::CreateDIBSection(gdi.memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!gdi.bitmap || !bits) throw Error("grab: cannot make a bitmap of the box");
    gdi.previous = ::SelectObject(gdi.memory, gdi.bitmap);
    const std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
    // Black wherever no monitor lies: between monitors of different sizes, and off the desktop.
    std::memset(bits, 0, row_bytes * static_cast<std::size_t>(h));

    bool copied = false;
    bool refused = false;
    for (const Rect& m : monitors()) {
        const int left = std::max(box.x0, m.left);
        const int top = std::max(box.y0, m.top);
        const int right = std::min(box.x1, m.left + m.width);
        const int bottom = std::min(box.y1, m.top + m.height);
        if (right <= left || bottom <= top) continue;
        // CAPTUREBLT takes layered windows too, so the grab is what the user sees.
        if (::BitBlt(gdi.memory, left - box.x0, top - box.y0, right - left, bottom - top, gdi.screen,
                     left, top, SRCCOPY | CAPTUREBLT)) {
            copied = true;
        } else {
            refused = true;
        }
    }
    if (refused && !copied) throw Error("grab: the system refused the screen copy");
    ::GdiFlush();

    const auto* src = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = src + row_bytes * static_cast<std::size_t>(y);
        std::uint8_t* out = rgb + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < w; ++x, in += 4, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
}

}  // namespace platform::win32
