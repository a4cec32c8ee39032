#pragma once
// The click-through overlay recipe on a native top-level window: extended styles, colour key,
// topmost placement without activation, hiding, and keeping the window out of screen captures
// where the system offers it.
#include <functional>

#include "platform/platform.h"

namespace platform::win32 {

// WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED.
inline constexpr long long OVERLAY_EX_STYLE = 0x080800A0;
// The bits whose presence proves the recipe: no-activate and click-through.
inline constexpr long long OVERLAY_PROOF = 0x08000020;

// WDA_EXCLUDEFROMCAPTURE: shown on the monitor, absent from every capture.
inline constexpr unsigned long EXCLUDE_FROM_CAPTURE = 0x11;
// Windows 10 2004, the first build that knows it. Earlier builds take the value as WDA_MONITOR,
// which shows the window black in captures: over the game that would hide the game itself.
inline constexpr unsigned long FIRST_EXCLUDING_BUILD = 19041;

// user32 SetWindowDisplayAffinity, looked up at run time: false when the system lacks it or
// refuses.
bool set_display_affinity(WindowId window, unsigned long affinity);
using AffinityCall = std::function<bool(WindowId window, unsigned long affinity)>;
// The running system's build number (its major version 10 or later), 0 when unknown.
unsigned long windows_build();
// Asks `set_affinity` to leave the window out of screen captures when `build` is
// FIRST_EXCLUDING_BUILD or later. Whether the window is now left out; never throws.
bool exclude_from_capture(WindowId window, unsigned long build, const AffinityCall& set_affinity);
// As above, for this system.
bool exclude_from_capture_here(WindowId window);

// One read-modify-write of the extended style that adds the four bits and keeps the rest, then
// the colour key and the topmost band, then `exclude` to keep the window out of the program's
// own grabs (a refusal leaves the window as it is). Throws Error when the style cannot be
// changed.
void make_overlay(WindowId window, Rgb key,
                  const std::function<bool(WindowId)>& exclude = exclude_from_capture_here);
bool is_overlay(WindowId window);
// SetWindowPos(HWND_TOPMOST, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW). Results are not
// examined: a failed placement leaves the window as it was.
void place_overlay(WindowId window, const Rect& screen);
// ShowWindow(SW_HIDE).
void hide_window(WindowId window);

}  // namespace platform::win32
