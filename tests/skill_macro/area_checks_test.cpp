/*
 * Checks the rules that keep the skill slots, the counter areas and the food and water areas out
 * of each other's way. Areas are x, y, width and height as fractions of the screen and are
 * compared with a small margin. Keys clash when a planned slot uses the food or water key. A null
 * food side means there is nothing to clash with.
 */
#include "skill_macro/area_checks.h"

#include <gtest/gtest.h>

namespace {

using skill_core::Group;
using skill_core::Slot;
using namespace skill_macro;

// Each group appears once, in the groups' fixed order: K5 comes first in the plan, yet A precedes
// B. Q, G and C belong to A, K3 and K5 to B.
TEST(NeededGroups, RowsOfThePlanInTheirOwnOrder) {
    using V = std::vector<Slot>;
    using G = std::vector<Group>;
    EXPECT_EQ(needed_groups(V{Slot::K5, Slot::Q}), (G{Group::A, Group::B}));
    EXPECT_EQ(needed_groups(V{Slot::K3}), G{Group::B});
    EXPECT_EQ(needed_groups(V{Slot::G, Slot::C}), G{Group::A});
    EXPECT_EQ(needed_groups(V{}), G{});
}

// Food area layouts against the row area [0.1, 0.1, 0.2, 0.1].
TEST(OverlapsFood, TouchingWithinTheMarginCounts) {
    // Covers x 0.1 to 0.3 and y 0.1 to 0.2, the edges the gaps below are measured from.
    const core::Area row{0.1, 0.1, 0.2, 0.1};
    struct Case {
        const char* what;
        std::vector<core::Area> food;
        bool touches;
    };
    // The margin lies between 0.002, which counts as touching, and 0.01, which does not. The
    // broken area would cover the row, but 0.1 + 1.5 runs past the edge, so it is skipped without
    // ending the search.
    const Case cases[] = {
        {"no food area", {}, false},
        {"gap 0.01 to the right", {{0.31, 0.1, 0.1, 0.1}}, false},
        {"gap 0.002 to the right", {{0.302, 0.15, 0.1, 0.1}}, true},
        {"gap 0.01 beneath", {{0.1, 0.21, 0.2, 0.1}}, false},
        {"sharing an edge", {{0.3, 0.1, 0.1, 0.1}}, true},
        {"over it", {{0.15, 0.12, 0.05, 0.05}}, true},
        // An area that is no area is passed over, the next one still counts.
        {"a broken area first", {{0.1, 0.1, 1.5, 0.1}, {0.31, 0.1, 0.1, 0.1}}, false},
        {"a broken area, then a touching one", {{0.1, 0.1, 1.5, 0.1}, {0.2, 0.15, 0.1, 0.1}}, true},
    };
    for (const Case& c : cases) {
        const FoodSide food{c.food, {"V", "G"}};
        EXPECT_EQ(overlaps_food(row, &food), c.touches) << c.what;
    }
    EXPECT_FALSE(overlaps_food(row, nullptr));
    EXPECT_TRUE(food_rois(nullptr).empty());
    const FoodSide water_only{{{0.7, 0.7, 0.1, 0.05}}, {}};
    EXPECT_EQ(food_rois(&water_only).size(), 1u);
}

// What the food/water tab asks before it takes a new area.
TEST(Overlaps, OwnRowsThenCounterAreas) {
    // Ends at x 0.6 and y 0.55, so the counter area starting at 0.58, 0.53 cuts its corner. A hit
    // in either list is enough.
    const core::Area food{0.5, 0.5, 0.1, 0.05};
    const std::vector<core::Area> none;
    const std::vector<core::Area> row{{0.1, 0.8, 0.2, 0.05}};
    const std::vector<core::Area> counter{{0.58, 0.53, 0.05, 0.05}};
    EXPECT_FALSE(overlaps(food, none, none));
    EXPECT_FALSE(overlaps(food, row, none));
    EXPECT_TRUE(overlaps(food, none, counter));
    EXPECT_TRUE(overlaps({0.25, 0.8, 0.1, 0.1}, row, none));
}

// A key clashes only once an area is picked, since without one the food side is not in use. The
// result follows the plan, repeats included.
TEST(FoodConflict, SlotsOnTheFoodOrWaterKey) {
    using V = std::vector<Slot>;
    const std::vector<core::Area> picked{{0.7, 0.7, 0.1, 0.05}};
    struct Case {
        const char* what;
        std::vector<core::Area> rois;
        std::vector<std::optional<std::string>> keys;
        V plan;
        V conflict;
    };
    // A key that names no slot or cannot be read is passed over alone, and the other key still
    // counts: "1" finds K1 beside an empty one.
    const Case cases[] = {
        {"both keys", picked, {"V", "G"}, {Slot::Q, Slot::V, Slot::K1, Slot::G}, {Slot::V, Slot::G}},
        {"plan order kept", picked, {"V", "G"}, {Slot::G, Slot::V}, {Slot::G, Slot::V}},
        {"repeats kept", picked, {"V", "G"}, {Slot::V, Slot::V}, {Slot::V, Slot::V}},
        {"no area picked", {}, {"V", "G"}, {Slot::Q, Slot::V, Slot::K1, Slot::G}, {}},
        {"X is no slot", picked, {"X", "G"}, {Slot::G, Slot::Q}, {Slot::G}},
        {"an unreadable key", picked, {std::nullopt, "1"}, {Slot::V, Slot::K1}, {Slot::K1}},
    };
    for (const Case& c : cases) {
        const FoodSide food{c.rois, c.keys};
        EXPECT_EQ(food_conflict(c.plan, &food), c.conflict) << c.what;
    }
    EXPECT_EQ(food_conflict(V{Slot::V}, nullptr), V{});
}

}  // namespace
