#pragma once
// How the Auto Skill tab sees the skill bars: each saved row area becomes a box of screen
// pixels inside the game's client area, one grab covers all of them, and each row is cut out
// of that grab and classified. Nothing is cached, so a moved game is followed at the next
// reading and a resized one is caught by the size rule. GUI thread.
#include <span>
#include <vector>

#include <opencv2/core.hpp>

#include "core/area.h"
#include "platform/platform.h"
#include "skill_core/classify.h"
#include "skill_core/vocabulary.h"
#include "skill_macro/constants.h"

namespace skill_macro {

inline constexpr const char* BAR_SIZE_CHANGED = "ขนาดแถบสกิลเปลี่ยน กรุณาเลือกแถบใหม่";

// A row's height in pixels must lie in this range, both ends included.
inline constexpr int BAR_MIN_HEIGHT = 30;
inline constexpr int BAR_MAX_HEIGHT = 120;

// A saved row area, in the order the caller wants the rows.
struct RowArea {
    skill_core::Group group;
    core::Area roi;
};

// A row's box of screen pixels (x1, y1 exclusive).
struct RowBox {
    skill_core::Group group;
    platform::Box box;
    bool operator==(const RowBox&) const = default;
};

// One captured row: its picture (CV_8UC3 RGB, exactly the size of its box) and the reading of
// each of its tiles, tile boxes in pixels of that picture.
struct RowCapture {
    skill_core::Group group;
    cv::Mat picture;
    skill_core::GroupReading readings;
};

// The rows in the order they were asked for.
using Captured = std::vector<RowCapture>;

// Whether a row of `tiles` tiles drawn width x height pixels still has a usable size.
bool bar_size_ok(int width, int height, int tiles);

// The screen box of every area inside `client`: each of left, top, width and height rounded on
// its own, ties to even. Throws core::UserError BAR_SIZE_CHANGED when any row fails the size
// rule (the whole call fails).
std::vector<RowBox> pixel_boxes(const platform::Rect& client, std::span<const RowArea> areas);

// The smallest box holding all of `boxes` (not empty).
platform::Box union_box(std::span<const RowBox> boxes);

// One reading of the rows: the client area of `target` (client_rect's errors pass through),
// the boxes, one grab of their union, then the rows cut and classified. Throws Away when
// `target` is not in front once the grab is done (nothing is classified then); a failed grab
// passes through. A box past the desktop's edge still gives a picture of its full size.
Captured capture(platform::Platform& os, platform::WindowId target, bool dpi_aware,
                 std::span<const RowArea> areas, bool zero_ready);

}  // namespace skill_macro
