/*
 * Wraps the Windows queries about windows and the pointer, translating between WindowId and HWND
 * at the edge. Failures become NO_WINDOW, 0, false or an empty optional, so callers need no
 * Windows error codes.
 */
#include "platform/win32/window_info.h"

#include "platform/win32/handle.h"

namespace platform::win32 {

WindowId foreground_window() { return id_of(::GetForegroundWindow()); }

std::uint32_t window_pid(WindowId window) {
    DWORD pid = 0;
    if (window == NO_WINDOW) return 0;
    // The return value is the thread's id, and 0 means the call failed; the process id arrives
    // through the pointer.
    if (::GetWindowThreadProcessId(hwnd_of(window), &pid) == 0) return 0;
    return pid;
}

std::uint32_t own_pid() { return ::GetCurrentProcessId(); }

bool window_exists(WindowId window) { return window != NO_WINDOW && ::IsWindow(hwnd_of(window)); }

bool window_minimised(WindowId window) {
    return window != NO_WINDOW && ::IsIconic(hwnd_of(window));
}

std::optional<Rect> client_rect(WindowId window) {
    if (window == NO_WINDOW) return std::nullopt;
    HWND h = hwnd_of(window);
    RECT r{};
    if (!::GetClientRect(h, &r)) return std::nullopt;
    POINT corner{0, 0};
    if (!::ClientToScreen(h, &corner)) return std::nullopt;
    // GetClientRect counts from the client area's own corner, so it gives only the size; the
    // position comes from the converted corner. An 800 by 600 area whose corner is at (100, 50)
    // gives {100, 50, 800, 600}.
    return Rect{corner.x, corner.y, r.right - r.left, r.bottom - r.top};
}

std::optional<int> window_dpi(WindowId window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up once and kept, as this lookup cannot change while user32 stays loaded.
    static const auto get_dpi =
        optional_function<GetDpiForWindowFn>(system_library(L"user32.dll"), "GetDpiForWindow");
    if (get_dpi == nullptr || window == NO_WINDOW) return std::nullopt;
    const UINT dpi = get_dpi(hwnd_of(window));
    if (dpi == 0) return std::nullopt;
    return static_cast<int>(dpi);
}

std::optional<Point> pointer() {
    POINT p{};
    if (!::GetCursorPos(&p)) return std::nullopt;
    return Point{p.x, p.y};
}

WindowId window_at(Point screen) {
    HWND under = ::WindowFromPoint(POINT{screen.x, screen.y});
    if (under == nullptr) return NO_WINDOW;
    HWND top = ::GetAncestor(under, GA_ROOT);
    // The window under the point may be a child control, so its root is the answer; the window
    // itself serves when no root is found.
    return id_of(top != nullptr ? top : under);
}

WindowId toplevel_of(std::uint64_t native_id) {
    if (native_id == 0) return NO_WINDOW;
    // The root ancestor rather than GetParent: for a top-level popup GetParent answers its
    // owner, which is another window altogether.
    HWND top = ::GetAncestor(hwnd_of(native_id), GA_ROOT);
    return top != nullptr ? id_of(top) : native_id;
}

}  // namespace platform::win32
