// The skill-bar game's model and drawing: what it draws is what the tab reads, at both
// window sizes of the end-to-end test, and it scores a press by what its tile showed.
#include <gtest/gtest.h>

#include "skill_core/classify.h"
#include "skill_game/game.h"

namespace {

using skill_core::TileState;
using skill_game::Look;

TEST(SkillGame, EveryLookReadsAsItsStateAtBothSizes) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1600, 900}}) {
        const skill_game::Layout l = skill_game::layout(w, h);
        struct Case {
            Look look;
            double remaining;
            TileState state;
        };
        const Case cases[] = {{Look::Empty, 0, TileState::Empty},
                              {Look::Ready, 0, TileState::Ready},
                              {Look::Cooldown, 5.2, TileState::Cooldown},
                              {Look::Cooldown, 0.4, TileState::Cooldown},
                              {Look::Cooldown, 12, TileState::Cooldown},
                              {Look::Zero, 0, TileState::Ready}};
        for (const Case& c : cases) {
            cv::Mat row(l.side, l.row_a.width, CV_8UC3, cv::Scalar(20, 20, 28));
            for (int i = 0; i < 6; ++i)
                skill_game::tile(c.look, l.side, c.remaining)
                    .copyTo(row(cv::Rect(i * (l.side + l.gap), 0, l.side, l.side)));
            const auto reading = skill_core::classify_group(row, skill_core::GROUP_A_SLOTS, true);
            for (const auto& [slot, r] : reading)
                EXPECT_EQ(r.state, c.state) << w << " look " << static_cast<int>(c.look) << " " << c.remaining;
            if (c.look == Look::Zero) {
                EXPECT_TRUE(reading.front().second.features.zero);
                EXPECT_EQ(skill_core::classify_group(row, skill_core::GROUP_A_SLOTS, false).front().second.state,
                          TileState::Cooldown);
            }
        }
    }
}

TEST(SkillGame, APressCountsByWhatItsTileShowed) {
    skill_game::Game g({{"Q", 16, 2.0, 1.0, 0.0}, {"R", 19, 0}});
    g.frame_shown(0.0, 0.01);
    g.key(16, true, 0.21);
    g.key(16, false, 0.3);
    g.key(16, true, 1.0);  // cooling down
    g.key(16, false, 1.1);
    g.key(16, true, 2.5);  // "0.0": usable
    g.key(16, false, 2.6);
    g.key(19, true, 3.0);  // empty
    g.key(19, false, 3.1);
    const auto s = g.score(4);
    ASSERT_EQ(s["presses"].size(), 4u);
    EXPECT_EQ(s["presses"][0]["look"], "ready");
    EXPECT_NEAR(s["presses"][0]["latency"].get<double>(), 0.2, 1e-9);
    EXPECT_EQ(s["presses"][1]["look"], "cooldown");
    EXPECT_EQ(s["presses"][2]["look"], "zero");
    EXPECT_EQ(s["presses"][3]["look"], "empty");
    EXPECT_EQ(g.look("Q", 2.5 + 2.0 + 0.5), Look::Zero);
    EXPECT_EQ(g.look("Q", 2.5 + 3.0), Look::Ready);
    EXPECT_EQ(s["downs"]["Q"], 3);
    EXPECT_EQ(s["ups"]["Q"], 3);
    EXPECT_TRUE(s["held"].empty());
}

// The counter fills a point each half second up to full, and a Ctrl press spends it; each
// press is scored with the counter it found. Its full and its half-full pictures differ.
TEST(SkillGame, TheCounterFillsAndCtrlSpendsIt) {
    skill_game::Game g;
    EXPECT_EQ(g.counter(0.4), 0);
    EXPECT_EQ(g.counter(1.6), 3);
    EXPECT_EQ(g.counter(9.0), skill_game::COUNTER_FULL);
    g.key(29, true, 9.0);
    g.key(29, false, 9.07);
    EXPECT_EQ(g.counter(9.4), 0);
    g.key(29, true, 10.0);
    g.key(29, false, 10.07);
    const auto s = g.score(11);
    ASSERT_EQ(s["ctrl"].size(), 2u);
    EXPECT_EQ(s["ctrl"][0]["counter"], 6);
    EXPECT_EQ(s["ctrl"][1]["counter"], 2);
    EXPECT_TRUE(s["presses"].empty());
    const cv::Mat full = skill_game::counter_picture(6), half = skill_game::counter_picture(3);
    EXPECT_GT(cv::countNonZero(cv::Mat(full != half).reshape(1)), 0);
}

}  // namespace
