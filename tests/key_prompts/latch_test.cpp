/*
 * Feeds timed frames, some without a label, to one latch per scenario and compares what each
 * update reports; a second test reads the latch's fields directly. Times within a scenario run
 * forwards, and no latch is shared between scenarios.
 */
#include "key_prompts/latch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Step {
    std::optional<std::string> label;
    double now;
    std::optional<std::string> reported;
};

void run(const char* name, const std::vector<Step>& steps) {
    key_prompts::PromptLatch latch;
    for (const auto& s : steps)
        EXPECT_EQ(latch.update(s.label, s.now), s.reported)
            << name << ": " << s.label.value_or("none") << " at " << s.now;
}

TEST(PromptLatch, ReportsEachAppearanceOnce) {
    const auto none = std::nullopt;
    run("held", {{"W", 10.00, "W"}, {"W", 10.03, none}, {"W", 10.06, none}, {"W", 10.09, none}});
    run("re-armed by a frame without a label",
        {{"W", 10.00, "W"}, {none, 10.10, none}, {none, 10.20, none}, {none, 10.25, none},
         {"W", 10.28, "W"}});
    // 0.25 is exact in binary, so this pins the limit as inclusive.
    run("gap of exactly 0.25 s", {{"W", 0.0, "W"}, {"W", 0.25, "W"}});
    // Each W moves the last sighting on: 10.48 is 0.48 s after the first but 0.24 s after the
    // second, below 0.25, so nothing is reported.
    run("gap counted from the last label",
        {{"W", 10.00, "W"}, {"W", 10.24, none}, {"W", 10.48, none}});
    run("another letter at once", {{"W", 10.00, "W"}, {"E", 10.05, "E"}, {"W", 10.10, "W"}});
    run("long pause", {{"R", 10.00, "R"}, {"R", 12.00, "R"}});
}

TEST(PromptLatch, SentAndLastSeen) {
    key_prompts::PromptLatch latch;
    EXPECT_FALSE(latch.sent);
    EXPECT_FALSE(latch.last_seen);
    latch.update("E", 1.0);
    latch.update(std::nullopt, 1.1);
    EXPECT_EQ(latch.sent, "E");
    EXPECT_EQ(latch.last_seen, 1.0);
    latch.update(std::nullopt, 1.25);  // re-arms
    EXPECT_FALSE(latch.sent);
    EXPECT_EQ(latch.last_seen, 1.0);
}

}  // namespace
