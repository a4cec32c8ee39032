/*
 * Checks greedy CTC decoding on small hand-made probability tables: the text must come out with
 * repeats collapsed and blanks dropped, and the score must be the mean over the kept characters.
 */
#include "food_water/ctc_decode.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace food_water {
namespace {

// Classes: 0 blank, 1 "5", 2 "4", 3 "%", 4 the space after the keys.
const std::vector<std::string> KEYS = {"5", "4", "%"};

// One step per entry: the winning class and its probability; the rest share what is left.
std::vector<float> steps_of(const std::vector<std::pair<int, float>>& winners) {
    // Laid out step after step, five classes each, as the decoder is told to read it.
    std::vector<float> probs;
    for (auto [cls, p] : winners)
        for (int c = 0; c < 5; ++c) probs.push_back(c == cls ? p : (1 - p) / 4);
    return probs;
}

TEST(CtcGreedyDecode, CollapsesRepeatsDropsBlanksAndAveragesKeptScores) {
    struct Case { const char* name; std::vector<std::pair<int, float>> steps; const char* text; double score; };
    // In the double letter case the blank keeps the two 5s apart and its 0.9 stays out of the
    // mean: (0.5 + 1.0 + 0.75) / 3 = 0.75.
    const Case cases[] = {
        {"plain", {{1, 1.0f}, {2, 0.5f}, {3, 0.75f}}, "54%", 0.75},
        {"repeats collapse", {{1, 1.0f}, {1, 0.2f}, {2, 0.5f}, {2, 0.5f}, {3, 0.75f}}, "54%", 0.75},
        {"blank splits a double letter", {{1, 0.5f}, {0, 0.9f}, {1, 1.0f}, {3, 0.75f}}, "55%", 0.75},
        {"space class after the keys", {{4, 0.5f}, {1, 1.0f}, {3, 1.0f}, {4, 0.5f}}, " 5% ", 0.75},
        {"only blanks", {{0, 0.9f}, {0, 0.9f}}, "", 0.0},
        {"no steps", {}, "", 0.0},
    };
    for (const auto& c : cases) {
        auto probs = steps_of(c.steps);
        TextLine line = ctc_greedy_decode(probs.data(), c.steps.size(), 5, KEYS);
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_NEAR(line.score, c.score, 1e-6) << c.name;
    }
}

TEST(CtcGreedyDecode, RefusesAKeyListThatDoesNotFit) {
    auto probs = steps_of({{1, 1.0f}});
    // Five classes need three keys beside the blank and the space; two keys leave one class
    // without a character.
    EXPECT_THROW(ctc_greedy_decode(probs.data(), 1, 5, {"5", "4"}), std::invalid_argument);
}

}  // namespace
}  // namespace food_water
