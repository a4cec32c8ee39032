// Where the debug frames paint: never on an area a feature grabs (the fishing run's strip and
// prompt band above all), whether its box is ticked or not, yet every area still framed,
// labelled and listed.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "core/rounding.h"
#include "region_debug/layout.h"

#include "fishing_grab.h"

namespace {

using region_debug::Paint;
using region_debug::PixelRect;
using region_debug::RegionResult;
using region_debug_test::fishing_at;

// Text boxes as the canvas measures them at the origin: about 8 pixels a character, 17 high,
// reaching one pixel left of the anchor.
PixelRect measure(const std::string& text) {
    int chars = 0;
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    return {-1, 0, 8 * chars, 17};
}

bool meet(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

PixelRect grow(const PixelRect& r, int d) { return {r.x - d, r.y - d, r.w + 2 * d, r.h + 2 * d}; }

// Whether a filled box of `color` covers the canvas pixel (x, y).
bool painted(const std::vector<Paint>& paints, int x, int y, const std::string& color) {
    for (const Paint& p : paints)
        if (p.text.empty() && p.color == color && meet(p.box, {x, y, 1, 1})) return true;
    return false;
}

int texts(const std::vector<Paint>& paints, const std::string& text) {
    int n = 0;
    for (const Paint& p : paints) n += p.text == text;
    return n;
}

// Everything painted keeps off `box` (canvas pixels); texts keep their clearance too, as
// glyphs may reach past their measured box.
void expect_clear_of(const std::vector<Paint>& paints, const PixelRect& box) {
    for (const Paint& p : paints) {
        EXPECT_FALSE(meet(p.box, box)) << p.color << " " << p.text << " at " << p.box.x << "," << p.box.y << " "
                                       << p.box.w << "x" << p.box.h;
        if (!p.text.empty()) {
            EXPECT_FALSE(meet(grow(p.box, region_debug::TEXT_CLEARANCE), box)) << p.text;
        }
    }
}

TEST(Layout, FishingFramesAndLabelsLieJustOutsideTheGrabbedStripAndBand) {
    struct Case {
        const char* what;
        PixelRect client;
        std::optional<PixelRect> area;  // the user's own strip; none: the standard one
    };
    const Case cases[] = {
        {"1920 x 1080", {0, 0, 1920, 1080}, std::nullopt},
        {"1280 x 720 away from the desktop's corner", {200, 150, 1280, 720}, std::nullopt},
        {"640 x 360", {10, 20, 640, 360}, std::nullopt},
        {"2560 x 1440", {0, 0, 2560, 1440}, std::nullopt},
        {"strip near the top: the band is cut", {0, 0, 1280, 720}, PixelRect{300, 40, 600, 40}},
        {"strip at the bottom edge", {0, 0, 1280, 720}, PixelRect{300, 680, 600, 40}},
        {"strip across the whole width", {0, 0, 1280, 720}, PixelRect{0, 400, 1280, 35}},
    };
    const std::string rail_color = region_debug::COLORS.at("rail");
    const std::string band_color = region_debug::COLORS.at("prompt");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const PixelRect& c = k.client;
        const PixelRect strip = k.area.value_or(PixelRect{
            c.x + core::round_int(c.w * 388.0 / 1920), c.y + core::round_int(c.h * 600.0 / 1080),
            core::round_int(c.w * 1144.0 / 1920), core::round_int(c.h * 52.0 / 1080)});
        const RegionResult result = region_debug::build_regions(c, {"fishing"}, fishing_at(strip));
        const std::vector<Paint> paints = region_debug::layout(c, result, {}, measure);

        // What the fishing run grabs: the strip and three strip heights above it.
        const PixelRect s{strip.x - c.x, strip.y - c.y, strip.w, strip.h};
        const PixelRect grabbed = region_debug_test::grab_of(s);
        expect_clear_of(paints, grabbed);

        // Still framed, where the canvas reaches: the strip on its left, right and bottom, the
        // band on its sides and top.
        const int outside = region_debug::FRAME_GAP + 1;
        const int band_top = std::max(0, grabbed.y);
        struct Point {
            int x, y;
            const std::string& color;
        };
        const Point sides[] = {{s.x - outside, s.y + s.h / 2, rail_color},
                               {s.x + s.w + outside - 1, s.y + s.h / 2, rail_color},
                               {s.x + 2, s.y + s.h + outside - 1, rail_color},
                               {s.x - outside, band_top + 2, band_color},
                               {s.x + s.w + outside - 1, band_top + 2, band_color},
                               {s.x + 2, grabbed.y - outside, band_color}};
        for (const Point& p : sides) {
            const bool on_canvas = p.x >= 0 && p.y >= 0 && p.x < c.w && p.y < c.h;
            if (on_canvas && (p.color == rail_color || band_top < s.y)) {
                EXPECT_TRUE(painted(paints, p.x, p.y, p.color)) << p.color << " at " << p.x << "," << p.y;
            }
        }
        // Both labels and both legend rows.
        EXPECT_EQ(texts(paints, "รางตกปลา"), 1);
        EXPECT_EQ(texts(paints, "พื้นที่หาป้าย W/E/R"), 1);
        for (const auto& row : region_debug::legend_lines(result)) EXPECT_EQ(texts(paints, row.text), 1) << row.text;
    }
}

TEST(Layout, EveryAreaIsFramedOutsideItselfAndNothingIsPaintedOnAnyArea) {
    const PixelRect client{100, 50, 1280, 720};
    // A food box in the legend's corner, a Ctrl area over the water box, the two skill bars
    // two pixels apart, the strip under the food box.
    const core::AreaMap food = {{"food", {0.0, 0.05, 0.2, 0.1}}, {"water", {0.6, 0.1, 0.1, 0.05}}};
    const core::AreaMap bars = {{"a", {0.3, 0.8, 0.3, 0.05}}, {"b", {0.3, 0.8528, 0.3, 0.05}}};
    const core::AreaMap ctrl = {{"Q", {0.65, 0.12, 0.1, 0.05}}};
    const RegionResult result = region_debug::build_regions(client, {"fishing", "food", "skill"},
                                                            fishing_at({100 + 200, 50 + 300, 700, 30}), food, bars, ctrl);
    ASSERT_EQ(result.overlaps.size(), 1u);
    const std::vector<Paint> paints = region_debug::layout(client, result, {}, measure);
    const std::vector<PixelRect> areas = region_debug::kept_clear(client, result);
    ASSERT_EQ(areas.size(), 7u);
    for (const PixelRect& a : areas) expect_clear_of(paints, a);

    const std::string overlap = region_debug::COLORS.at("overlap");
    for (const region_debug::DebugRegion& r : result.regions) {
        SCOPED_TRACE(r.label);
        const PixelRect a{r.rect->x - client.x, r.rect->y - client.y, r.rect->w, r.rect->h};
        // Framed right around it (where no other area is in the way).
        const PixelRect frame_zone = grow(a, region_debug::FRAME_GAP + region_debug::FRAME_WIDTH);
        EXPECT_TRUE(std::any_of(paints.begin(), paints.end(), [&](const Paint& p) {
            return p.text.empty() && p.color == r.color && meet(p.box, frame_zone);
        }));
        // The overlap mark runs outside the frame; its top side's right end is clear here.
        const bool clashing = r.label == result.overlaps[0].first || r.label == result.overlaps[0].second;
        const int mark = region_debug::FRAME_GAP + region_debug::FRAME_WIDTH + region_debug::MARK_GAP + 1;
        EXPECT_EQ(painted(paints, a.x + a.w - 2, a.y - mark, overlap), clashing) << "overlap mark";
        EXPECT_EQ(texts(paints, r.label), 1);
    }
    // The legend is complete, its rows in order, stepped down below the food box in its way.
    const auto rows = region_debug::legend_lines(result);
    int last_y = -1;
    for (const auto& row : rows) {
        const auto it = std::find_if(paints.begin(), paints.end(), [&](const Paint& p) { return p.text == row.text; });
        ASSERT_NE(it, paints.end()) << row.text;
        EXPECT_GT(it->box.y, last_y) << row.text;
        last_y = it->box.y;
    }
    const PixelRect food_box = areas[2];
    const auto second = std::find_if(paints.begin(), paints.end(), [&](const Paint& p) { return p.text == rows[1].text; });
    EXPECT_GE(second->box.y, food_box.y + food_box.h);
}

TEST(Layout, AnUntickedFeaturesAreasAreNotDrawnButNothingIsPaintedOnThem) {
    // One feature ticked, another running beside it with its box unticked, its area where the
    // ticked feature's paint would otherwise go: the legend's corner, a label's place, a frame's.
    struct Case {
        const char* what;
        std::set<std::string> ticked;
        std::optional<PixelRect> rail;  // canvas pixels; none: the standard strip
        core::AreaMap food, bars, ctrl;
    };
    const Case cases[] = {
        {"fishing: its band in the legend's corner", {"food"}, PixelRect{20, 90, 600, 30},
         {{"food", {0.6, 0.5, 0.1, 0.04}}}, {}, {}},
        {"food/water: the food box in the legend's corner", {"fishing"}, std::nullopt,
         {{"food", {0.01, 0.02, 0.1, 0.04}}}, {}, {}},
        {"Auto Skill: a skill row in the legend's corner", {"food"}, std::nullopt,
         {{"water", {0.6, 0.1, 0.1, 0.04}}}, {{"a", {0.01, 0.02, 0.3, 0.05}}}, {}},
        {"Auto Skill: a Left Ctrl area in the legend's corner", {"fishing"}, std::nullopt, {}, {},
         {{"Q", {0.01, 0.02, 0.05, 0.05}}}},
        {"fishing: the rail just above a food box, where its label goes", {"food"}, std::nullopt,
         {{"food", {0.25, 0.6125, 0.1, 0.04}}}, {}, {}},
        {"Auto Skill: a skill row touching a food box, across its frame", {"food"}, std::nullopt,
         {{"food", {0.5, 0.3, 0.1, 0.04}}}, {{"b", {0.6, 0.3, 0.2, 0.04}}}, {}},
    };
    const PixelRect client{200, 150, 1280, 720};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const PixelRect r = k.rail.value_or(PixelRect{259, 400, 763, 35});
        const PixelRect rail{client.x + r.x, client.y + r.y, r.w, r.h};
        std::set<std::string> unticked;
        for (const char* key : {"fishing", "food", "skill"})
            if (k.ticked.count(key) == 0) unticked.insert(key);
        auto regions = [&](const std::set<std::string>& modes) {
            return region_debug::build_regions(client, modes, fishing_at(rail), k.food, k.bars, k.ctrl);
        };
        const RegionResult shown = regions(k.ticked);
        const RegionResult unseen = regions(unticked);
        const std::vector<Paint> paints = region_debug::layout(client, shown, unseen, measure);

        for (const PixelRect& a : region_debug::kept_clear(client, regions({"fishing", "food", "skill"})))
            expect_clear_of(paints, a);
        // Only the ticked feature is drawn: its labels and legend rows, nothing of the other.
        for (const region_debug::DebugRegion& u : unseen.regions)
            EXPECT_FALSE(std::any_of(paints.begin(), paints.end(), [&](const Paint& p) {
                return p.text.find(u.label) != std::string::npos || p.color == u.color;
            })) << u.label;
        for (const region_debug::DebugRegion& s : shown.regions)
            if (s.rect) {
                EXPECT_EQ(texts(paints, s.label), 1) << s.label;
            }
        for (const auto& row : region_debug::legend_lines(shown)) EXPECT_EQ(texts(paints, row.text), 1) << row.text;
    }
}

}  // namespace
