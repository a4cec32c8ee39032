#include "prompt_templates/templates.h"

#include <gtest/gtest.h>

namespace {

// The reader normalises a live glyph to its own bounding box, so each picture has to fill
// its box: a letter pixel on every edge.
TEST(Templates, EachLetterTouchesAllFourEdges) {
    for (const auto& t : prompt_templates::TEMPLATES) {
        bool top = false, bottom = false, left = false, right = false;
        for (int r = 0; r < prompt_templates::SIZE; ++r) {
            for (int c = 0; c < prompt_templates::SIZE; ++c) {
                if (t.rows[r][c] != 'X') continue;
                top |= r == 0;
                bottom |= r == prompt_templates::SIZE - 1;
                left |= c == 0;
                right |= c == prompt_templates::SIZE - 1;
            }
        }
        EXPECT_TRUE(top && bottom && left && right) << t.label;
    }
}

TEST(Templates, OnePictureEachForR_W_E) {
    ASSERT_EQ(prompt_templates::TEMPLATES.size(), 3U);
    EXPECT_EQ(prompt_templates::TEMPLATES[0].label, "R");
    EXPECT_EQ(prompt_templates::TEMPLATES[1].label, "W");
    EXPECT_EQ(prompt_templates::TEMPLATES[2].label, "E");
}

}  // namespace
