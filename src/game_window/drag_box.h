#pragma once
// The area picker's measures, kept apart from its window: the box dragged on the picture of the
// client area, and the window geometry that lays the picker over that area. Pure.
#include <string>

#include "platform/platform.h"

namespace game_window {

// A dragged rectangle in canvas pixels, right and bottom exclusive.
struct DragBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const DragBox&) const = default;
};

// The rectangle between the press point and the pointer, each clamped to 0..width or
// 0..height (the edge itself allowed) and ordered.
DragBox drag_bounds(platform::Point anchor, platform::Point at, int width, int height);

// The geometry text that puts a window over `r` ("1280x720+-5+10" for a negative left).
std::string geometry_text(const platform::Rect& r);

}  // namespace game_window
