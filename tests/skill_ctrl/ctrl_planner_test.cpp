/*
 * Drives the planner with made-up times and checks each Left Ctrl press and release it asks for. A
 * confirmed skill use, a summon that appears or a full counter queues a job for its slot. step()
 * then starts the taps of the earliest due job, and release_due() ends each hold. All of them
 * share one key, so holds and gaps apply across slots. The caller has to release before it steps
 * on each tick. The clock is always passed in, so no test waits.
 */
#include "skill_ctrl/ctrl_planner.h"

#include <cmath>

#include <gtest/gtest.h>

namespace skill_ctrl {
namespace {

using skill_core::KeyDevice;
using skill_summon::SummonEvent;

// Leaves the area, reference and kind at their defaults: these tests hand readings straight to the
// planner, so no screen area is needed.
CtrlSetting make(CtrlMode mode, int times, double delay = 1.0) {
    CtrlSetting c;
    c.mode = mode;
    c.times = times;
    c.delay = delay;
    return c;
}

struct Edge {
    double t;
    bool down;
};

// Runs the caller's tick order (release_due first, then step) on a fine time grid and
// records every Left Ctrl change.
class Ticker {
public:
    explicit Ticker(CtrlPlanner& p) : p_(p) {}
    void run(double from, double to, bool ok = true) {
        // Times are computed from a whole index, so rounding errors do not add up over thousands
        // of ticks. The 1e-12 keeps the last grid point when k * DT lands a hair above `to`. Both
        // ends are included, so two runs sharing an end tick it twice.
        for (long k = std::lround(from / DT); k * DT <= to + 1e-12; ++k) tick(k * DT, ok);
    }
    void tick(double t, bool ok = true) {
        // Releasing first lets step() see the key as it stands after this tick's release. A step
        // with the key down can only release, never press.
        for (const auto& e : p_.release_due(t)) record(t, e);
        for (const auto& e : p_.step(t, ok)) record(t, e);
    }
    std::vector<Edge> edges;
    static constexpr double DT = 0.001;

private:
    void record(double t, const KeyEvent& e) {
        // A failed ASSERT in a void helper leaves only that helper. The edge is not recorded and
        // the test goes on.
        ASSERT_EQ(e.device, KeyDevice::Ctrl);
        edges.push_back({t, e.down});
    }
    // Held by reference: the planner must outlive the ticker, and jobs queued between two runs are
    // seen by the next one.
    CtrlPlanner& p_;
};

void expect_edges(const std::vector<Edge>& got, const std::vector<Edge>& want, const char* what) {
    // Returns on a length mismatch, which keeps the indexing below within both lists.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].down, want[i].down) << what << " edge " << i;
        // Each moment falls on the first grid time at or after it.
        EXPECT_GE(got[i].t, want[i].t - 1e-9) << what << " edge " << i;
        // An edge may come up to one grid step late. The 1e-9 absorbs rounding in sums such as
        // 11.0 + 0.07.
        EXPECT_LT(got[i].t, want[i].t + Ticker::DT + 1e-9) << what << " edge " << i;
    }
}

// Empty settings and mode None are dropped. For a repeated slot the first entry wins: Q stays an
// After slot and its Count entry is lost, which leaves three of the six.
TEST(CtrlPlanner, KeepsUsableSlotsInOrder) {
    CtrlPlanner p({{Slot::V, make(CtrlMode::Summon, 1)},
                   {Slot::Q, make(CtrlMode::After, 1)},
                   {Slot::R, std::nullopt},
                   {Slot::F, make(CtrlMode::None, 1)},
                   {Slot::K1, make(CtrlMode::Count, 1)},
                   {Slot::Q, make(CtrlMode::Count, 1)}});
    EXPECT_EQ(p.ctrl().size(), 3u);
    EXPECT_EQ(p.after_slots(), std::vector<Slot>{Slot::Q});
    EXPECT_EQ(p.count_slots(), std::vector<Slot>{Slot::K1});
    EXPECT_EQ(p.summon_slots(), std::vector<Slot>{Slot::V});
    // Only the modes that need screen readings are watched, so the After slot Q is absent. The
    // order is that of the settings, not of the modes.
    EXPECT_EQ(p.watch_slots(), (std::vector<Slot>{Slot::V, Slot::K1}));
    EXPECT_TRUE(p.armed(Slot::K1));
    // Uses and readings of slots it does not keep, or in another mode, are ignored.
    p.after_use(Slot::R, 0.0, 0.0);
    p.after_use(Slot::K1, 0.0, 0.0);
    // Two true readings in a row would fire a counter slot. Q is in After mode, so they must queue
    // nothing.
    p.observe_counter(Slot::Q, true, 0.0);
    p.observe_counter(Slot::Q, true, 0.1);
    EXPECT_FALSE(p.observe_summon(Slot::Q, true, 0.0));
    EXPECT_TRUE(p.jobs().empty());
}

// The delay counts from the press at 10.0, not from the confirmation at 10.3, so the job is due at
// 11.0. Each tap holds 0.07 s and the next starts 0.25 s after the release: 11.07 + 0.25 = 11.32.
TEST(CtrlPlanner, AfterSlotWorkedTiming) {
    CtrlPlanner p({{Slot::Q, make(CtrlMode::After, 2, 1.0)}});
    Ticker t(p);
    t.run(10.0, 10.3);
    p.after_use(Slot::Q, 10.0, 10.3);
    ASSERT_EQ(p.jobs().size(), 1u);
    EXPECT_EQ(p.jobs()[0].due, 11.0);
    // Skills are held back from the moment the job is queued, well before the first press.
    EXPECT_TRUE(p.blocks_skill());
    EXPECT_TRUE(p.busy_for(Slot::Q));
    t.run(10.3, 12.0);
    expect_edges(t.edges, {{11.0, true}, {11.07, false}, {11.32, true}, {11.39, false}}, "after");
    EXPECT_TRUE(p.jobs().empty());
    EXPECT_FALSE(p.busy_for(Slot::Q));
    EXPECT_FALSE(p.blocks_skill());
}

// A due time never lies before the confirmation: 10.0 + 0.5 has passed by 11.0, so the job is due
// at once. A second use while taps are left neither adds a job nor moves the first one to 11.5.
TEST(CtrlPlanner, AfterSlotLateConfirmationAndRepeatedPress) {
    CtrlPlanner p({{Slot::Q, make(CtrlMode::After, 1, 0.5)}});
    p.after_use(Slot::Q, 10.0, 11.0);  // the delay ran out before the confirmation
    ASSERT_EQ(p.jobs().size(), 1u);
    EXPECT_EQ(p.jobs()[0].due, 11.0);
    p.after_use(Slot::Q, 11.0, 11.0);  // a job with taps left: nothing more
    ASSERT_EQ(p.jobs().size(), 1u);
    EXPECT_EQ(p.jobs()[0].due, 11.0);
    EXPECT_EQ(p.jobs()[0].left, 1);
}

// One reading is not enough; the second in a row reports the summon. The first tap follows 0.3 s
// after that, at 20.4, and the setting's delay of 1.0 plays no part. Summon taps hold 0.04 s
// instead of 0.07, with the same 0.25 s gap.
TEST(CtrlPlanner, SummonSlotWorkedTiming) {
    CtrlPlanner p({{Slot::V, make(CtrlMode::Summon, 2)}});
    EXPECT_FALSE(p.observe_summon(Slot::V, true, 20.0));
    EXPECT_EQ(p.observe_summon(Slot::V, true, 20.1), SummonEvent::Appeared);
    EXPECT_TRUE(p.summon_shown(Slot::V));
    ASSERT_EQ(p.jobs().size(), 1u);
    EXPECT_EQ(p.jobs()[0].tap, SUMMON_TAP);
    Ticker t(p);
    t.run(20.1, 21.0);
    expect_edges(t.edges, {{20.4, true}, {20.44, false}, {20.69, true}, {20.73, false}}, "summon");
}

// Zero taps means watching without pressing: the appearance is still reported, but no job is
// queued. An interrupt keeps what was seen, while a reset forgets it.
TEST(CtrlPlanner, SummonWithNoTapsStillWatches) {
    CtrlPlanner p({{Slot::V, make(CtrlMode::Summon, 0)}});
    p.observe_summon(Slot::V, true, 1.0);
    EXPECT_EQ(p.observe_summon(Slot::V, true, 1.1), SummonEvent::Appeared);
    EXPECT_TRUE(p.summon_shown(Slot::V));
    EXPECT_TRUE(p.jobs().empty());
    EXPECT_FALSE(p.summon_shown(Slot::Q));
    p.interrupt();  // the watchers survive a pause
    EXPECT_TRUE(p.summon_shown(Slot::V));
    p.reset();
    EXPECT_FALSE(p.summon_shown(Slot::V));
}

// Counter readings every 1/8 s (exact in binary), each slot tapped once per firing.
struct Reading {
    double t;
    std::optional<bool> matched;
};

std::vector<Reading> every_eighth(double from, double to, std::optional<bool> v) {
    std::vector<Reading> out;
    for (double t = from; t <= to; t += 0.125) out.push_back({t, v});
    return out;
}

// Each reading is given before the tick at the same moment, so a press may follow at once. The 1
// ms ticks then fill the time up to the next reading. Downs equal firings only because the slot
// taps once per firing.
int firings(CtrlPlanner& p, const std::vector<Reading>& reads) {
    Ticker t(p);
    for (const auto& r : reads) {
        p.observe_counter(Slot::K1, r.matched, r.t);
        t.tick(r.t);
        t.run(r.t + Ticker::DT, r.t + 0.124);
    }
    int downs = 0;
    for (const auto& e : t.edges) downs += e.down;
    return downs;
}

// Two true readings in a row fire, and an unreadable one breaks the run. While the counter stays
// full the planner tries again every 4 s, up to three firings. Only a false reading arms it again.
TEST(CtrlPlanner, CounterArmingAndRetries) {
    const auto T = std::optional<bool>(true);
    const auto F = std::optional<bool>(false);
    const std::optional<bool> N;
    struct Case {
        const char* what;
        std::vector<Reading> reads;
        int fired;
    };
    auto concat = [](std::vector<Reading> a, const std::vector<Reading>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The first firing comes with the second reading, at 0.125, so a retry needs a reading at
    // 4.125; stopping at 4.0 leaves 3.875 s. Staying full fires at 0.125, 4.125 and 8.125, then no
    // more. After the false reading at 10.125, the run from 10.25 fires at 10.375, 14.375 and
    // 18.375, which makes six.
    const Case cases[] = {
        {"true none true does not fire", {{0.0, T}, {0.125, N}, {0.25, T}}, 0},
        {"true true fires once", {{0.0, T}, {0.125, T}, {0.25, T}}, 1},
        {"a full counter fires three times, 4 s apart", every_eighth(0.0, 20.0, T), 3},
        {"just under 4 s gives no retry", every_eighth(0.0, 4.0, T), 1},
        {"exactly 4 s after the last firing retries", every_eighth(0.0, 4.125, T), 2},
        {"none readings never re-arm",
         concat(concat(every_eighth(0.0, 10.0, T), every_eighth(10.125, 11.0, N)),
                every_eighth(11.125, 11.5, T)),
         3},
        {"a false reading re-arms and resets the count",
         concat(concat(every_eighth(0.0, 10.0, T), {{10.125, F}}), every_eighth(10.25, 30.0, T)), 6},
    };
    for (const auto& c : cases) {
        CtrlPlanner p({{Slot::K1, make(CtrlMode::Count, 1)}});
        EXPECT_EQ(firings(p, c.reads), c.fired) << c.what;
    }
}

// If an interrupt armed the slot again, each pause with a full counter would set off another round
// of taps. The firing at 0.1 still counts as a try, and at 1.1 the 4 s retry wait is far from
// over.
TEST(CtrlPlanner, InterruptForgetsRunsButNotArming) {
    CtrlPlanner p({{Slot::K1, make(CtrlMode::Count, 2)}});
    p.observe_counter(Slot::K1, true, 0.0);
    p.observe_counter(Slot::K1, true, 0.1);
    ASSERT_EQ(p.jobs().size(), 1u);
    EXPECT_FALSE(p.armed(Slot::K1));
    p.interrupt();
    EXPECT_TRUE(p.jobs().empty());
    // Back in the game: the counter still full does not fire afresh, and the run restarts.
    p.observe_counter(Slot::K1, true, 1.0);
    p.observe_counter(Slot::K1, true, 1.1);
    EXPECT_TRUE(p.jobs().empty());
    EXPECT_EQ(p.tries(Slot::K1), 1);
}

TEST(CtrlPlanner, OkFalseStartsNothingButNeverDelaysARelease) {
    CtrlPlanner p({{Slot::Q, make(CtrlMode::After, 2, 0.5)}});
    p.after_use(Slot::Q, 0.0, 0.0);
    EXPECT_TRUE(p.step(0.5, false).empty());
    EXPECT_TRUE(p.step(10.0, false).empty());  // a due job waits without limit
    ASSERT_EQ(p.step(10.0, true).size(), 1u);
    EXPECT_TRUE(p.ctrl_down());
    EXPECT_TRUE(p.release_due(10.05).empty());
    // release_due() takes no ok flag, so a held key comes up whatever state the game is in. At
    // 10.05 the 0.07 s hold is not over; at 10.1 it is.
    const auto up = p.release_due(10.1);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_FALSE(up[0].down);
    // The gap runs from the actual release, 10.1 + 0.25, not from the planned end of the hold at
    // 10.07.
    EXPECT_DOUBLE_EQ(p.next_ok(), 10.35);
    EXPECT_TRUE(p.step(10.3, true).empty());  // the gap
    EXPECT_EQ(p.step(10.35, true).size(), 1u);
}

// One step never releases and presses together. At 5.0 the second tap is long due, yet only the
// release comes out, since pressing at once would leave no gap. That release completes the first
// tap and leaves one.
TEST(CtrlPlanner, StepWhileDownOnlyReleases) {
    CtrlPlanner p({{Slot::Q, make(CtrlMode::After, 2, 0.5)}});
    p.after_use(Slot::Q, 0.0, 0.0);
    ASSERT_EQ(p.step(1.0, true), (std::vector<KeyEvent>{{KeyDevice::Ctrl, true}}));
    EXPECT_TRUE(p.step(1.01, true).empty());
    EXPECT_EQ(p.step(5.0, true), (std::vector<KeyEvent>{{KeyDevice::Ctrl, false}}));
    EXPECT_FALSE(p.ctrl_down());
    EXPECT_EQ(p.jobs()[0].left, 1);
}

// The earliest due job goes first and queue order breaks the tie, so R precedes F, and Q comes
// last although it was queued first. Q appears twice because it has two taps.
TEST(CtrlPlanner, ServesJobsByDueThenQueueOrder) {
    CtrlPlanner p({{Slot::Q, make(CtrlMode::After, 2, 2.0)},
                   {Slot::R, make(CtrlMode::After, 1, 1.0)},
                   {Slot::F, make(CtrlMode::After, 1, 1.0)}});
    p.after_use(Slot::Q, 0.0, 0.0);  // due 2.0, queued first
    p.after_use(Slot::R, 0.0, 0.0);  // due 1.0
    p.after_use(Slot::F, 0.0, 0.0);  // due 1.0, queued after R
    std::vector<Slot> order;
    // The bound ends the loop even if a job never finishes.
    for (int k = 0; k < 1000 && !p.jobs().empty(); ++k) {
        const double t = 0.9 + k * 0.01;
        p.release_due(t);
        // The release was handled just above, so a non-empty step is a press here, and current()
        // is the job that made it.
        if (!p.step(t, true).empty()) order.push_back(p.current()->slot);
    }
    EXPECT_EQ(order, (std::vector<Slot>{Slot::R, Slot::F, Slot::Q, Slot::Q}));
}

TEST(CtrlPlanner, ReleaseAndInterruptKeepTheKeyHonest) {
    CtrlPlanner p({{Slot::Q, make(CtrlMode::After, 2, 0.5)}});
    EXPECT_TRUE(p.release().empty());
    p.after_use(Slot::Q, 0.0, 0.0);
    p.step(0.5, true);
    // A forced release lets go of the key and of the current job, but the tap was cut short, so
    // the job keeps both taps and will repeat it.
    EXPECT_EQ(p.release(), (std::vector<KeyEvent>{{KeyDevice::Ctrl, false}}));
    EXPECT_FALSE(p.ctrl_down());
    EXPECT_EQ(p.current(), nullptr);
    ASSERT_EQ(p.jobs().size(), 1u);
    EXPECT_EQ(p.jobs()[0].left, 2);  // a forced release does not count as a tap

    p.step(1.0, true);
    // An interrupt empties the queue but sends no key event. The planner must remember that the
    // key is down, or no release would follow. Skills stay blocked until release_due() lets go,
    // which works without a job and still sets the gap.
    p.interrupt();
    EXPECT_TRUE(p.jobs().empty());
    EXPECT_TRUE(p.ctrl_down());
    EXPECT_TRUE(p.blocks_skill());
    EXPECT_EQ(p.release_due(1.1), (std::vector<KeyEvent>{{KeyDevice::Ctrl, false}}));
    EXPECT_DOUBLE_EQ(p.next_ok(), 1.35);
    EXPECT_FALSE(p.blocks_skill());
}

// A job due at 10.0 blocks skills for the whole wait, not just around its taps.
TEST(CtrlPlanner, BlocksSkillWhileAnyJobIsQueued) {
    CtrlPlanner p({{Slot::Q, make(CtrlMode::After, 1, 10.0)}});
    EXPECT_FALSE(p.blocks_skill());
    p.after_use(Slot::Q, 0.0, 0.0);
    EXPECT_TRUE(p.blocks_skill());
    EXPECT_TRUE(p.step(5.0, true).empty());
    EXPECT_TRUE(p.blocks_skill());
}

// A slot holds at most one unfinished job, so the queue never needs more places than there are
// slots. If slots are added, MAX_JOBS has to keep up.
TEST(CtrlPlanner, EverySlotCanHoldAJobAtOnce) {
    CtrlPlanner::Settings all;
    for (Slot s : skill_core::SLOTS) all.emplace_back(s, make(CtrlMode::After, 3, 0.1));
    CtrlPlanner p(all);
    for (Slot s : skill_core::SLOTS) p.after_use(s, 0.0, 0.0);
    EXPECT_EQ(p.jobs().size(), skill_core::SLOTS.size());
    EXPECT_LE(p.jobs().size(), MAX_JOBS);
}

}  // namespace
}  // namespace skill_ctrl
