#include "platform/win32/overlay.h"

#include "platform/win32/handle.h"

namespace platform::win32 {

void make_overlay(WindowId window, Rgb key) {
    HWND h = hwnd_of(window);
    if (window == NO_WINDOW || !::IsWindow(h)) throw Error("make_overlay: no such window");
    // A style may well read 0, so only the last error tells a failure.
    ::SetLastError(0);
    const LONG_PTR style = ::GetWindowLongPtrW(h, GWL_EXSTYLE);
    if (style == 0 && ::GetLastError() != 0) throw Error("make_overlay: cannot read the style");
    ::SetLastError(0);
    const LONG_PTR before =
        ::SetWindowLongPtrW(h, GWL_EXSTYLE, style | static_cast<LONG_PTR>(OVERLAY_EX_STYLE));
    if (before == 0 && ::GetLastError() != 0) throw Error("make_overlay: cannot change the style");
    // The colour key needs the layered bit set first.
    ::SetLayeredWindowAttributes(h, RGB(key.r, key.g, key.b), 0, LWA_COLORKEY);
    ::SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool is_overlay(WindowId window) {
    if (window == NO_WINDOW) return false;
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd_of(window), GWL_EXSTYLE);
    return (static_cast<long long>(style) & OVERLAY_PROOF) == OVERLAY_PROOF;
}

void place_overlay(WindowId window, const Rect& screen) {
    ::SetWindowPos(hwnd_of(window), HWND_TOPMOST, screen.left, screen.top, screen.width,
                   screen.height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void hide_window(WindowId window) { ::ShowWindow(hwnd_of(window), SW_HIDE); }

}  // namespace platform::win32
