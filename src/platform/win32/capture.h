#pragma once
// Screen grabs of any box of the virtual desktop, across all monitors. Any thread, also several
// at once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <windows.h>

#include "platform/platform.h"

namespace platform::win32 {

// The monitors' rectangles on the virtual desktop (left, top, width, height).
std::vector<Rect> monitors();

// While one lives, grabs keep the monitors' rectangles from one grab to the next, and grabs on
// its thread a screen device (under Wine each is a trip to the server, 100 times a second
// while fishing); other threads get a device per grab. A display change, which Windows
// announces to every top-level window with WM_DISPLAYCHANGE, reaches the hidden window it owns
// and makes the next grab ask again, as does a watch begun or ended. Without one every grab
// asks afresh. Made and destroyed on a thread that handles its messages (the GUI thread).
class DisplayWatch {
public:
    DisplayWatch();
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;
    // False when its window could not be made: grabs then keep nothing.
    bool active() const { return window_ != nullptr; }

private:
    HWND window_ = nullptr;
    bool keeps_device_ = false;  // the first watch's thread keeps the screen device
};

// Writes the box as RGB, 3 bytes a pixel, row after row `stride` bytes apart, into `rgb`,
// which holds box.height() rows. Pixels that lie on no monitor are black. Throws
// std::invalid_argument for x1 < x0 or y1 < y0, Error when the system refuses the grab.
void grab_into(const Box& box, std::uint8_t* rgb, std::size_t stride);

}  // namespace platform::win32
