#pragma once
// A frame that holds one big widget (the main window's notebook) and gives it the frame's
// size only once the window has stopped changing size: at once the first time, then
// `delay` ms after the last size change. Meanwhile the held widget's painting is switched
// off where the system can do that, and switched back on with one full repaint.
//
//   app_theme::LazyBox box(root, os);
//   box.frame().pack({"-fill", "both", "-expand", 1});
//   tk::Widget notebook = box.hold(box.frame().make("ttk::notebook", "tabs"));
//
// GUI thread only. Not copyable or movable: its binding and timer refer to the object.
#include "platform/platform.h"
#include "tk/interp.h"
#include "tk/widget.h"

namespace app_theme {

// Switches the system's painting of `widget` and everything inside it off, or on again with
// a full repaint. True only when painting was switched off; false after switching it on and
// on any failure (painting that was on stays on). Never throws.
bool redraw(platform::Platform& os, const tk::Widget& widget, bool on);

class LazyBox {
public:
    LazyBox(const tk::Widget& master, platform::Platform& os, int delay = 140);
    LazyBox(const LazyBox&) = delete;
    LazyBox& operator=(const LazyBox&) = delete;

    const tk::Widget& frame() const { return frame_; }
    // Makes `child` (a child of frame()) the held widget, placed at 0, 0 with size 1 x 1
    // until the first size arrives. Returns `child`.
    tk::Widget hold(const tk::Widget& child);

    bool ready() const { return ready_; }
    bool frozen() const { return frozen_; }
    bool waiting() const { return job_.pending(); }

private:
    void resized();
    void apply();

    tk::Widget frame_;
    platform::Platform& os_;
    tk::Widget child_;
    int delay_;
    bool ready_ = false;
    bool frozen_ = false;
    tk::Timer job_;
    tk::Command configure_;
};

}  // namespace app_theme
