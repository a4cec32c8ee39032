/*
 * Checks how the picture of a skill tile becomes a state, at three levels: drawn tiles through
 * classify_tile, hand-made feature values through tile_state, and whole rows through
 * classify_group. A picture is measured into TileFeatures, and tile_state needs just those
 * numbers, the tile side and the stuck-zero option, so exact bounds can be tested without drawing
 * anything. The group tests add the cutting of a row into square tiles and the refusal of unusable
 * pictures. The drawing helpers at the top serve both the tile and the group tests.
 */
#include "skill_core/classify.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "core/user_error.h"

namespace {

using namespace skill_core;

const cv::Scalar GREY(200, 200, 200);

cv::Mat empty_tile(int side) { return cv::Mat(side, side, CV_8UC3, cv::Scalar(0, 0, 0)); }

cv::Mat ready_tile(int side) { return cv::Mat(side, side, CV_8UC3, cv::Scalar(255, 140, 0)); }

// A dark icon with a light-grey cooldown number on it.
cv::Mat cooldown_tile(int side) {
    cv::Mat t(side, side, CV_8UC3, cv::Scalar(30, 30, 50));
    // Position and scale follow the side, so the number also fits a small tile: the scale is 0.375
    // at 30 pixels and about 0.69 at 55.
    cv::putText(t, "12", cv::Point(side / 5, side * 2 / 3), cv::FONT_HERSHEY_SIMPLEX, side / 80.0, GREY,
                2, cv::LINE_8);
    return t;
}

// The same dark icon with "0.0" left on it: two 12 x 8 rings and a dot on their bottom row.
cv::Mat stuck_zero_tile() {
    cv::Mat t(55, 55, CV_8UC3, cv::Scalar(30, 30, 50));
    for (int left : {12, 27}) {
        t(cv::Rect(left, 20, 8, 12)).setTo(GREY);
        // Clearing the inner 4 x 8 leaves a ring with walls 2 pixels thick.
        t(cv::Rect(left + 2, 22, 4, 8)).setTo(cv::Scalar(30, 30, 50));
    }
    // Columns 22 to 24 leave two free columns to either ring (12 to 19 and 27 to 34), so the three
    // shapes do not touch. Rows 29 to 31 end where the rings end.
    t(cv::Rect(22, 29, 3, 3)).setTo(GREY);
    return t;
}

// Dim stripes: too lively for an empty slot, too dark for a ready one.
cv::Mat unclear_tile(int side) {
    cv::Mat t(side, side, CV_8UC3, cv::Scalar(20, 20, 20));
    // Rows alternate between 50 and 20, a mean of about 35: not under the 30 of the dark rule, yet
    // short of the 40 a ready tile needs.
    for (int r = 0; r < side; r += 2) t.row(r).setTo(cv::Scalar(50, 50, 50));
    return t;
}

TEST(ClassifyTile, SyntheticTiles) {
    struct Case { const char* what; cv::Mat tile; bool zero_ready; TileState state; };
    const Case cases[] = {
        {"black", empty_tile(55), true, TileState::Empty},
        {"bright icon", ready_tile(55), true, TileState::Ready},
        {"cooldown number", cooldown_tile(55), true, TileState::Cooldown},
        {"cooldown number, small tile", cooldown_tile(30), true, TileState::Cooldown},
        {"stuck 0.0, option on", stuck_zero_tile(), true, TileState::Ready},
        {"stuck 0.0, option off", stuck_zero_tile(), false, TileState::Cooldown},
        {"unclear", unclear_tile(55), true, TileState::Unknown},
    };
    for (const auto& c : cases) {
        const auto [state, features] = classify_tile(c.tile, c.zero_ready);
        EXPECT_EQ(state, c.state) << c.what << ": digits " << features.digits << " core " << features.core
                                  << " mean " << features.mean;
    }
    // The zero feature describes the picture itself. The option decides afterwards whether such a
    // tile is ready or still on cooldown.
    EXPECT_TRUE(classify_tile(stuck_zero_tile()).second.zero);
    EXPECT_FALSE(classify_tile(cooldown_tile(55)).second.zero);
}

TEST(TileState, RulesInOrderWithTheirBounds) {
    // Starts from values that meet the ready bounds, then lets the case change the fields it is
    // about, so a different result comes from those fields.
    auto features = [](auto change) {
        TileFeatures f;
        f.mean = 100;  // takes neither empty rule by default
        f.peak = 200;
        f.bright = 0.5;
        f.mid_mean = 100;
        f.mid_peak = 200;
        f.mid_bright = 0.5;
        f.mid_spread = 30;
        change(f);
        return f;
    };
    struct Case { const char* what; TileFeatures f; int side; bool zero_ready; TileState state; };
    // The rules apply in this order: empty, stuck zero, cooldown digits, ready, and unknown for
    // the rest. Digits with too small a core end as unknown, although the default mean and
    // brightness would do for ready. The smallest core that counts depends on the side: 13 at 55,
    // 8 at 40.
    const Case cases[] = {
        {"dark inner box", features([](TileFeatures& f) { f.mean = 29.9; f.peak = 129; f.bright = 0.019; }),
         55, true, TileState::Empty},
        {"inner mean exactly 30",
         features([](TileFeatures& f) { f.mean = 30; f.peak = 129; f.bright = 0.019; }), 55, true,
         TileState::Unknown},
        {"quiet mid box", features([](TileFeatures& f) {
             // A mean of 35 is too high for the dark rule, which leaves the mid box to decide.
             f.mean = 35; f.bright = 0.05; f.mid_mean = 69; f.mid_peak = 129; f.mid_bright = 0.029; f.mid_spread = 9.9;
         }), 55, true, TileState::Empty},
        {"mid spread exactly 10", features([](TileFeatures& f) {
             // Differs from the case above in the spread alone, so a spread of 10 is already
             // outside the rule.
             f.mean = 35; f.bright = 0.05; f.mid_mean = 69; f.mid_peak = 129; f.mid_bright = 0.029; f.mid_spread = 10;
         }), 55, true, TileState::Unknown},
        {"empty wins over a stuck zero",
         features([](TileFeatures& f) { f.mean = 0; f.peak = 0; f.bright = 0; f.zero = true; f.digits = 1; f.core = 50; }),
         55, true, TileState::Empty},
        {"stuck zero, option on", features([](TileFeatures& f) { f.zero = true; f.digits = 1; f.core = 50; }), 55,
         true, TileState::Ready},
        {"stuck zero, option off", features([](TileFeatures& f) { f.zero = true; f.digits = 1; f.core = 50; }), 55,
         false, TileState::Cooldown},
        {"core 12 on side 55", features([](TileFeatures& f) { f.digits = 1; f.core = 12; }), 55, true,
         TileState::Unknown},
        {"core 13 on side 55", features([](TileFeatures& f) { f.digits = 1; f.core = 13; }), 55, true,
         TileState::Cooldown},
        {"core 8 on side 40", features([](TileFeatures& f) { f.digits = 1; f.core = 8; }), 40, true,
         TileState::Cooldown},
        {"core 7 on side 40", features([](TileFeatures& f) { f.digits = 1; f.core = 7; }), 40, true,
         TileState::Unknown},
        {"ready at the bounds", features([](TileFeatures& f) { f.mean = 40; f.bright = 0.1; }), 55, true,
         TileState::Ready},
        {"just too dark", features([](TileFeatures& f) { f.mean = 39.99; f.bright = 0.1; }), 55, true,
         TileState::Unknown},
        {"too few bright pixels", features([](TileFeatures& f) { f.mean = 40; f.bright = 0.0999; }), 55, true,
         TileState::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(tile_state(c.f, c.side, c.zero_ready), c.state) << c.what;
}

TEST(ClassifyGroup, ReadsEveryTileOfTheRowInLabelOrder) {
    cv::Mat row(55, 300, CV_8UC3, cv::Scalar(0, 0, 0));
    const cv::Mat tiles[] = {empty_tile(55), ready_tile(55), cooldown_tile(55), stuck_zero_tile(),
                             unclear_tile(55)};
    // Tile starts are spread evenly over the free width: (300 - 55) / 4 = 61.25 apart, which gives
    // 0, 61.25, 122.5, 183.75 and 245 before rounding. The 122.5 goes down to 122.
    const int lefts[] = {0, 61, 122, 184, 245};
    // row(...) is a view of the same pixels, so copying a tile of equal size and type into it
    // draws on row.
    for (int i = 0; i < 5; ++i) tiles[i].copyTo(row(cv::Rect(lefts[i], 0, 55, 55)));

    const GroupReading r = classify_group(row, group_slots(Group::B));
    // Fatal on a mismatch, because the loop below indexes five entries.
    ASSERT_EQ(r.size(), 5u);
    const TileState want[] = {TileState::Empty, TileState::Ready, TileState::Cooldown, TileState::Ready,
                              TileState::Unknown};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r[i].first, group_slots(Group::B)[i]);
        EXPECT_EQ(r[i].second.state, want[i]) << i;
        EXPECT_EQ(r[i].second.box, (TileBox{lefts[i], 0, 55, 55}));
    }
    // Tile 3 is the stuck zero, whose state follows the option.
    EXPECT_EQ(classify_group(row, group_slots(Group::B), false)[3].second.state, TileState::Cooldown);

    // A fourth channel is ignored.
    cv::Mat rgba;
    cv::cvtColor(row, rgba, cv::COLOR_RGB2RGBA);
    const GroupReading r4 = classify_group(rgba, group_slots(Group::B));
    // Compares the measured features and not just the states, so a fourth channel that shifted any
    // number would show.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r4[i].second.features, r[i].second.features) << i;
}

TEST(ClassifyGroup, CutsSixTilesFromARow) {
    const GroupReading r = classify_group(cv::Mat(30, 200, CV_8UC3, cv::Scalar(0, 0, 0)), group_slots(Group::A));
    ASSERT_EQ(r.size(), 6u);
    // (200 - 30) / 5 = 34, so nothing needs rounding here.
    const int lefts[] = {0, 34, 68, 102, 136, 170};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r[i].first, SLOTS[i]);
        EXPECT_EQ(r[i].second.box, (TileBox{lefts[i], 0, 30, 30}));
        EXPECT_EQ(r[i].second.state, TileState::Empty);
    }
}

