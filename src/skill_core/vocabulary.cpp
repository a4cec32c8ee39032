/*
 * Turns stored names back into slots and tile states by comparing them with the header's tables,
 * and does the geometry of skill-bar rows: checking a row's shape, cutting it into square tiles,
 * and validating and comparing areas given as fractions.
 */
#include "skill_core/vocabulary.h"

#include <algorithm>

#include "core/rounding.h"
#include "core/user_error.h"

namespace skill_core {

std::optional<Slot> slot_from_name(std::string_view name) {
    for (Slot s : SLOTS) {
        if (slot_name(s) == name) return s;
    }
    return std::nullopt;
}

std::optional<TileState> state_from_value(std::string_view value) {
    for (TileState t : TILE_STATES) {
        if (state_value(t) == value) return t;
    }
    return std::nullopt;
}

// Six tiles accept a ratio from 4.5 to 7.8, so 300 x 50 passes. A zero, negative or NaN height is
// refused before the division.
bool group_ratio_ok(double width, double height, int count) {
    if (!(height > 0)) return false;
    const double ratio = width / height;
    return count * 0.75 <= ratio && ratio <= count * 1.3;
}

std::vector<TileBox> tile_boxes(int width, int height, int count) {
    if (count < 1 || height < 8 ||
        static_cast<double>(width) < static_cast<double>(height) * count * 0.6) {
        throw core::UserError("กรอบแถบสกิลแคบเกินไป");
    }
    const double per_tile = static_cast<double>(width) / count;
    // The tighter dimension sets the tile side. A 320 x 50 row of six gets 50-pixel tiles at a
    // pitch of 54, the last at 270; a 240 x 50 row gets 40-pixel tiles, 5 pixels down.
    const double side = per_tile < height ? per_tile : static_cast<double>(height);
    const int top = core::round_int((height - side) / 2);
    const int size = core::round_int(side);
    // A single tile is centred here because the pitch below would divide by zero.
    if (count == 1) return {TileBox{core::round_int((width - side) / 2), top, size, size}};

    const double pitch = (width - side) / (count - 1);
    // Side and position are rounded separately, so the last box is held back to keep its right
    // edge inside the picture.
    const int last_left = std::max(0, width - size);
    std::vector<TileBox> boxes;
    boxes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        boxes.push_back({std::min(core::round_int(i * pitch), last_left), top, size, size});
    }
    return boxes;
}

bool valid_roi(const core::Area& roi) {
    for (double v : roi)
        if (!(v >= 0.0 && v <= 1.0)) return false;  // NaN fails both
    return roi[0] + roi[2] <= 1.0 && roi[1] + roi[3] <= 1.0;
}

bool valid_roi(const core::Json& roi) {
    if (!roi.is_array() || roi.size() != 4) return false;
    core::Area values{};
    for (std::size_t i = 0; i < 4; ++i) {
        const core::Json& v = roi[i];
        if (!v.is_number()) return false;
        values[i] = v.get<double>();
    }
    return valid_roi(values);
}

bool rois_overlap(const std::optional<core::Area>& a, const std::optional<core::Area>& b, double margin) {
    if (!a || !b) return false;
    const core::Area& p = *a;
    const core::Area& q = *b;
    // A gap of at least margin on one axis is enough to be apart; with a margin of 0, areas that
    // only touch do not overlap.
    const bool apart = p[0] + p[2] + margin <= q[0] || q[0] + q[2] + margin <= p[0] ||
                       p[1] + p[3] + margin <= q[1] || q[1] + q[3] + margin <= p[1];
    return !apart;
}

}  // namespace skill_core
