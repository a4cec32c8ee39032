/*
 * Turns regions in screen pixels into an ordered list of filled boxes and texts in canvas pixels.
 * layout() first gathers the areas to keep free, then gives each placed region its ring, a second
 * ring if it clashes and a label, and adds the legend rows last. Rings are cut to fit, while
 * labels and legend rows are moved whole, or a label is dropped. Later entries paint over earlier
 * ones, so the order of appending matters.
 */
#include "region_debug/layout.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace region_debug {
namespace {

const char* const STRIP_COLOR = "#101018";
// A label's strip: dark around the text, with a border of the area's colour.
constexpr int LABEL_PAD_X = 4;
constexpr int LABEL_PAD_Y = 2;
// The legend: where its first row starts, each row's dark strip, the pixels between rows.
constexpr int LEGEND_X = 16;
constexpr int LEGEND_Y = 14;
constexpr int LEGEND_PAD_X = 4;
constexpr int LEGEND_PAD_Y = 1;
constexpr int ROW_GAP = 3;

PixelRect grow(const PixelRect& r, int dx, int dy) { return {r.x - dx, r.y - dy, r.w + 2 * dx, r.h + 2 * dy}; }
PixelRect grow(const PixelRect& r, int d) { return grow(r, d, d); }

bool empty(const PixelRect& r) { return r.w <= 0 || r.h <= 0; }

// An empty box meets nothing, but growing one gives it real size, so empty areas have to be
// dropped beforehand, as kept_clear() does.
bool meet(const PixelRect& a, const PixelRect& b) { return !empty(a) && !empty(b) && rects_overlap(a, b); }

// `p` less what lies in `hole`, as up to four boxes.
void cut(const PixelRect& p, const PixelRect& hole, std::vector<PixelRect>& out) {
    if (!meet(p, hole)) {
        out.push_back(p);
        return;
    }
    const int p_bottom = p.y + p.h, p_right = p.x + p.w;
    const int h_bottom = hole.y + hole.h, h_right = hole.x + hole.w;
    // The strips above and below take the full width of p, so the left and right pieces span just
    // the rows p shares with the hole and no two pieces overlap. Cutting {4, -1, 2, 5} out of {0,
    // 0, 10, 3} gives {0, 0, 4, 3} and {6, 0, 4, 3}.
    const int top = std::max(p.y, hole.y), bottom = std::min(p_bottom, h_bottom);
    if (hole.y > p.y) out.push_back({p.x, p.y, p.w, hole.y - p.y});
    if (h_bottom < p_bottom) out.push_back({p.x, h_bottom, p.w, p_bottom - h_bottom});
    if (hole.x > p.x) out.push_back({p.x, top, hole.x - p.x, bottom - top});
    if (h_right < p_right) out.push_back({h_right, top, p_right - h_right, bottom - top});
}

// The parts of `p` at least FRAME_GAP away from every area.
std::vector<PixelRect> clear_parts(const PixelRect& p, const std::vector<PixelRect>& areas) {
    std::vector<PixelRect> parts{p};
    for (const PixelRect& area : areas) {
        std::vector<PixelRect> left;
        // The hole reaches FRAME_GAP past the area, which is where ring() starts the frame, so an
        // area does not cut away its own frame. Each area works on the pieces the earlier ones
        // left.
        for (const PixelRect& q : parts) cut(q, grow(area, FRAME_GAP), left);
        parts = std::move(left);
    }
    return parts;
}

bool clear_of(const PixelRect& r, const std::vector<PixelRect>& areas, int distance) {
    const PixelRect around = grow(r, distance);
    return std::none_of(areas.begin(), areas.end(), [&](const PixelRect& a) { return meet(around, a); });
}

bool inside(const PixelRect& r, const PixelRect& canvas) {
    return r.x >= canvas.x && r.y >= canvas.y && r.x + r.w <= canvas.x + canvas.w && r.y + r.h <= canvas.y + canvas.h;
}

// The four sides of a ring `gap` pixels outside `r`: top, bottom, left, right.
std::array<PixelRect, 4> ring(const PixelRect& r, int gap) {
    // The top and bottom sides own the corners and the other two fit between them, so no pixel is
    // covered twice. For {100, 100, 50, 20} and gap 1, d is 4: the top is {96, 96, 58, 3} and the
    // left {96, 99, 3, 22}.
    const int d = gap + FRAME_WIDTH;
    return {PixelRect{r.x - d, r.y - d, r.w + 2 * d, FRAME_WIDTH},
            PixelRect{r.x - d, r.y + r.h + gap, r.w + 2 * d, FRAME_WIDTH},
            PixelRect{r.x - d, r.y - gap, FRAME_WIDTH, r.h + 2 * gap},
            PixelRect{r.x + r.w + gap, r.y - gap, FRAME_WIDTH, r.h + 2 * gap}};
}

// A side cut into dashes along its length.
std::vector<PixelRect> dashes(const PixelRect& side) {
    std::vector<PixelRect> out;
    const bool across = side.w >= side.h;
    const int length = across ? side.w : side.h;
    for (int at = 0; at < length; at += DASH_ON + DASH_OFF) {
        // The last dash is cut to what remains: a side 58 long starts dashes at 0, 13, 26, 39 and
        // 52, the last one 6 pixels long.
        const int n = std::min(DASH_ON, length - at);
        out.push_back(across ? PixelRect{side.x + at, side.y, n, side.h} : PixelRect{side.x, side.y + at, side.w, n});
    }
    return out;
}

std::optional<PixelRect> on_canvas(const PixelRect& r, const PixelRect& canvas) {
    const int x0 = std::max(r.x, canvas.x), y0 = std::max(r.y, canvas.y);
    const int x1 = std::min(r.x + r.w, canvas.x + canvas.w), y1 = std::min(r.y + r.h, canvas.y + canvas.h);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

Paint fill(const PixelRect& box, const std::string& color) { return {box, color, "", 0, 0}; }

// A ring around `area` in `color`, less what would touch an area or lie off the canvas.
void paint_ring(const PixelRect& area, int gap, bool dash, const std::string& color,
                const std::vector<PixelRect>& areas, const PixelRect& canvas, std::vector<Paint>& out) {
    for (const PixelRect& side : ring(area, gap)) {
        const std::vector<PixelRect> pieces = dash ? dashes(side) : std::vector<PixelRect>{side};
        for (const PixelRect& piece : pieces)
            for (const PixelRect& part : clear_parts(piece, areas))
                if (const auto shown = on_canvas(part, canvas)) out.push_back(fill(*shown, color));
    }
}

// The measured offset is taken off to find the anchor: a text measured at x = 2 whose box should
// start at 20 is anchored at 18.
Paint text_at(const PixelRect& box, const PixelRect& measured, const std::string& text, const std::string& color) {
    return {box, color, text, box.x - measured.x, box.y - measured.y};
}

}  // namespace

std::vector<PixelRect> kept_clear(const PixelRect& client, const RegionResult& result) {
    std::vector<PixelRect> areas;
    for (const DebugRegion& r : result.regions)
        if (r.rect && !empty(*r.rect)) areas.push_back({r.rect->x - client.x, r.rect->y - client.y, r.rect->w, r.rect->h});
    return areas;
}

std::vector<Paint> layout(const PixelRect& client, const RegionResult& result, const RegionResult& unseen,
                          const Measure& measure) {
    std::vector<PixelRect> areas = kept_clear(client, result);
    const std::vector<PixelRect> hidden = kept_clear(client, unseen);
    areas.insert(areas.end(), hidden.begin(), hidden.end());
    const PixelRect canvas{0, 0, client.w, client.h};
    std::set<std::string> clashing;
    for (const auto& [a, b] : result.overlaps) {
        clashing.insert(a);
        clashing.insert(b);
    }
    std::vector<Paint> out;
    for (const DebugRegion& r : result.regions) {
        if (!r.rect) continue;
        const PixelRect area{r.rect->x - client.x, r.rect->y - client.y, r.rect->w, r.rect->h};
        // How far the paint reaches from the area: 1 + 3 = 4 with a frame alone. A mark then
        // starts 6 pixels out and ends at 9, and the label has to start beyond that.
        int outer = FRAME_GAP + FRAME_WIDTH;
        paint_ring(area, FRAME_GAP, r.dash, r.color, areas, canvas, out);
        if (clashing.count(r.label) != 0) {
            paint_ring(area, outer + MARK_GAP, false, COLORS.at("overlap"), areas, canvas, out);
            outer += MARK_GAP + FRAME_WIDTH;
        }

        // The label on the first side of the frame that keeps clear of every area, preferring
        // one that lies wholly on the canvas.
        const PixelRect m = measure(r.label);
        const int sw = m.w + 2 * LABEL_PAD_X, sh = m.h + 2 * LABEL_PAD_Y;
        const PixelRect o = grow(area, outer);
        // The extra pixel beyond the outline puts a strip at least 5 pixels from its own area,
        // past TEXT_CLEARANCE, so that area does not rule out its own label.
        const PixelRect spots[] = {
            {area.x, o.y - 1 - sh, sw, sh},   // above
            {area.x, o.y + o.h + 1, sw, sh},  // below
            {o.x + o.w + 1, area.y, sw, sh},  // right
            {o.x - 1 - sw, area.y, sw, sh},   // left
        };
        std::optional<PixelRect> strip;
        // The first round takes a clear spot wholly on the canvas, the second any clear spot, even
        // one partly or fully outside. Clearance from the areas holds in both.
        for (const bool whole : {true, false}) {
            for (const PixelRect& s : spots)
                if (clear_of(s, areas, TEXT_CLEARANCE) && (!whole || inside(s, canvas))) {
                    strip = s;
                    break;
                }
            if (strip) break;
        }
        if (!strip) continue;  // the legend still names it
        out.push_back(fill(*strip, r.color));
        // One pixel smaller on each side than the coloured box beneath, which leaves the border;
        // swapping the two fills would hide it.
        out.push_back(fill(grow(*strip, -1), STRIP_COLOR));
        const PixelRect box{strip->x + LABEL_PAD_X, strip->y + LABEL_PAD_Y, m.w, m.h};
        out.push_back(text_at(box, m, r.label, r.color));
    }

    int row_y = LEGEND_Y;
    for (const LegendRow& row : legend_lines(result)) {
        const PixelRect m = measure(row.text);
        PixelRect box{LEGEND_X + m.x, row_y + m.y, m.w, m.h};
        // A row in an area's way goes on below that area.
        for (;;) {
            const PixelRect strip = grow(box, LEGEND_PAD_X, LEGEND_PAD_Y);
            const PixelRect around = grow(strip, TEXT_CLEARANCE);
            const auto in_way = std::find_if(areas.begin(), areas.end(), [&](const PixelRect& a) { return meet(around, a); });
            if (in_way == areas.end()) break;
            // The strip's top lands exactly TEXT_CLEARANCE below the area: with box.y = 20,
            // around.y is 15, and an area ending at 60 moves the box to 65 and the strip to 64.
            // The search then starts over, since the new place may meet another area; it ends
            // because each step moves down.
            box.y += in_way->y + in_way->h - around.y;
        }
        out.push_back(fill(grow(box, LEGEND_PAD_X, LEGEND_PAD_Y), STRIP_COLOR));
        out.push_back(text_at(box, m, row.text, row.color));
        // Counted from where the row ended up, so the rows after a moved one stay below it.
        row_y = box.y + box.h + ROW_GAP;
    }
    return out;
}

}  // namespace region_debug
