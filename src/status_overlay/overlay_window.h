#pragma once
// The click-through window that both overlays lay over the game: no border, above normal
// windows, never activated and never given the focus, no taskbar button; every click falls to
// the window beneath, and pixels of exactly the colour key let the game show through. It becomes
// visible only through place() and is hidden only through hide(), never shown through Tk.
// GUI thread.
//
//   OverlayWindow w(app_root, os, [](const tk::Widget& top) { top.make("canvas", "c", ...); });
//   w.place({x, y, width, height});   // every refresh that shows it
//   w.hide();                          // every refresh that does not
#include <functional>

#include "platform/platform.h"
#include "tk/widget.h"

namespace status_overlay {

// The colour key: the background of the window and of every content widget.
inline constexpr const char* KEY_COLOR = "#010203";
inline constexpr platform::Rgb KEY_RGB{1, 2, 3};

class OverlayWindow {
public:
    // Builds the window hidden, as a child of `root`. `content` adds the overlay's widgets to the
    // new top-level window before its native window is made an overlay. Errors of Tk and of the
    // platform pass through.
    OverlayWindow(const tk::Widget& root, platform::Platform& os,
                  const std::function<void(const tk::Widget& window)>& content);

    const tk::Widget& window() const { return window_; }
    // The native top-level window on which placing and hiding act.
    platform::WindowId hwnd() const { return hwnd_; }

    // Moves and sizes the window in physical screen pixels and shows it above normal windows,
    // without activating it. Repeating a placement is harmless.
    void place(const platform::Rect& screen);
    void hide();
    // Destroys the window; a failure is ignored (the main window may already be gone).
    void destroy() noexcept;

private:
    platform::Platform& os_;
    tk::Widget window_;
    platform::WindowId hwnd_ = platform::NO_WINDOW;
};

}  // namespace status_overlay
