/*
 * Turns the areas the features read into a flat list of titled, coloured screen rectangles, the
 * pairs that overlap, and the legend rows. build_regions is the entry: it places areas through
 * to_abs, appends regions mode by mode, then compares the placed food and skill ones with
 * rects_overlap. Its result is what legend_lines turns into text. Nothing is kept between calls;
 * the shared data are the constant tables, and an area that cannot be placed stays in the list
 * without a rectangle.
 */
#include "region_debug/regions.h"

#include <algorithm>

#include "game_window/game_window.h"

namespace region_debug {

const std::map<std::string, std::string> MODE_TITLES = {
    {"fishing", "ตกปลา"}, {"food", "อาหาร/น้ำ"}, {"skill", "สกิล"}};
const std::map<std::string, std::string> FOOD_TITLES = {{"food", "ตัวเลขอาหาร"}, {"water", "ตัวเลขน้ำ"}};
const std::map<std::string, std::string> COLORS = {
    {"rail", "#00e676"}, {"prompt", "#ffd600"}, {"food", "#ff9100"}, {"water", "#40c4ff"},
    {"a", "#18ffff"},    {"b", "#ff4081"},      {"ctrl", "#b388ff"}, {"overlap", "#ff1744"}};
// Reads COLORS while it is being built, so it must stay below it: objects like these are
// initialised in their order within the file.
const std::map<std::string, std::string> SKILL_GROUP_COLORS = {{"a", COLORS.at("a")}, {"b", COLORS.at("b")}};
const std::map<std::string, std::string> DEFAULT_GROUP_TITLES = {{"a", "Q R F C V G"}, {"b", "1 2 3 4 5"}};

namespace {

const char* const RAIL_LABEL = "รางตกปลา";
const char* const PROMPT_LABEL = "พื้นที่หาป้าย W/E/R";

std::optional<core::Area> area_of(const core::AreaMap& areas, const std::string& key) {
    const auto it = areas.find(key);
    if (it == areas.end()) return std::nullopt;
    return it->second;
}

}  // namespace

std::optional<PixelRect> to_abs(const PixelRect& client, const std::optional<core::Area>& roi) {
    if (!roi) return std::nullopt;
    // A missing area and one that area_rect refuses both end as none, so the caller has a single
    // "not placed" case to handle.
    const auto r = game_window::area_rect({client.x, client.y, client.w, client.h}, *roi);
    if (!r) return std::nullopt;
    return PixelRect{r->left, r->top, r->width, r->height};
}

bool rects_overlap(const std::optional<PixelRect>& a, const std::optional<PixelRect>& b) {
    if (!a || !b) return false;
    // Right and bottom edges are exclusive. With rows that meet, x 0 and w 10 is apart from a
    // rectangle starting at x 10 (0 + 10 <= 10), but shares a column with one starting at 9.
    return !(a->x + a->w <= b->x || b->x + b->w <= a->x || a->y + a->h <= b->y || b->y + b->h <= a->y);
}

RegionResult build_regions(const PixelRect& client, const std::set<std::string>& enabled,
                           const std::optional<FishingGrab>& fishing, const core::AreaMap& food_rois,
                           const core::AreaMap& skill_rois, const core::AreaMap& ctrl_rois,
                           const std::map<std::string, std::string>& group_titles) {
    // A non-empty map replaces the defaults as a whole; a group it lacks is titled by its bare key
    // further down.
    const auto& titles = group_titles.empty() ? DEFAULT_GROUP_TITLES : group_titles;
    RegionResult out;
    auto& regions = out.regions;

    if (enabled.count(FISHING) != 0) {
        if (fishing && fishing->rail.w > 0 && fishing->rail.h > 0) {
            const PixelRect& rail = fishing->rail;
            const PixelRect& grab = fishing->grab;
            regions.push_back({FISHING, RAIL_LABEL, rail, COLORS.at("rail"), false});
            // Starts at the grab's top, but not above the client and never below the rail's top,
            // so the height cannot be negative. With client.y 100, grab.y 80 and rail.y 300, top
            // is 100 and the height 200; with rail.y 90, top is 90 and the height 0.
            const int top = std::min(rail.y, std::max(client.y, grab.y));
            regions.push_back({FISHING, PROMPT_LABEL, PixelRect{grab.x, top, grab.w, rail.y - top}, COLORS.at("prompt"), true});
        } else {
            regions.push_back({FISHING, RAIL_LABEL, std::nullopt, COLORS.at("rail"), false});
        }
    }
    if (enabled.count(FOOD) != 0) {
        // Both lookups use at(), which throws on an unknown key, so a new kind needs an entry in
        // FOOD_TITLES and in COLORS.
        for (const char* kind : {"food", "water"})
            regions.push_back({FOOD, FOOD_TITLES.at(kind), to_abs(client, area_of(food_rois, kind)), COLORS.at(kind), false});
    }
    if (enabled.count(SKILL) != 0) {
        for (const char* group : {"a", "b"}) {
            const auto t = titles.find(group);
            const std::string title = t != titles.end() ? t->second : std::string(group);
            regions.push_back({SKILL, "แถบ " + title, to_abs(client, area_of(skill_rois, group)),
                               SKILL_GROUP_COLORS.at(group), false});
        }
        // A std::map walks its slots in byte order: "1" ... "5" before the letters.
        for (const auto& [slot, area] : ctrl_rois)
            regions.push_back({SKILL, "Ctrl ช่อง " + slot, to_abs(client, area), COLORS.at("ctrl"), false});
    }

    // Holds pointers into regions, which growth of the vector would invalidate; this pass must
    // stay after the last push_back.
    std::vector<const DebugRegion*> tested;
    for (const auto& r : regions)
        if (r.rect && (r.mode == FOOD || r.mode == SKILL)) tested.push_back(&r);
    // Starting j after i gives each pair once and never sets a region against itself.
    for (std::size_t i = 0; i < tested.size(); ++i)
        for (std::size_t j = i + 1; j < tested.size(); ++j)
            if (rects_overlap(tested[i]->rect, tested[j]->rect)) out.overlaps.emplace_back(tested[i]->label, tested[j]->label);
    return out;
}

std::vector<LegendRow> legend_lines(const RegionResult& result) {
    std::vector<LegendRow> rows;
    for (const auto& r : result.regions) {
        const auto mode = MODE_TITLES.find(r.mode);
        // A mode without a title shows its raw key instead of failing.
        const std::string title = mode != MODE_TITLES.end() ? mode->second : r.mode;
        rows.push_back({r.color, title + " · " + r.label + (r.rect ? "  [ลากแล้ว]" : "  [ยังไม่ได้ลาก]")});
    }
    for (const auto& [a, b] : result.overlaps) rows.push_back({COLORS.at("overlap"), "ทับกัน: " + a + " × " + b});
    return rows;
}

}  // namespace region_debug
