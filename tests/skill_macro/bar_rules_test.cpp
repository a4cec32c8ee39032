// The row picker's rules without its window: why a dragged rectangle may not be a row.
#include "skill_macro/bar_picker.h"

#include <gtest/gtest.h>

namespace {

using skill_core::Group;
using namespace skill_macro;

bool no_food(const core::Area&) { return false; }

TEST(BarProblem, HeightThenShapeThenFood) {
    struct Case {
        Group group;
        int width, height;
        const char* want;  // empty: acceptable
    };
    const Case cases[] = {
        {Group::A, 0, 0, "สูง 0 px ไม่เหมาะ (ควรประมาณ 30–120 px ตามขนาดช่องสกิล)"},
        {Group::A, 180, 29, "สูง 29 px ไม่เหมาะ (ควรประมาณ 30–120 px ตามขนาดช่องสกิล)"},
        {Group::A, 180, 30, ""},
        {Group::A, 700, 120, ""},
        {Group::A, 700, 121, "สูง 121 px ไม่เหมาะ (ควรประมาณ 30–120 px ตามขนาดช่องสกิล)"},
        {Group::A, 180, 40, ""},
        {Group::A, 312, 40, ""},
        {Group::A, 179, 40,
         "กรอบ 179×40 px ไม่ตรงรูปแถว Q R F C V G · ให้ครอบทุกช่องในแถวพอดี (กว้าง ≈ 264 px ถ้าสูงเท่านี้)"},
        {Group::A, 313, 40,
         "กรอบ 313×40 px ไม่ตรงรูปแถว Q R F C V G · ให้ครอบทุกช่องในแถวพอดี (กว้าง ≈ 264 px ถ้าสูงเท่านี้)"},
        // 5 x 1.1 x 35 = 192.5 and 5 x 1.1 x 33 = 181.5: halves go to the even neighbour.
        {Group::B, 100, 35,
         "กรอบ 100×35 px ไม่ตรงรูปแถว 1 2 3 4 5 · ให้ครอบทุกช่องในแถวพอดี (กว้าง ≈ 192 px ถ้าสูงเท่านี้)"},
        {Group::B, 100, 33,
         "กรอบ 100×33 px ไม่ตรงรูปแถว 1 2 3 4 5 · ให้ครอบทุกช่องในแถวพอดี (กว้าง ≈ 182 px ถ้าสูงเท่านี้)"},
    };
    for (const Case& c : cases) {
        const auto got = bar_problem(c.width, c.height, core::Area{0.1, 0.1, 0.1, 0.1}, c.group, no_food);
        EXPECT_EQ(got.value_or(""), c.want) << c.width << "x" << c.height;
    }
    // The food check comes last, and only for a rectangle that passed the other two.
    int asked = 0;
    auto touching = [&](const core::Area&) { return ++asked, true; };
    EXPECT_EQ(bar_problem(180, 40, {}, Group::A, touching).value_or(""), FOOD_TOUCH);
    EXPECT_EQ(asked, 1);
    EXPECT_NE(bar_problem(100, 40, {}, Group::A, touching).value_or(""), FOOD_TOUCH);
    EXPECT_EQ(asked, 1);
}

TEST(BarPickerTexts, Countdown) {
    EXPECT_EQ(pick_countdown_text(Group::B),
              "สลับกลับเกมภายใน 3 วินาที แล้วลากครอบแถวสกิล 1 2 3 4 5 ให้พอดีขอบช่อง");
}

}  // namespace
