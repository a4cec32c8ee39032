// The debug regions: areas to screen rectangles, overlaps, the fixed listing order and the
// legend's texts.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "region_debug/regions.h"

#include "fishing_grab.h"

namespace {

using region_debug::DebugRegion;
using region_debug::PixelRect;
using region_debug::RegionResult;
using region_debug_test::fishing_at;

// An area holds left, top, width and height as fractions of the client. Each is scaled by the
// client's size and rounded, and positions are offset by the client's corner: 0.9 of 800 is 720,
// so left becomes 10 + 720 = 730. That rectangle runs to 1130, beyond the client's right edge at
// 810, and is not clipped.
TEST(ToAbs, AreasBecomeScreenRectanglesOrNone) {
    struct Case {
        const char* what;
        PixelRect client;
        std::optional<core::Area> roi;
        std::optional<PixelRect> want;
    };
    const PixelRect c{10, 20, 800, 600};
    // Comparisons with NaN are false, so a check that only asks whether a value is too small or
    // too big would let it through.
    const double nan = std::nan("");
    // A half rounds to the even neighbour: 0.25 of 2 is 0.5 and gives 0, while 0.25 of 6 is 1.5
    // and gives 2, hence lefts of 10 and 12. Sizes have a floor of one pixel, so 0.0001 of 800
    // still gives 1. Zero and negative sizes are rejected, not raised to that floor.
    const Case cases[] = {
        {"whole client", c, core::Area{0, 0, 1, 1}, PixelRect{10, 20, 800, 600}},
        {"a sliver at the far corner is one pixel", c, core::Area{1, 1, 0.0001, 0.0001}, PixelRect{810, 620, 1, 1}},
        {"past the right edge is kept", c, core::Area{0.9, 0, 0.5, 0.1}, PixelRect{730, 20, 400, 60}},
        {"half rounds to even (down)", {10, 20, 2, 2}, core::Area{0.25, 0.25, 0.5, 0.5}, PixelRect{10, 20, 1, 1}},
        {"half rounds to even (up)", {10, 20, 6, 6}, core::Area{0.25, 0.25, 0.5, 0.5}, PixelRect{12, 22, 3, 3}},
        {"zero width", c, core::Area{0, 0, 0, 0.5}, std::nullopt},
        {"negative height", c, core::Area{0, 0, 0.5, -0.1}, std::nullopt},
        {"negative left", c, core::Area{-0.1, 0, 0.5, 0.5}, std::nullopt},
        {"top past 1", c, core::Area{0, 1.01, 0.5, 0.5}, std::nullopt},
        {"width past 1", c, core::Area{0, 0, 1.5, 0.5}, std::nullopt},
        {"not a number", c, core::Area{nan, 0, 0.5, 0.5}, std::nullopt},
        {"infinite size", c, core::Area{0, 0, std::numeric_limits<double>::infinity(), 0.5}, std::nullopt},
        {"no area", c, std::nullopt, std::nullopt},
    };
    for (const Case& k : cases) EXPECT_EQ(region_debug::to_abs(k.client, k.roi), k.want) << k.what;
}

// A rectangle ends just before left + width: {0, 0, 10, 10} covers columns 0 to 9, so a neighbour
// starting at 10 shares nothing, while one starting at 9, 9 shares a single pixel. An area without
// a place overlaps nothing.
TEST(RectsOverlap, SharedPixelsOnlyTouchingIsNot) {
    struct Case {
        std::optional<PixelRect> a, b;
        bool want;
    };
    const Case cases[] = {
        {PixelRect{0, 0, 10, 10}, PixelRect{10, 0, 10, 10}, false},  // side by side
        {PixelRect{0, 0, 10, 10}, PixelRect{0, 10, 10, 10}, false},  // one above the other
        {PixelRect{0, 0, 10, 10}, PixelRect{10, 10, 5, 5}, false},   // corner to corner
        {PixelRect{0, 0, 10, 10}, PixelRect{9, 9, 10, 10}, true},
        {PixelRect{0, 0, 100, 100}, PixelRect{40, 40, 5, 5}, true},  // one inside the other
        {PixelRect{0, 0, 10, 10}, std::nullopt, false},
        {std::nullopt, std::nullopt, false},
    };
    // Overlap must not depend on argument order, so each pair runs both ways round.
    for (const Case& k : cases) {
        EXPECT_EQ(region_debug::rects_overlap(k.a, k.b), k.want);
        EXPECT_EQ(region_debug::rects_overlap(k.b, k.a), k.want);
    }
}

// Keeps the listing order, so comparing the result checks the order as well as the names.
std::vector<std::string> labels(const RegionResult& r) {
    std::vector<std::string> out;
    for (const auto& region : r.regions) out.push_back(region.label);
    return out;
}

// The ticked names come in as skill, food, fishing and water stands before food, yet the list runs
// fishing, food, water, bars, Ctrl areas. Ctrl slots sort as text, which puts 3 before C and C
// before Q.
TEST(BuildRegions, FixedOrderWhateverIsTickedAndCtrlAreasBySlotName) {
    const PixelRect client{0, 0, 1000, 500};
    const core::AreaMap food = {{"water", {0.5, 0.5, 0.1, 0.1}}, {"food", {0.1, 0.1, 0.1, 0.1}}};
    const core::AreaMap bars = {{"b", {0.2, 0.8, 0.3, 0.05}}};
    const core::AreaMap ctrl = {{"Q", {0.7, 0.1, 0.05, 0.05}}, {"3", {0.7, 0.3, 0.05, 0.05}},
                                        {"C", {0.7, 0.5, 0.05, 0.05}}};
    const RegionResult r = region_debug::build_regions(client, {"skill", "food", "fishing"}, fishing_at({100, 300, 400, 20}),
                                                       food, bars, ctrl, {});
    EXPECT_EQ(labels(r), (std::vector<std::string>{"รางตกปลา", "พื้นที่หาป้าย W/E/R", "ตัวเลขอาหาร", "ตัวเลขน้ำ",
                                                   "แถบ Q R F C V G", "แถบ 1 2 3 4 5", "Ctrl ช่อง 3", "Ctrl ช่อง C",
                                                   "Ctrl ช่อง Q"}));
    // The group "a" bar was never dragged: listed without a place.
    EXPECT_FALSE(r.regions[4].rect);
    // These are 0.2 of 1000, 0.8 of 500, 0.3 of 1000 and 0.05 of 500. Group b stays at index 5
    // because the missing group a still takes a row.
    EXPECT_EQ(r.regions[5].rect, (PixelRect{200, 400, 300, 25}));
    EXPECT_EQ(r.regions[2].color, "#ff9100");
    EXPECT_EQ(r.regions[3].color, "#40c4ff");
    EXPECT_EQ(r.regions[4].color, "#18ffff");
    EXPECT_EQ(r.regions[5].color, "#ff4081");
    EXPECT_EQ(r.regions[6].color, "#b388ff");
    EXPECT_TRUE(r.overlaps.empty());

    EXPECT_EQ(labels(region_debug::build_regions(client, {"food"}, fishing_at({100, 300, 400, 20}), food, bars, ctrl)),
              (std::vector<std::string>{"ตัวเลขอาหาร", "ตัวเลขน้ำ"}));
    const RegionResult none = region_debug::build_regions(client, {}, fishing_at({100, 300, 400, 20}), food, bars, ctrl);
    EXPECT_TRUE(none.regions.empty());
    EXPECT_TRUE(none.overlaps.empty());
    EXPECT_TRUE(region_debug::legend_lines(none).empty());
}

// The band runs from the grab's top down to the rail's top. With a 50 high rail at y 250 that is
// 100 to 250, so 150 high; with a 100 high rail it would start at -50, and the cut at 50 leaves
// 200. A band of height 0 is still listed.
TEST(BuildRegions, PromptBandIsTheGrabAboveTheRailCutAtTheClientTop) {
    struct Case {
        const char* what;
        std::optional<region_debug::FishingGrab> fishing;
        std::optional<PixelRect> band;  // none: no band listed
        bool rail_placed;
    };
    // The client's top edge lies at y = 50.
    const Case cases[] = {
        {"room for the whole band", fishing_at({10, 250, 300, 50}), PixelRect{10, 100, 300, 150}, true},
        {"cut at the top", fishing_at({10, 250, 300, 100}), PixelRect{10, 50, 300, 200}, true},
        {"rail at the very top: empty band", fishing_at({10, 50, 300, 20}), PixelRect{10, 50, 300, 0}, true},
        {"the band is the grab's, not a fixed height", region_debug::FishingGrab{{10, 250, 300, 50}, {10, 230, 300, 70}},
         PixelRect{10, 230, 300, 20}, true},
        {"a grab of the rail alone: empty band", region_debug::FishingGrab{{10, 250, 300, 50}, {10, 250, 300, 50}},
         PixelRect{10, 250, 300, 0}, true},
        {"zero width rail is unknown", fishing_at({10, 250, 0, 50}), std::nullopt, false},
        {"zero height rail is unknown", fishing_at({10, 250, 300, 0}), std::nullopt, false},
        {"no rail", std::nullopt, std::nullopt, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const RegionResult r = region_debug::build_regions({0, 50, 1000, 600}, {"fishing"}, k.fishing);
        // The rail keeps its row even when its place is unknown; the band gets one only once the
        // rail is placed. The assertion stops the case before regions[1] could be read out of
        // range.
        ASSERT_EQ(r.regions.size(), k.band ? 2u : 1u);
        EXPECT_EQ(r.regions[0].label, "รางตกปลา");
        EXPECT_EQ(r.regions[0].rect.has_value(), k.rail_placed);
        EXPECT_FALSE(r.regions[0].dash);
        if (k.band) {
            EXPECT_EQ(r.regions[1].rect, k.band);
            EXPECT_TRUE(r.regions[1].dash);
            EXPECT_EQ(r.regions[1].color, "#ffd600");
        }
    }
}

TEST(BuildRegions, GroupTitlesFallBackToDefaultsOrTheGroupKey) {
    const PixelRect client{0, 0, 100, 100};
    EXPECT_EQ(labels(region_debug::build_regions(client, {"skill"}, std::nullopt, {}, {}, {}, {})),
              (std::vector<std::string>{"แถบ Q R F C V G", "แถบ 1 2 3 4 5"}));
    // Giving just one title replaces the whole default set, so b shows its bare key instead of its
    // default title.
    EXPECT_EQ(labels(region_debug::build_regions(client, {"skill"}, std::nullopt, {}, {}, {}, {{"a", "บน"}})),
              (std::vector<std::string>{"แถบ บน", "แถบ b"}));
}

// In pixels the food box spans 100 to 300 both ways and the Ctrl area 250 to 350, so they share a
// corner. The rail at 100, 100 lies inside the food box, yet no pair names it, as fishing's
// regions stay out of the overlap check.
TEST(BuildRegions, OverlapsAmongFoodAndSkillAreasOnlyEarlierFirst) {
    const PixelRect client{0, 0, 1000, 1000};
    // The food box overlaps the Ctrl area of Q and the rail; the water box overlaps both bars.
    const core::AreaMap food = {{"food", {0.1, 0.1, 0.2, 0.2}}, {"water", {0.5, 0.5, 0.2, 0.2}}};
    const core::AreaMap bars = {{"a", {0.6, 0.55, 0.3, 0.05}}, {"b", {0.6, 0.65, 0.3, 0.05}}};
    const core::AreaMap ctrl = {{"Q", {0.25, 0.25, 0.1, 0.1}}};
    const RegionResult r = region_debug::build_regions(client, {"fishing", "food", "skill"}, fishing_at({100, 100, 200, 50}),
                                                       food, bars, ctrl);
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(r.overlaps, (std::vector<Pair>{{"ตัวเลขอาหาร", "Ctrl ช่อง Q"},
                                             {"ตัวเลขน้ำ", "แถบ Q R F C V G"},
                                             {"ตัวเลขน้ำ", "แถบ 1 2 3 4 5"}}));

    // Seven region rows come first in listing order, then one row for each of the three pairs, so
    // rows[7] is the first overlap.
    const auto rows = region_debug::legend_lines(r);
    ASSERT_EQ(rows.size(), r.regions.size() + 3);
    EXPECT_EQ(rows[0], (region_debug::LegendRow{"#00e676", "ตกปลา · รางตกปลา  [ลากแล้ว]"}));
    EXPECT_EQ(rows[2], (region_debug::LegendRow{"#ff9100", "อาหาร/น้ำ · ตัวเลขอาหาร  [ลากแล้ว]"}));
    EXPECT_EQ(rows[r.regions.size() - 1], (region_debug::LegendRow{"#b388ff", "สกิล · Ctrl ช่อง Q  [ลากแล้ว]"}));
    EXPECT_EQ(rows[r.regions.size()], (region_debug::LegendRow{"#ff1744", "ทับกัน: ตัวเลขอาหาร × Ctrl ช่อง Q"}));
    EXPECT_EQ(rows.back().text, "ทับกัน: ตัวเลขน้ำ × แถบ 1 2 3 4 5");
}

// With no rail given, fishing adds its rail row but no band; food and water follow, which makes
// three rows.
TEST(LegendLines, AnAreaNotDraggedSaysSo) {
    const auto rows = region_debug::legend_lines(region_debug::build_regions({0, 0, 800, 600}, {"fishing", "food"}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "ตกปลา · รางตกปลา  [ยังไม่ได้ลาก]");
    EXPECT_EQ(rows[1].text, "อาหาร/น้ำ · ตัวเลขอาหาร  [ยังไม่ได้ลาก]");
    EXPECT_EQ(rows[2], (region_debug::LegendRow{"#40c4ff", "อาหาร/น้ำ · ตัวเลขน้ำ  [ยังไม่ได้ลาก]"}));
}

}  // namespace