TEST(ClassifyGroup, RefusesBadPicturesAndRows) {
    struct Case { const char* what; cv::Mat image; std::vector<Slot> labels; const char* message; };
    const std::vector<Slot> a(group_slots(Group::A).begin(), group_slots(Group::A).end());
    // An unusable picture and an unusable row have different messages, and the empty Mat counts as
    // a bad picture although it has no width either. In the narrow row, six 30-pixel tiles would
    // start (107 - 30) / 5 = 15.4 pixels apart and overlap by about half.
    const Case cases[] = {
        {"one channel", cv::Mat(30, 200, CV_8UC1, cv::Scalar(0)), a, "ภาพแถบสกิลไม่ถูกต้อง"},
        {"two channels", cv::Mat(30, 200, CV_8UC2, cv::Scalar(0, 0)), a, "ภาพแถบสกิลไม่ถูกต้อง"},
        {"16-bit", cv::Mat(30, 200, CV_16UC3, cv::Scalar(0, 0, 0)), a, "ภาพแถบสกิลไม่ถูกต้อง"},
        {"nothing", cv::Mat(), a, "ภาพแถบสกิลไม่ถูกต้อง"},
        {"no labels", cv::Mat(30, 200, CV_8UC3, cv::Scalar(0, 0, 0)), {}, "กรอบแถบสกิลแคบเกินไป"},
        {"7 high", cv::Mat(7, 200, CV_8UC3, cv::Scalar(0, 0, 0)), a, "กรอบแถบสกิลแคบเกินไป"},
        {"too narrow", cv::Mat(30, 107, CV_8UC3, cv::Scalar(0, 0, 0)), a, "กรอบแถบสกิลแคบเกินไป"},
    };
    for (const auto& c : cases) {
        try {
            classify_group(c.image, c.labels);
            // Reached when nothing was thrown. An exception of another type is not caught here and
            // fails the whole test.
            ADD_FAILURE() << c.what;
        } catch (const core::UserError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
    EXPECT_THROW(classify_tile(cv::Mat()), core::UserError);
}

}  // namespace
