/*
 * Pins the lookup tables for slots, groups and tile states, the geometry that cuts a row into
 * square tiles, and the checks on areas given as fractions. tile_boxes refuses a bad row by
 * throwing core::UserError, while group_ratio_ok, rois_overlap and valid_roi answer with a bool.
 */
#include "skill_core/vocabulary.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/user_error.h"

namespace {

using namespace skill_core;

TEST(Vocabulary, SlotTablesFollowSlotsOrder) {
    std::string names;
    for (Slot s : SLOTS) names += slot_name(s);
    EXPECT_EQ(names, "QRFCVG12345");
    EXPECT_EQ(scan_code(Slot::Q), 16);
    EXPECT_EQ(scan_code(Slot::G), 34);
    EXPECT_EQ(scan_code(Slot::K1), 2);
    EXPECT_EQ(scan_code(Slot::K5), 6);
    EXPECT_EQ(slot_from_name("1"), Slot::K1);
    // Lookup needs the exact name: lower case fails, and so does text that merely starts with a
    // slot's name.
    EXPECT_EQ(slot_from_name("q"), std::nullopt);
    EXPECT_EQ(slot_from_name("QR"), std::nullopt);
    EXPECT_EQ(group_slots(Group::A).size(), 6u);
    EXPECT_EQ(group_slots(Group::B).front(), Slot::K1);
    EXPECT_EQ(group_title(Group::B), "1 2 3 4 5");
    EXPECT_EQ(state_text(TileState::Cooldown), "คูลดาวน์");
    EXPECT_EQ(state_from_value("ready"), TileState::Ready);
}

TEST(GroupRatio, BoundsAreInclusive) {
    struct Case { double w, h; int count; bool ok; };
    // For five tiles the width over height passes from 113 / 30 = 3.77 to 195 / 30 = 6.5. A zero
    // or negative height is refused, as it gives no usable ratio.
    const Case cases[] = {
        {112, 30, 5, false}, {113, 30, 5, true}, {195, 30, 5, true}, {196, 30, 5, false},
        {150, 0, 5, false}, {150, -3, 5, false},
    };
    for (const auto& c : cases) EXPECT_EQ(group_ratio_ok(c.w, c.h, c.count), c.ok) << c.w << "x" << c.h;
}

TEST(TileBoxes, RoundsHalvesToEvenAndClampsTheLastBox) {
    struct Case { int w, h, count; std::vector<int> lefts; int top, side; };
    // The side is the smaller of height and width / count, and the boxes spread evenly from edge
    // to edge. For 105 x 28 the side is 17.5, rounded to 18, and the lefts are multiples of 17.5:
    // 52.5 goes to the even 52, while 87.5 would give 88 and is pulled back to 105 - 18 = 87. A
    // single tile is centred: (43 - 30) / 2 = 6.5 gives 6.
    const Case cases[] = {
        {200, 30, 6, {0, 34, 68, 102, 136, 170}, 0, 30},
        {150, 30, 6, {0, 25, 50, 75, 100, 125}, 2, 25},
        {150, 31, 6, {0, 25, 50, 75, 100, 125}, 3, 25},
        {105, 28, 6, {0, 18, 35, 52, 70, 87}, 5, 18},
        {43, 30, 1, {6}, 0, 30},
        {20, 30, 1, {0}, 5, 20},
        {108, 30, 6, {0, 18, 36, 54, 72, 90}, 6, 18},
    };
    for (const auto& c : cases) {
        const auto boxes = tile_boxes(c.w, c.h, c.count);
        ASSERT_EQ(boxes.size(), c.lefts.size()) << c.w;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i], (TileBox{c.lefts[i], c.top, c.side, c.side})) << c.w << "x" << c.h << " #" << i;
        }
    }
}

TEST(TileBoxes, EveryAcceptedRowKeepsItsBoxesInside) {
    for (int count = 1; count <= 6; ++count) {
        for (int h = 8; h <= 40; ++h) {
            // Going up to 8 times the height passes 6 tiles' worth of width, so each count meets
            // rows where width limits the side and rows where height does.
            for (int w = 1; w <= 8 * h; ++w) {
                std::vector<TileBox> boxes;
                try {
                    boxes = tile_boxes(w, h, count);
                } catch (const core::UserError&) {
                    // A refused row has no boxes to check; only accepted rows must keep the bounds
                    // below.
                    continue;
                }
                for (const TileBox& b : boxes) {
                    ASSERT_GE(b.left, 0);
                    ASSERT_GE(b.top, 0);
                    ASSERT_LE(b.left + b.width, w) << w << "x" << h << "/" << count;
                    ASSERT_LE(b.top + b.height, h) << w << "x" << h << "/" << count;
                    ASSERT_GT(b.width, 0);
                }
            }
        }
    }
}

