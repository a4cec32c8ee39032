/*
 * Turns two pointer positions into an ordered box within the canvas, and a rectangle into Tk
 * geometry text.
 */
#include "game_window/drag_box.h"

#include <algorithm>

namespace game_window {

DragBox drag_bounds(platform::Point anchor, platform::Point at, int width, int height) {
    // With width 1280, a press at 1300 and the pointer at 200 give left 200 and right 1280.
    const int ax = std::clamp(anchor.x, 0, width), ex = std::clamp(at.x, 0, width);
    const int ay = std::clamp(anchor.y, 0, height), ey = std::clamp(at.y, 0, height);
    return {std::min(ax, ex), std::min(ay, ey), std::max(ax, ex), std::max(ay, ey)};
}

std::string geometry_text(const platform::Rect& r) {
    // The plus sign stays before a negative offset, as in "+-5", because a bare "-5" would count
    // from the screen's right edge.
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.left) + "+" +
           std::to_string(r.top);
}

}  // namespace game_window
