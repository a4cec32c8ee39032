/*
 * Turns an existing window into a click-through overlay, then places or hides it. make_overlay
 * does the lasting setup in order: style bits, colour key, topmost band, capture exclusion.
 * place_overlay moves, sizes and shows the window without activating it, and is_overlay reads the
 * style back from the window, so no state about it is kept here.
 */
#include "platform/win32/overlay.h"

#include "platform/win32/handle.h"

namespace platform::win32 {

bool set_display_affinity(WindowId window, unsigned long affinity) {
    using SetAffinityFn = BOOL(WINAPI*)(HWND, DWORD);
    // Looked up on the first call and kept; a null result is kept too, so every later call then
    // returns false.
    static const auto set_affinity =
        optional_function<SetAffinityFn>(system_library(L"user32.dll"), "SetWindowDisplayAffinity");
    return set_affinity != nullptr && set_affinity(hwnd_of(window), affinity) != 0;
}

unsigned long windows_build() {
    // GetVersionEx answers what the manifest claims; ntdll tells the truth.
    using GetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    static const unsigned long build = [] {
        const auto get_version = optional_function<GetVersionFn>(system_library(L"ntdll.dll"), "RtlGetVersion");
        OSVERSIONINFOW v{};
        v.dwOSVersionInfoSize = sizeof v;
        // RtlGetVersion returns 0 for success. A failure or a major version below 10 gives build
        // 0, which exclude_from_capture treats as too old.
        if (get_version == nullptr || get_version(&v) != 0 || v.dwMajorVersion < 10) return 0UL;
        return static_cast<unsigned long>(v.dwBuildNumber);
    }();
    return build;
}

bool exclude_from_capture(WindowId window, unsigned long build, const AffinityCall& set_affinity) {
    // Build 19041 passes, 19040 stops before the call is made. Testing set_affinity first matters
    // because calling an empty std::function throws.
    return build >= FIRST_EXCLUDING_BUILD && set_affinity && set_affinity(window, EXCLUDE_FROM_CAPTURE);
}

bool exclude_from_capture_here(WindowId window) {
    return exclude_from_capture(window, windows_build(), set_display_affinity);
}

void make_overlay(WindowId window, Rgb key, const std::function<bool(WindowId)>& exclude) {
    HWND h = hwnd_of(window);
    if (window == NO_WINDOW || !::IsWindow(h)) throw Error("make_overlay: no such window");
    // A style may well read 0, so only the last error tells a failure.
    ::SetLastError(0);
    const LONG_PTR style = ::GetWindowLongPtrW(h, GWL_EXSTYLE);
    if (style == 0 && ::GetLastError() != 0) throw Error("make_overlay: cannot read the style");
    ::SetLastError(0);
    // This returns the previous style, so 0 is again a valid answer and the last error had to be
    // cleared beforehand.
    const LONG_PTR before =
        ::SetWindowLongPtrW(h, GWL_EXSTYLE, style | static_cast<LONG_PTR>(OVERLAY_EX_STYLE));
    if (before == 0 && ::GetLastError() != 0) throw Error("make_overlay: cannot change the style");
    // The colour key needs the layered bit set first.
    ::SetLayeredWindowAttributes(h, RGB(key.r, key.g, key.b), 0, LWA_COLORKEY);
    ::SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The program's own grabs of the game then see the game alone.
    if (exclude) exclude(window);
}

bool is_overlay(WindowId window) {
    if (window == NO_WINDOW) return false;
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd_of(window), GWL_EXSTYLE);
    // Both bits must be present: a style with only 0x20 set fails.
    return (static_cast<long long>(style) & OVERLAY_PROOF) == OVERLAY_PROOF;
}

void place_overlay(WindowId window, const Rect& screen) {
    ::SetWindowPos(hwnd_of(window), HWND_TOPMOST, screen.left, screen.top, screen.width,
                   screen.height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void hide_window(WindowId window) { ::ShowWindow(hwnd_of(window), SW_HIDE); }

}  // namespace platform::win32
