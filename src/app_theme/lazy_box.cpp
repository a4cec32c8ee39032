/*
 * Delays the resizing of a held child until its frame has settled. Each <Configure> of the frame
 * reaches resized(), which restarts one timer, and the timer runs apply(), which gives the child
 * its real size. ready_ marks that a first size was given, and frozen_ that painting is off and
 * must be switched on again.
 */
#include "app_theme/lazy_box.h"

#include <algorithm>
#include <cstdint>

namespace app_theme {

bool redraw(platform::Platform& os, const tk::Widget& widget, bool on) {
    try {
        const auto id = static_cast<std::uint64_t>(widget.winfo("id").to_wide());
        return os.set_redraw(id, on) && !on;
    } catch (...) {
        return false;
    }
}

LazyBox::LazyBox(const tk::Widget& master, platform::Platform& os, int delay)
    : frame_(master.make("ttk::frame", "")), os_(os), delay_(delay) {
    configure_ = frame_.bind("<Configure>", [this] { resized(); }, tk::Binding::Add);
}

tk::Widget LazyBox::hold(const tk::Widget& child) {
    child_ = child;
    child_.place({"-x", 0, "-y", 0, "-width", 1, "-height", 1});
    return child_;
}

void LazyBox::resized() {
    if (!child_) return;
    job_.cancel();
    // Only the first change of a burst switches painting off; later ones find frozen_ set and just
    // restart the timer.
    if (ready_ && !frozen_) frozen_ = redraw(os_, child_, false);
    job_ = frame_.interp().after(ready_ ? delay_ : 0, [this] { apply(); });
}

void LazyBox::apply() {
    // A resize may fall due after the window was destroyed (closing the program).
    if (!frame_.exists() || !child_.exists()) return;
    ready_ = true;
    const int width = std::max(1, frame_.winfo_int("width"));
    const int height = std::max(1, frame_.winfo_int("height"));
    child_.place({"-x", 0, "-y", 0, "-width", width, "-height", height});
    if (frozen_) {
        frozen_ = false;
        // The layout for the new size is worked out while painting is still off, so the repaint
        // that follows shows the finished result.
        frame_.interp().update_idletasks();
        redraw(os_, child_, true);
    }
}

}  // namespace app_theme
