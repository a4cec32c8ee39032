#pragma once
// The click-through overlay recipe on a native top-level window: extended styles, colour key,
// topmost placement without activation, hiding.
#include "platform/platform.h"

namespace platform::win32 {

// WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED.
inline constexpr long long OVERLAY_EX_STYLE = 0x080800A0;
// The bits whose presence proves the recipe: no-activate and click-through.
inline constexpr long long OVERLAY_PROOF = 0x08000020;

// One read-modify-write of the extended style that adds the four bits and keeps the rest, then
// the colour key and the topmost band. Throws Error when the style cannot be changed.
void make_overlay(WindowId window, Rgb key);
bool is_overlay(WindowId window);
// SetWindowPos(HWND_TOPMOST, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW). Results are not
// examined: a failed placement leaves the window as it was.
void place_overlay(WindowId window, const Rect& screen);
// ShowWindow(SW_HIDE).
void hide_window(WindowId window);

}  // namespace platform::win32
