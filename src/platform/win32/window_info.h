#pragma once
// Questions about top-level windows and the pointer. A none or stale window is no error: the
// answer is "none", as the Windows calls give it.
#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace platform::win32 {

WindowId foreground_window();
// 0 when the window is none or gone.
std::uint32_t window_pid(WindowId window);
std::uint32_t own_pid();
bool window_exists(WindowId window);
bool window_minimised(WindowId window);
// GetClientRect, then ClientToScreen of (0, 0); none when either fails.
std::optional<Rect> client_rect(WindowId window);
// GetDpiForWindow, looked up at run time; none where the system lacks it or it answers 0.
std::optional<int> window_dpi(WindowId window);
std::optional<Point> pointer();
// The top-level window that holds the window under the point, or NO_WINDOW.
WindowId window_at(Point screen);
// The top-level window that holds the toolkit's window (Tk keeps its own window inside a
// native frame); the id itself when it has no parent.
WindowId toplevel_of(std::uint64_t native_id);

}  // namespace platform::win32
