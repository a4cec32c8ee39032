// The run's texts that are built from numbers and plans.
#include <gtest/gtest.h>

#include "skill_macro/run_text.h"

namespace {

using namespace skill_macro;
using skill_core::Slot;

TEST(RunText, HoldTimesAndPercents) {
    // A whole number keeps one decimal (1 gives "1.0"), while 0.25 keeps both of its own.
    const std::pair<double, const char*> holds[] = {{1, "1.0"}, {0.25, "0.25"}, {0.05, "0.05"}, {10, "10.0"}, {0.1, "0.1"}};
    for (const auto& [value, text] : holds) EXPECT_EQ(hold_text(value), text) << value;
    struct Reading {
        std::optional<bool> matched;
        double score;
        const char* text;
    };
    // Halves go to the even percent: 92.5 gives 92 and 91.5 also gives 92, 87.5 gives 88 and 62.5
    // gives 62. With no match result the text is "?", whatever the score.
    const Reading readings[] = {
        {true, 0.95, "ตรง 95%"},     {true, 0.925, "ตรง 92%"},     {false, 0.915, "ไม่ตรง 92%"},
        {false, 0.875, "ไม่ตรง 88%"}, {false, 0.625, "ไม่ตรง 62%"}, {std::nullopt, 0.0, "?"},
        {true, 1.0, "ตรง 100%"},     {false, 0.0, "ไม่ตรง 0%"},
    };
    for (const Reading& r : readings) EXPECT_EQ(counter_text(r.matched, r.score), r.text) << r.score;
    EXPECT_EQ(summon_text(true), "UI อยู่");
    EXPECT_EQ(summon_text(false), "UI หาย");
    EXPECT_EQ(summon_text(std::nullopt), "?");
}

// A part with nothing to show keeps its label, as in "ช่อง=" with no planned slots, so the line
// has the same layout for each plan.
TEST(RunText, StartLineKeepsEmptyPartsAndListsOnlyPlannedAndTimedCtrlModes) {
    RunPlan p;
    p.attack = true;
    p.click_every = 1.0;
    p.timed = {{Slot::K2, 0.5}};
    p.watch = {Slot::R};
    skill_ctrl::CtrlSetting after;
    after.mode = skill_ctrl::CtrlMode::After;
    p.extra[Slot::K2] = {0, 0.1, 2, {}};
    p.extra[Slot::R] = {0, 0.1, 2, after};  // a follow-up target only: not listed
    p.follow = {{Slot::K2, {Slot::R, 3}}};
    EXPECT_EQ(start_line(p, false), "start: กดจริง คลิกซ้าย=1วิ ช่อง= ต่อเนื่อง=2→R×3 ตั้งเวลา=2:0.5วิ ctrl=");
    // The click interval is still 1.0 here, yet the line shows "ปิด", because attack decides
    // whether it is printed.
    p.attack = false;
    // K2 is timed, so its mode now appears.
    p.extra[Slot::K2].ctrl = after;
    EXPECT_EQ(start_line(p, true), "start: ตรวจอย่างเดียว คลิกซ้าย=ปิด ช่อง= ต่อเนื่อง=2→R×3 ตั้งเวลา=2:0.5วิ ctrl=2:after");
    EXPECT_EQ(key_name(16), "Q");
    EXPECT_EQ(key_name(6), "5");
}

}  // namespace
