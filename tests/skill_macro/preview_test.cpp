/*
 * Checks how captured skill bar rows are turned into texts and into a preview picture. A capture
 * holds rows, each with a group, a picture and the readings of its tiles; the readings supply the
 * texts, the outlines and the labels. The render step stacks the rows into a new picture and draws
 * on that, and a separate step enlarges the result for showing. Colours are compared in RGB order
 * throughout.
 */
#include "skill_macro/preview.h"

#include <gtest/gtest.h>

namespace {

using skill_core::Group;
using skill_core::Slot;
using skill_core::TileBox;
using skill_core::TileReading;
using skill_core::TileState;
using namespace skill_macro;

// The default box matches the 40-pixel tiles drawn by the outline test; `zero` is the flag for a
// tile showing "0.0".
TileReading reading(TileState state, TileBox box = {0, 0, 40, 40}, bool zero = false) {
    TileReading r{state, {}, box};
    r.features.zero = zero;
    return r;
}

// OpenCV addresses a pixel by row and then column, so x and y change places here.
cv::Vec3b px(const cv::Mat& m, int x, int y) { return m.at<cv::Vec3b>(y, x); }
cv::Vec3b colour(std::string_view hex) {
    const cv::Scalar s = rgb_of(hex);
    return {static_cast<uchar>(s[0]), static_cast<uchar>(s[1]), static_cast<uchar>(s[2])};
}

TEST(PreviewTexts, StateTextsLabelsAndTheZeroMark) {
    struct Case {
        TileState state;
        bool zero;
        const char* slot_text;
        const char* label;
    };
    // The "0.0" mark needs both the flag and the Ready state; the Unknown case carries the flag
    // too and still shows no mark.
    const Case cases[] = {
        {TileState::Ready, false, "พร้อม", "Q OK"},
        {TileState::Ready, true, "พร้อม 0.0", "Q OK 0.0"},
        // A stuck "0.0" that does not count as ready carries no mark.
        {TileState::Cooldown, true, "คูลดาวน์", "Q CD"},
        {TileState::Empty, false, "ว่าง", "Q --"},
        {TileState::Unknown, true, "ไม่ชัด", "Q ??"},
    };
    for (const Case& c : cases) {
        const TileReading r = reading(c.state, {0, 0, 40, 40}, c.zero);
        EXPECT_EQ(slot_text_of(r), c.slot_text);
        EXPECT_EQ(tile_label(Slot::Q, r), c.label);
    }
}

TEST(PreviewTexts, TheSummaryListsEveryNonEmptyTileWithoutTheMark) {
    Captured c(2);
    c[0].group = Group::A;
    // Q has the zero flag set, yet the summary below must show the plain ready text. F is empty
    // and is left out, and the rows follow one another in capture order.
    c[0].readings = {{Slot::Q, reading(TileState::Ready, {}, true)},
                     {Slot::R, reading(TileState::Cooldown)},
                     {Slot::F, reading(TileState::Empty)}};
    c[1].group = Group::B;
    c[1].readings = {{Slot::K1, reading(TileState::Unknown)}};
    EXPECT_EQ(reading_summary(c), "Q: พร้อม | R: คูลดาวน์ | 1: ไม่ชัด");
    // One row without readings and one whose single tile is empty: both count as nothing to list,
    // so the fixed text appears instead of an empty string.
    c[0].readings.resize(0);
    c[1].readings = {{Slot::K1, reading(TileState::Empty)}};
    EXPECT_EQ(reading_summary(c), SUMMARY_ALL_EMPTY);
}

// Rows of 300 x 40 and 250 x 36 stack into 300 x 80: the second at y = 44, background in the
// gap and to its right.
TEST(Render, StacksTheRowsOnTheBackground) {
    Captured c(2);
    c[0] = {Group::A, cv::Mat(40, 300, CV_8UC3, cv::Scalar(200, 0, 0)), {}};
    c[1] = {Group::B, cv::Mat(36, 250, CV_8UC3, cv::Scalar(0, 200, 0)), {}};
    const cv::Mat out = render(c);
    // The width is that of the widest row, 300, and the height is 40 + 4 + 36 = 80.
    ASSERT_EQ(out.size(), cv::Size(300, 80));
    const cv::Vec3b bg = colour(PREVIEW_BACKGROUND);
    EXPECT_EQ(px(out, 299, 39), (cv::Vec3b{200, 0, 0}));
    for (int y = 40; y < 44; ++y) EXPECT_EQ(px(out, 10, y), bg) << y;
    EXPECT_EQ(px(out, 0, 44), (cv::Vec3b{0, 200, 0}));
    EXPECT_EQ(px(out, 249, 79), (cv::Vec3b{0, 200, 0}));
    EXPECT_EQ(px(out, 250, 44), bg);
    EXPECT_EQ(px(out, 299, 79), bg);
    // Showing enlarges by 1.3: 300 becomes 390 and 80 becomes 104.
    EXPECT_EQ(shown_size(out.size()), cv::Size(390, 104));
    // A single row has no gap.
    EXPECT_EQ(render(Captured(c.begin() + 1, c.end())).size(), cv::Size(250, 36));
}

// The outline is the 2-pixel ring inside the tile's square; the label starts at (4, 3); the
// picture inside is left alone, and the capture itself is not drawn on.
TEST(Render, OutlinesAndLabelsEachTileInItsStatesColour) {
    for (TileState state : skill_core::TILE_STATES) {
        const cv::Scalar fill(10, 20, 30);
        Captured c(1);
        c[0] = {Group::B, cv::Mat(40, 200, CV_8UC3, fill), {{Slot::K1, reading(state)}}};
        const cv::Mat out = render(c);
        const cv::Vec3b col = colour(state_color(state));
        const cv::Vec3b inside{10, 20, 30};
        for (int k = 0; k < 40; ++k) {
            // The tile spans 0 to 39, so a 2-pixel ring covers 0 and 1 on one side and 38 and 39
            // on the other, in both directions.
            for (int ring : {0, 1, 38, 39}) {
                EXPECT_EQ(px(out, ring, k), col) << "column " << ring << " row " << k;
                EXPECT_EQ(px(out, k, ring), col) << "row " << ring << " column " << k;
            }
        }
        // Just inside the ring and left of / above the label: untouched.
        for (int k = 2; k < 38; ++k) {
            EXPECT_EQ(px(out, k, 2), inside) << k;
            EXPECT_EQ(px(out, 2, k), inside) << k;
            EXPECT_EQ(px(out, 3, k), inside) << k;
        }
        EXPECT_EQ(px(out, 40, 20), inside);  // beyond the tile
        int label = 0;
        for (int y = 3; y < 38; ++y)
            for (int x = 4; x < 200; ++x) label += px(out, x, y) == col;
        EXPECT_GT(label, 10) << skill_core::state_value(state);
        // Copying a cv::Mat shares its pixels, so a render that drew without a deep copy would
        // show up here. A largest difference of 0 means that no channel of any pixel changed.
        EXPECT_EQ(cv::norm(c[0].picture, cv::Mat(40, 200, CV_8UC3, fill), cv::NORM_INF), 0);
    }
}

// Both sizes fall exactly on a half, and each goes to its even neighbour. Rounding halves up would
// give 33 for the width instead of 32.
TEST(Render, ShownLargerByATieToEvenFactor) {
    EXPECT_EQ(shown_size({25, 15}), cv::Size(32, 20));  // 32.5 -> 32, 19.5 -> 20
    const cv::Mat small(15, 25, CV_8UC3, cv::Scalar(1, 2, 3));
    const cv::Mat big = shown_picture(small);
    EXPECT_EQ(big.size(), cv::Size(32, 20));
    // The far corner of a one-colour picture must keep that colour, so enlarging may not blend in
    // anything from beyond the edge.
    EXPECT_EQ(px(big, 31, 19), (cv::Vec3b{1, 2, 3}));
}

TEST(Render, StateColoursAreTheirRgbValues) {
    EXPECT_EQ(colour(state_color(TileState::Ready)), (cv::Vec3b{46, 204, 113}));
    EXPECT_EQ(colour(state_color(TileState::Cooldown)), (cv::Vec3b{243, 156, 18}));
    EXPECT_EQ(colour(state_color(TileState::Empty)), (cv::Vec3b{119, 119, 119}));
    EXPECT_EQ(colour(state_color(TileState::Unknown)), (cv::Vec3b{231, 76, 60}));
}

}  // namespace
