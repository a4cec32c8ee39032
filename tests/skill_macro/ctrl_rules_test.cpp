// The Left Ctrl dialog's rules without a window: the summon mode list and the position a count
// names, the follow-up choices, the counter area checks, the grab box and the test lines.
#include <gtest/gtest.h>

#include "skill_macro/counter_picker.h"
#include "skill_macro/counter_reference.h"
#include "skill_macro/ctrl_dialog.h"

namespace {

using skill_core::Slot;
using namespace skill_macro;

// Checks the dialog's rules as plain functions, with tables of inputs and expected results and no
// Tk window. They cover how a typed count becomes a summon position, which areas are accepted for
// a counter, how an area becomes a pixel box and how a test result is worded. The area check
// returns the text of the first rule that is broken, or nothing when the box is fine, so several
// cases break more than one rule to pin down the order.
TEST(CtrlRules, SummonModeLists) {
    EXPECT_EQ(summon_mode_labels("turret"),
              (std::vector<std::string>{"กวาดล้าง (กด Ctrl 0 ครั้ง)", "สเถียร (กด Ctrl 1 ครั้ง)",
                                        "สไนเปอร์ (กด Ctrl 2 ครั้ง)"}));
    EXPECT_EQ(summon_mode_labels("totem"),
              (std::vector<std::string>{"ฮีล (กด Ctrl 0 ครั้ง)", "แทงค์ (กด Ctrl 1 ครั้ง)", "โจมตี (กด Ctrl 2 ครั้ง)"}));
    // A kind that is not known falls back to the turret's list.
    EXPECT_EQ(summon_mode_labels("ป้อม"), summon_mode_labels("turret"));
}

// The fraction is dropped towards zero, so 1.9 gives 1 and -0.5 gives 0, and spaces around the
// number are ignored. Infinity and nan give 0, but 1e300 is finite and is limited to 2; converting
// it to int before limiting it would be undefined.
TEST(CtrlRules, TheSummonModeACountNames) {
    const std::pair<const char*, int> cases[] = {
        {"5", 2},  {"1.9", 1}, {"2.0", 2}, {" 1 ", 1}, {"-3", 0},   {"-0.5", 0},
        {"abc", 0}, {"inf", 0}, {"nan", 0}, {"", 0},   {"1e300", 2},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(summon_position(text), want) << text;
}

// The choice of no press comes first, then the slots in their fixed order without the slot itself.
TEST(CtrlRules, FollowUpChoicesLeaveOutTheOwnSlot) {
    EXPECT_EQ(follow_choices(Slot::Q),
              (std::vector<std::string>{"ไม่กด", "R", "F", "C", "V", "G", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(follow_choices(Slot::K3),
              (std::vector<std::string>{"ไม่กด", "Q", "R", "F", "C", "V", "G", "1", "2", "4", "5"}));
}

TEST(CtrlRules, CounterBoxSizes) {
    // With no neighbours given, only the pixel size can decide. The size is passed apart from the
    // area, so the two need not agree here.
    const core::Area far{0.0, 0.0, 0.01, 0.01};
    const CounterNeighbours none;
    const std::string count_big = "กรอบใหญ่เกินไป · ให้ครอบเฉพาะตัวเลข เช่น 0/6";
    const std::string panel_big = "กรอบใหญ่เกินไป · ให้ครอบเฉพาะ UI สลับโหมดของป้อม/โทเทม";
    struct Case {
        int w, h;
        bool summon;
        std::optional<std::string> want;
    };
    // The limits are inclusive: 10×8 is the smallest box, 400×150 the largest for a counter and
    // 600×400 the largest for a summon panel. The 500×100 pair shows that the flag selects the
    // limit.
    const Case cases[] = {
        {0, 0, false, "กรอบเล็กเกินไป (0×0 px)"},
        {10, 8, false, std::nullopt},
        {9, 8, false, "กรอบเล็กเกินไป (9×8 px)"},
        {10, 7, true, "กรอบเล็กเกินไป (10×7 px)"},
        {400, 150, false, std::nullopt},
        {401, 150, false, count_big},
        {400, 151, false, count_big},
        {600, 400, true, std::nullopt},
        {601, 400, true, panel_big},
        {600, 401, true, panel_big},
        {500, 100, true, std::nullopt},
        {500, 100, false, count_big},
    };
    for (const Case& c : cases)
        EXPECT_EQ(counter_problem(c.w, c.h, far, c.summon, none), c.want) << c.w << "x" << c.h << " " << c.summon;
}

// A neighbour at (0.5, 0.5, 0.2, 0.05): a box ending `gap` left of it while the two overlap
// vertically, or `gap` above it while they overlap horizontally.
TEST(CtrlRules, CounterBoxNeighboursAndTheirMargins) {
    const core::Area n{0.5, 0.5, 0.2, 0.05};
    // The box is 0.05 wide, so it ends at 0.5 - gap: a gap of 0.003 puts it from 0.447 to 0.497,
    // beside a neighbour that starts at 0.5.
    auto left_of = [](double gap) { return core::Area{0.45 - gap, 0.5, 0.05, 0.02}; };
    auto above = [](double gap) { return core::Area{0.55, 0.48 - gap, 0.05, 0.02}; };
    // The second area would reach 1.4 on both axes; the valid first one must still count beside
    // it.
    const FoodSide food{{n, {0.9, 0.9, 0.5, 0.5}}, {}};
    const FoodSide broken{{{0.45, 0.45, 0.6, 0.1}}, {}};  // runs past the right edge: not checked
    CounterNeighbours row, other, eat, bad;
    row.rows = {n};
    other.others = {n};
    // The neighbours hold a pointer to the food side, so it has to outlive them.
    eat.food = &food;
    bad.food = &broken;
    struct Case {
        const char* what;
        core::Area roi;
        const CounterNeighbours* around;
        std::optional<std::string> want;
    };
    const std::string on_row = "กรอบทับกับแถบสกิล", on_other = "กรอบทับกับพื้นที่ของสกิลอื่น",
                      on_food = "กรอบทับกับพื้นที่อาหาร/น้ำ";
    // The margin around food is wider than the one around rows and other slots: a gap of 0.003 is
    // refused beside food but accepted beside the others.
    const Case cases[] = {
        {"row 0.001", left_of(0.001), &row, on_row},
        {"row 0.003", left_of(0.003), &row, std::nullopt},
        {"row above 0.003", above(0.003), &row, std::nullopt},
        {"row over", n, &row, on_row},
        {"other 0.001", left_of(0.001), &other, on_other},
        {"other 0.003", left_of(0.003), &other, std::nullopt},
        {"food 0.003", left_of(0.003), &eat, on_food},
        {"food 0.005", left_of(0.005), &eat, std::nullopt},
        {"broken food", n, &bad, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(counter_problem(50, 20, c.roi, false, *c.around), c.want) << c.what;

    // The size rules come first.
    CounterNeighbours all = row;
    all.food = &food;
    // This box lies exactly on a row and a food area, yet the size message is the one returned.
    EXPECT_EQ(counter_problem(5, 5, n, false, all), "กรอบเล็กเกินไป (5×5 px)");
    EXPECT_EQ(counter_problem(700, 20, n, true, all), "กรอบใหญ่เกินไป · ให้ครอบเฉพาะ UI สลับโหมดของป้อม/โทเทม");
    // Food before the rows, the rows before other slots.
    all.others = {n};
    EXPECT_EQ(counter_problem(50, 20, n, false, all), on_food);
    all.food = nullptr;
    EXPECT_EQ(counter_problem(50, 20, n, false, all), on_row);
}

TEST(CtrlRules, GrabBoxEdgesAreRoundedOnTheirOwn) {
    struct Case {
        platform::Rect client;
        core::Area area;
        platform::Box want;
    };
    // The wanted box holds left, top, right and bottom edges, not a size. In the first case the
    // left edge is 100 + 0.5 × 1920 = 1060 and the right edge is 100 + 0.6 × 1920 = 1252.
    const Case cases[] = {
        {{100, 50, 1920, 1080}, {0.5, 0.5, 0.1, 0.1}, {1060, 590, 1252, 698}},
        // Exact halves go to the even neighbour.
        {{0, 0, 1000, 1000}, {0.0025, 0.0035, 0.01, 0.01}, {2, 4, 12, 14}},
        // The right edge comes from the summed fractions: 10 pixels, not round(10.8).
        {{0, 0, 1000, 1000}, {0.1006, 0.5, 0.0108, 0.02}, {101, 500, 111, 520}},
    };
    for (const Case& c : cases) EXPECT_EQ(counter_box(c.client, c.area), c.want);
}

TEST(CtrlRules, TestLines) {
    using skill_ctrl::CounterReading;
    EXPECT_EQ(counter_test_text(CounterReading{true, 0.97}), "ตรงกับภาพที่จำไว้ (97%) → บอทจะกด Ctrl");
    // The verdict comes from the match flag, not from the percentage: 90% is still reported as no
    // match.
    EXPECT_EQ(counter_test_text(CounterReading{false, 0.9}), "ยังไม่ตรง (90%) → บอทไม่กด Ctrl");
    EXPECT_EQ(counter_test_text(CounterReading{false, 0.0}), "ยังไม่ตรง (0%) → บอทไม่กด Ctrl");
    // A reading without a verdict gets its own text and shows no percentage.
    EXPECT_EQ(counter_test_text(CounterReading{std::nullopt, 0.0}), COUNTER_UNCLEAR);
    EXPECT_EQ(panel_test_text(true), PANEL_FOUND);
    EXPECT_EQ(panel_test_text(false), PANEL_MISSING);
    EXPECT_EQ(panel_test_text(std::nullopt), PANEL_NO_REF);
}

}  // namespace
