#include "status_overlay/overlay_window.h"

namespace status_overlay {

OverlayWindow::OverlayWindow(const tk::Widget& root, platform::Platform& os,
                             const std::function<void(const tk::Widget& window)>& content)
    : os_(os) {
    tk::Interp& in = root.interp();
    window_ = root.make("toplevel", "", {"-background", KEY_COLOR});
    in.call({"wm", "withdraw", window_.path()});
    in.call({"wm", "overrideredirect", window_.path(), 1});
    in.call({"wm", "attributes", window_.path(), "-topmost", 1});
    content(window_);
    // Tk makes the native window and its frame only when idle: both must exist from here on.
    in.update_idletasks();
    hwnd_ = os_.toplevel_of(static_cast<std::uint64_t>(window_.winfo("id").to_wide()));
    // Tells our own windows apart from the game's where the system does not record it.
    os_.mark_as_ours(hwnd_);
    // The platform applies the colour key together with the click-through, no-activate,
    // no-taskbar and topmost styles.
    os_.make_overlay(hwnd_, KEY_RGB);
}

void OverlayWindow::place(const platform::Rect& screen) { os_.place_overlay(hwnd_, screen); }

void OverlayWindow::hide() { os_.hide_window(hwnd_); }

void OverlayWindow::destroy() noexcept {
    try {
        if (window_.exists()) window_.destroy();
    } catch (...) {
        // Closing goes on: the window dies with the main window anyway.
    }
}

}  // namespace status_overlay