TEST(TileBoxes, RefusesRowsTooSmallForTheirTiles) {
    struct Case { int w, h, count; };
    // 107 / 6 = 17.83 is too narrow for a row 30 high, though 108 / 6 = 18 passes above. The limit
    // follows the height, since 17.5 is accepted in a row 28 high.
    const Case cases[] = {{107, 30, 6}, {200, 7, 6}, {200, 30, 0}, {200, 30, -1}};
    for (const auto& c : cases) {
        try {
            tile_boxes(c.w, c.h, c.count);
            // Reached only if nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.w << "x" << c.h << "/" << c.count;
        } catch (const core::UserError& e) {
            EXPECT_STREQ(e.what(), "กรอบแถบสกิลแคบเกินไป");
        }
    }
}

TEST(RoisOverlap, TouchingEdgesApartMarginsPull) {
    // Quarters and halves are exact in binary, so the shared edge at 0.5 is truly equal and not
    // off by a rounding error.
    const core::Area a{0.25, 0.25, 0.25, 0.25};
    const core::Area touching{0.5, 0.25, 0.25, 0.25};
    EXPECT_FALSE(rois_overlap(a, touching));
    EXPECT_TRUE(rois_overlap(a, touching, 0.004));
    // The gap to the edge at 0.5 is 0.003, inside the margin of 0.004; the next one, 0.005, is
    // outside it.
    EXPECT_TRUE(rois_overlap(a, core::Area{0.503, 0.25, 0.1, 0.1}, 0.004));
    EXPECT_FALSE(rois_overlap(a, core::Area{0.505, 0.25, 0.1, 0.1}, 0.004));
    EXPECT_TRUE(rois_overlap(a, core::Area{0.3, 0.3, 0.1, 0.1}));
    // The two share their whole horizontal range but lie 0.1 apart vertically, and overlap needs
    // both directions.
    EXPECT_FALSE(rois_overlap(a, core::Area{0.25, 0.6, 0.25, 0.1}, 0.002));
    EXPECT_FALSE(rois_overlap(std::nullopt, a));
    EXPECT_FALSE(rois_overlap(a, std::nullopt));
}

TEST(ValidRoi, FourNumbersInsideTheClientArea) {
    using core::Json;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Json roi;
        bool ok;
    };
    // Edges may lie exactly on 0 and 1, and a zero size is allowed. Items must be real JSON
    // numbers: a boolean is refused even though it could convert to 1, and so is a number written
    // as text.
    const Case cases[] = {
        {"whole area", Json::array({0, 0, 1, 1}), true},
        {"sums exactly 1", Json::array({0.25, 0.5, 0.75, 0.5}), true},
        {"no size", Json::array({0.5, 0.5, 0, 0}), true},
        {"past the right edge", Json::array({0.6, 0.1, 0.5, 0.1}), false},
        {"past the bottom", Json::array({0.1, 0.6, 0.1, 0.5}), false},
        {"negative", Json::array({-0.1, 0.1, 0.2, 0.1}), false},
        {"three items", Json::array({0.1, 0.2, 0.3}), false},
        {"five items", Json::array({0.1, 0.2, 0.3, 0.1, 0.1}), false},
        {"a text", Json::array({"0.5", 0.1, 0.1, 0.1}), false},
        {"NaN", Json::array({nan, 0.1, 0.1, 0.1}), false},
        {"infinity", Json::array({0.1, inf, 0.1, 0.1}), false},
        {"a boolean", Json::array({true, 0, 0.1, 0.1}), false},
        {"nested", Json::array({Json::array({0.1}), 0, 0.1, 0.1}), false},
        {"null item", Json::array({nullptr, 0, 0.1, 0.1}), false},
        {"a map", Json{{"left", 0.1}}, false},
        {"null", Json(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(valid_roi(c.roi), c.ok) << c.what;
    EXPECT_TRUE(valid_roi(core::Area{0.25, 0.5, 0.75, 0.5}));
    // NaN makes every ordering comparison false, so a check that only looked for values below 0 or
    // above 1 would let it through.
    EXPECT_FALSE(valid_roi(core::Area{nan, 0, 0, 0}));
    EXPECT_FALSE(valid_roi(core::Area{0.6, 0.1, 0.5, 0.1}));
}

}  // namespace
