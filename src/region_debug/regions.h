#pragma once
// The screen areas the features read, as the debug frames list and draw them: which areas each
// ticked feature has, where they lie on the screen, which of them overlap, and the legend rows.
// Pure: plain values in, plain values out; no toolkit, no system call, any thread.
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/area.h"

namespace region_debug {

// Mode keys: one debug box on each tab.
inline constexpr const char* FISHING = "fishing";
inline constexpr const char* FOOD = "food";
inline constexpr const char* SKILL = "skill";

// Titles and colours, by mode key, food kind and region kind.
extern const std::map<std::string, std::string> MODE_TITLES;
extern const std::map<std::string, std::string> FOOD_TITLES;
extern const std::map<std::string, std::string> COLORS;
extern const std::map<std::string, std::string> SKILL_GROUP_COLORS;
extern const std::map<std::string, std::string> DEFAULT_GROUP_TITLES;

// x, y in screen pixels; w, h in pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const PixelRect&) const = default;
};

// What the fishing run reads for one client rectangle: its rail strip and its whole grab (the
// strip and the prompt band above it), both in screen pixels.
struct FishingGrab {
    PixelRect rail;
    PixelRect grab;
};

struct DebugRegion {
    std::string mode;
    std::string label;             // also the region's identity in overlap pairs
    std::optional<PixelRect> rect;  // none: not dragged yet, or unusable
    std::string color;             // "#rrggbb": frame, label and legend row
    bool dash = false;             // only the prompt band
    bool operator==(const DebugRegion&) const = default;
};

struct RegionResult {
    std::vector<DebugRegion> regions;
    std::vector<std::pair<std::string, std::string>> overlaps;  // earlier region's label first
    bool operator==(const RegionResult&) const = default;
};

struct LegendRow {
    std::string color;
    std::string text;
    bool operator==(const LegendRow&) const = default;
};

// The area on screen for the client rectangle (left, top, width, height). None for no area, an
// item that is not a finite number, a width or height not above 0 or above 1, or a left or top
// outside 0..1. Positions and sizes round half to even; sizes are at least 1. Left + width is not
// checked: such an area reaches past the client's edge.
std::optional<PixelRect> to_abs(const PixelRect& client, const std::optional<core::Area>& roi);

// Whether two rectangles share pixels; touching edges do not; none or empty overlaps nothing.
bool rects_overlap(const std::optional<PixelRect>& a, const std::optional<PixelRect>& b);

// The areas of the ticked modes, always in the order fishing, food, skill: the rail and the
// prompt band (the part of the grab above the rail, cut at the client's top), the food and water
// boxes, the two skill bars, then the Left Ctrl areas by slot name. A rail of no width or height
// is listed as not dragged. Overlaps are looked for among food and skill areas only.
// `group_titles` empty means the default titles.
RegionResult build_regions(const PixelRect& client, const std::set<std::string>& enabled,
                           const std::optional<FishingGrab>& fishing = std::nullopt,
                           const core::AreaMap& food_rois = {}, const core::AreaMap& skill_rois = {},
                           const core::AreaMap& ctrl_rois = {},
                           const std::map<std::string, std::string>& group_titles = {});

// One row per region ("ตกปลา · รางตกปลา  [ลากแล้ว]"), then one per overlap.
std::vector<LegendRow> legend_lines(const RegionResult& result);

}  // namespace region_debug
