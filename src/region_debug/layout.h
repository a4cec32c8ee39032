#pragma once
// Where the debug frames put their paint on the canvas over the client area: every frame,
// overlap mark, label and legend row as filled boxes and texts, in drawing order. The features'
// grabs see the overlay, so nothing is painted on an area any of them reads, whether its box is
// ticked or not (a feature runs unseen beside the one being checked): a frame runs just outside
// its area and is cut where it would cross another area (the rail's and the prompt band's
// shared edge is left open, so the two frames enclose the fishing run's grab together), a
// label goes to the first side of its frame that keeps clear of every area, and a legend row
// in an area's way steps down below it. Pure.
#include <functional>
#include <string>
#include <vector>

#include "region_debug/regions.h"

namespace region_debug {

// Thickness of frames and overlap marks, and the untouched pixels between an area and its frame.
inline constexpr int FRAME_WIDTH = 3;
inline constexpr int FRAME_GAP = 1;
// The overlap mark runs this far outside the frame.
inline constexpr int MARK_GAP = 2;
// The prompt band's frame: pixels drawn, pixels left out.
inline constexpr int DASH_ON = 8;
inline constexpr int DASH_OFF = 5;
// The least distance from a label or legend strip to an area: glyphs may reach a little past
// the box the toolkit measures for them.
inline constexpr int TEXT_CLEARANCE = 4;

// One thing painted: a box filled with `color`, or, when `text` is set, that text in `color`
// with its top-left anchor at (text_x, text_y), covering `box` as measured. Canvas pixels:
// (0, 0) is the client's top-left corner; a box covers [x, x + w) x [y, y + h).
struct Paint {
    PixelRect box;
    std::string color;
    std::string text;
    int text_x = 0;
    int text_y = 0;
    bool operator==(const Paint&) const = default;
};

// The box that `text` covers when drawn with its top-left anchor at (0, 0).
using Measure = std::function<PixelRect(const std::string& text)>;

// The areas of `result` in canvas pixels.
std::vector<PixelRect> kept_clear(const PixelRect& client, const RegionResult& result);

// The whole picture for `result` over the client rectangle `client`: per area its frame
// (dashed for the prompt band), its overlap mark when it clashes, its label on a dark strip
// (left out when no side of the frame is clear), then the legend rows from the top-left corner.
// `unseen` holds what is read but not drawn (the regions of the features whose box is not ticked,
// the food/water tab's rail probe strip): nothing is drawn for them, but their areas are kept
// clear like those of `result`.
std::vector<Paint> layout(const PixelRect& client, const RegionResult& result, const RegionResult& unseen,
                          const Measure& measure);

}  // namespace region_debug
