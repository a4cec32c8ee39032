/*
 * Reads the skill rows off the screen in one pass. capture asks for the client rectangle,
 * pixel_boxes scales the saved fractions to it, union_box encloses the results, and the single
 * grab is cut back into rows for classify_group. Sharing one grab means the rows show the same
 * moment, and a failure at any step throws instead of returning some of the rows.
 */
#include "skill_macro/capture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/rounding.h"
#include "core/user_error.h"
#include "game_window/game_window.h"

namespace skill_macro {

namespace {

int tile_count(skill_core::Group g) { return static_cast<int>(skill_core::group_slots(g).size()); }

}  // namespace

// bar_problem applies the same height and shape rules when a row is picked. Keep the two in step,
// or a row could be picked that each later reading rejects.
bool bar_size_ok(int width, int height, int tiles) {
    return height >= BAR_MIN_HEIGHT && height <= BAR_MAX_HEIGHT &&
           skill_core::group_ratio_ok(width, height, tiles);
}

std::vector<RowBox> pixel_boxes(const platform::Rect& client, std::span<const RowArea> areas) {
    std::vector<RowBox> out;
    out.reserve(areas.size());
    for (const RowArea& a : areas) {
        // Sizes are rounded as sizes: the right edge is not the rounded right edge of the area.
        const int left = client.left + core::round_int(a.roi[0] * client.width);
        const int top = client.top + core::round_int(a.roi[1] * client.height);
        // In a client area 1000 px wide at x 0, left 0.1004 and width 0.2004 give 100 and 200, so
        // the right edge is 300; rounding the sum 0.3008 would give 301.
        const int width = core::round_int(a.roi[2] * client.width);
        const int height = core::round_int(a.roi[3] * client.height);
        if (!bar_size_ok(width, height, tile_count(a.group))) throw core::UserError(BAR_SIZE_CHANGED);
        out.push_back({a.group, {left, top, left + width, top + height}});
    }
    return out;
}

platform::Box union_box(std::span<const RowBox> boxes) {
    // front() on an empty span is undefined. A capture asked for no areas therefore stops here,
    // before the grab.
    if (boxes.empty()) throw std::invalid_argument("union_box: no boxes");
    platform::Box u = boxes.front().box;
    for (const RowBox& b : boxes.subspan(1)) {
        u.x0 = std::min(u.x0, b.box.x0);
        u.y0 = std::min(u.y0, b.box.y0);
        u.x1 = std::max(u.x1, b.box.x1);
        u.y1 = std::max(u.y1, b.box.y1);
    }
    return u;
}

Captured capture(platform::Platform& os, platform::WindowId target, bool dpi_aware,
                 std::span<const RowArea> areas, bool zero_ready) {
    const platform::Rect client = game_window::client_rect(os, target, dpi_aware);
    const std::vector<RowBox> boxes = pixel_boxes(client, areas);
    const platform::Box u = union_box(boxes);
    const cv::Mat grab = os.grab(u);
    // Every cut below relies on the grab having the union's size, black where no screen is.
    if (grab.type() != CV_8UC3 || grab.cols != u.width() || grab.rows != u.height())
        throw platform::Error("screen grab of " + std::to_string(u.width()) + "x" + std::to_string(u.height()) +
                              " came back as " + std::to_string(grab.cols) + "x" + std::to_string(grab.rows));
    // Checked after the grab because focus lost shortly before it could have put another window's
    // pixels in the picture.
    if (os.foreground_window() != target) throw Away();

    Captured out;
    out.reserve(boxes.size());
    for (const RowBox& b : boxes) {
        // Boxes are in screen pixels, the grab starts at the union's corner: a row at x 520 in a
        // union starting at 500 is cut from column 20.
        const cv::Rect cut(b.box.x0 - u.x0, b.box.y0 - u.y0, b.box.width(), b.box.height());
        // grab(cut) is only a view into the shared pixels; clone gives the row its own, so keeping
        // one row does not hold the whole grab in memory.
        RowCapture row{b.group, grab(cut).clone(), {}};
        row.readings = skill_core::classify_group(row.picture, skill_core::group_slots(b.group), zero_ready);
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace skill_macro
