/*
 * Tests the watcher that turns single readings of a panel, each present, absent or unreadable,
 * into Appeared and Gone events. Readings go to observe in order of time, and an event is returned
 * once, by the reading that completes it. By default that takes two present readings without an
 * absent one between them, or an absence lasting 1.5.
 */
#include "skill_summon/summon_watcher.h"

#include <gtest/gtest.h>

namespace skill_summon {
namespace {

struct Read {
    double t;
    std::optional<bool> present;
    std::optional<SummonEvent> want;
};

// The watcher is carried from one reading to the next, so the order of the list matters.
void play(SummonWatcher& w, const std::vector<Read>& reads, const char* what) {
    for (const auto& r : reads) {
        EXPECT_EQ(w.observe(r.present, r.t), r.want) << what << " at " << r.t;
    }
}

constexpr auto A = SummonEvent::Appeared;
constexpr auto G = SummonEvent::Gone;
const std::optional<bool> N = std::nullopt;

TEST(SummonWatcher, Appearance) {
    struct Case {
        const char* what;
        std::vector<Read> reads;
    };
    const Case cases[] = {
        {"two present in a row", {{0.0, true, {}}, {0.1, true, A}, {0.2, true, {}}}},
        {"unreadable does not break the count", {{0.0, true, {}}, {0.1, N, {}}, {0.2, true, A}}},
        {"absent resets the count", {{0.0, true, {}}, {0.1, false, {}}, {0.2, true, {}}}},
        {"absent while not shown starts nothing",
         {{0.0, false, {}}, {5.0, false, {}}, {5.1, true, {}}, {5.2, true, A}}},
    };
    for (const auto& c : cases) {
        SummonWatcher w;
        play(w, c.reads, c.what);
    }
    SummonWatcher w;
    w.observe(false, 0.0);
    // An absence is not timed while the panel has not been shown.
    EXPECT_FALSE(w.absent_since());
}

TEST(SummonWatcher, Disappearance) {
    struct Case {
        const char* what;
        std::vector<Read> reads;  // after the panel has appeared
    };
    // An unreadable reading neither ends an absence nor completes it: 10.0 to 11.6 is long enough.
    // After the interruption at 11.0 the time runs from 12.0, so 13.4 is only 1.4 in.
    const Case cases[] = {
        {"unreadable inside an absence", {{10.0, false, {}}, {10.5, N, {}}, {11.6, false, G}}},
        {"present restarts the absence",
         {{10.0, false, {}}, {11.0, true, {}}, {12.0, false, {}}, {13.4, false, {}}}},
        {"exactly gone_after is gone", {{10.0, false, {}}, {11.5, false, G}}},
        {"after gone, two present appear again",
         {{10.0, false, {}}, {11.5, false, G}, {11.6, true, {}}, {11.7, true, A}}},
    };
    for (const auto& c : cases) {
        SummonWatcher w;
        w.observe(true, 0.0);
        ASSERT_EQ(w.observe(true, 0.1), A);
        play(w, c.reads, c.what);
    }
}

TEST(SummonWatcher, ResetForgetsEverything) {
    // Settings other than the defaults, so a reset that also restored those would be noticed.
    SummonWatcher w(3, 2.0);
    w.observe(true, 0.0);
    w.observe(true, 0.1);
    EXPECT_EQ(w.observe(true, 0.2), A);
    // Starts an absence, so that reset has a start time to clear.
    w.observe(false, 1.0);
    w.reset();
    EXPECT_FALSE(w.shown());
    EXPECT_EQ(w.streak(), 0);
    EXPECT_FALSE(w.absent_since());
    EXPECT_EQ(w.appear_reads(), 3);
    EXPECT_EQ(w.gone_after(), 2.0);
}

}  // namespace
}  // namespace skill_summon
