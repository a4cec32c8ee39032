#pragma once
// A tab body that scrolls when the window is smaller than its content. Build the content in
// inner(); it stretches to the visible area, and a scroll bar shows only in a direction where
// the content is larger. The mouse wheel scrolls whichever ScrollFrame is under the pointer.
//
// Resizing stays cheap: while the window edge is dragged only the canvas follows; the content
// is fitted once, 180 ms after the canvas stops changing size, and 40 ms after the first of a
// burst of content size changes.
//
// GUI thread only. Not copyable or movable: bindings and timers refer to the object.
#include <string>
#include <vector>

#include "tk/interp.h"
#include "tk/widget.h"

namespace app_theme {

class ScrollFrame {
public:
    explicit ScrollFrame(const tk::Widget& master);
    ~ScrollFrame();
    ScrollFrame(const ScrollFrame&) = delete;
    ScrollFrame& operator=(const ScrollFrame&) = delete;

    // The ttk frame to place (the main window adds it to its notebook).
    const tk::Widget& frame() const { return frame_; }
    // Where callers build the tab's widgets.
    const tk::Widget& inner() const { return inner_; }
    const tk::Widget& canvas() const { return canvas_; }
    const tk::Widget& vbar() const { return vbar_; }
    const tk::Widget& hbar() const { return hbar_; }

    // Sizes the content to max(visible, requested) and shows or hides the bars. Run by the
    // timers; public for tests that want one fit now.
    void fit();

    // A wheel event anywhere in the application: scrolls the ScrollFrame under the pointer,
    // unless the pointer is over a widget with its own wheel handling.
    static void wheel(const tk::Event& event, bool sideways);

private:
    void soon();
    void settle();
    void settled();

    tk::Widget frame_;
    tk::Widget canvas_;
    tk::Widget vbar_;
    tk::Widget hbar_;
    tk::Widget inner_;
    std::string item_;
    tk::Timer pending_;   // fit after the content changed size; never restarted
    tk::Timer settling_;  // fit after the canvas stopped changing size; restarted each time
    std::vector<tk::Command> commands_;
};

}  // namespace app_theme
