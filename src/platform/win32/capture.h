#pragma once
// Screen grabs of any box of the virtual desktop, across all monitors. Any thread, also several
// at once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace platform::win32 {

// The monitors' rectangles on the virtual desktop (left, top, width, height).
std::vector<Rect> monitors();

// Writes the box as RGB, 3 bytes a pixel, row after row `stride` bytes apart, into `rgb`,
// which holds box.height() rows. Pixels that lie on no monitor are black. Throws
// std::invalid_argument for x1 < x0 or y1 < y0, Error when the system refuses the grab.
void grab_into(const Box& box, std::uint8_t* rgb, std::size_t stride);

}  // namespace platform::win32
