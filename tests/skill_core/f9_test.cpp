#include "skill_core/f9.h"

#include <gtest/gtest.h>

namespace {

using skill_core::classify_f9;
using skill_core::F9Meaning;

TEST(ClassifyF9, AllSixteenCombinations) {
    for (int bits = 0; bits < 16; ++bits) {
        const bool f9 = bits & 8, lctrl = bits & 4, rctrl = bits & 2, bot = bits & 1;
        std::optional<F9Meaning> want;
        if (f9 && (rctrl || (lctrl && !bot))) want = F9Meaning::Skill;
        if (f9 && !rctrl && !lctrl) want = F9Meaning::Fish;
        EXPECT_EQ(classify_f9(f9, lctrl, rctrl, bot), want) << bits;
    }
    // The one row where the program's own Left Ctrl makes the press unreadable.
    EXPECT_EQ(classify_f9(true, true, false, true), std::nullopt);
    EXPECT_EQ(classify_f9(true, false, false, true), F9Meaning::Fish);
}

}  // namespace
