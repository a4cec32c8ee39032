/*
 * Feeds a Scheduler with tile readings and presses at invented times, then checks its answers and
 * its public fields. observe() turns samples into stable states, settles pending presses, prunes
 * follow-up jobs and starts new rounds; choose() names the slot to press next, and pressed()
 * records that press as pending until later samples confirm or fail it. Confirmed presses are then
 * fetched with take_confirmed(). Several tests write fields such as used, hold_off or round_resume
 * directly to reach a situation without playing it through.
 */
#include "skill_core/scheduler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace skill_core;

constexpr TileState E = TileState::Empty;
constexpr TileState R = TileState::Ready;
// This is the cooldown reading and not Slot::C, which appears next to it in the tables below.
constexpr TileState C = TileState::Cooldown;
constexpr TileState U = TileState::Unknown;

SlotStates states(std::initializer_list<std::pair<Slot, TileState>> entries) {
    // Slots that are not listed keep the value-initialized entry, which stands for a slot missing
    // from the sample.
    SlotStates s{};
    for (const auto& [slot, state] : entries) s[slot_index(slot)] = state;
    return s;
}

std::string names(const std::vector<Slot>& slots) {
    std::string out;
    for (Slot s : slots) out += slot_name(s);
    return out;
}

SchedulerConfig normal_qrf() {
    // Each entry holds a slot, its order and whether it is a priority slot, so these three are
    // normal slots taken in the order Q, R, F.
    return {.plan = {{Slot::Q, 1, false}, {Slot::R, 2, false}, {Slot::F, 3, false}}};
}

TEST(SchedulerSetup, PlanOrderWatchAndTieBreaks) {
    Scheduler s({.plan = {{Slot::G, 1, false}, {Slot::K1, 0, false}, {Slot::Q, 1, false},
                          {Slot::V, 2, true}, {Slot::R, 1, true}, {Slot::C, -1, true}},
                 .watch = {Slot::Q, Slot::K2, Slot::K2, Slot::K1}});
    // Plan entries come first in plan order, then the watched slots, each slot once. An order of 0
    // or below drops an entry from the plan: C disappears, while K1 comes back because it is
    // watched.
    EXPECT_EQ(names(s.tracked), "GQVR21");
    EXPECT_EQ(names(s.priority), "RV");
    // Q and G share order 1. The tie goes by the order of SLOTS and not by the plan, where G
    // stands first.
    EXPECT_EQ(names(s.normal), "QG");
    EXPECT_EQ(s.stable(Slot::C), TileState::Unknown);  // not tracked

    s.observe(states({{Slot::K2, R}, {Slot::C, R}}), 1.0);
    s.observe(states({{Slot::K2, R}, {Slot::C, R}}), 1.1);
    EXPECT_EQ(s.stable(Slot::K2), TileState::Ready);  // watched: read and counted
    EXPECT_EQ(s.stable(Slot::C), TileState::Unknown);
    EXPECT_EQ(s.choose(2.0), std::nullopt);            // but never chosen for itself
}

TEST(SchedulerReadings, DebouncedState) {
    // One character per sample: E R C U, or '-' for a slot missing from the sample.
    struct Case { const char* readings; const char* stable; };
    // READY needs two readings in a row and EMPTY three, while COOLDOWN counts at once. An unclear
    // or missing reading gives UNKNOWN and breaks a run, so in "EEREE" neither state is reached.
    const Case cases[] = {
        {"RR", "UR"},       {"EEE", "UUE"},   {"C", "C"},         {"RRU", "URU"},
        {"RCR", "UCU"},     {"EEREE", "UUUUU"}, {"EEEC", "UUEC"},   {"RR-", "URU"},
        {"EEEE", "UUEE"},   {"CU", "CU"},
    };
    for (const auto& c : cases) {
        Scheduler s(normal_qrf());
        std::string got;
        double t = 1.0;
        for (const char* p = c.readings; *p; ++p, t += 0.25) {
            const TileState st = *p == 'E' ? E : *p == 'R' ? R : *p == 'C' ? C : U;
            s.observe(*p == '-' ? SlotStates{} : states({{Slot::Q, st}}), t);
            const TileState now = s.stable(Slot::Q);
            got += now == E ? 'E' : now == R ? 'R' : now == C ? 'C' : 'U';
        }
        EXPECT_EQ(got, c.stable) << c.readings;
    }
    Scheduler s(normal_qrf());
    s.observe(states({{Slot::Q, R}}), 1.0);
    s.observe({}, 1.25);
    // A missing sample resets the READY count and adds to the unclear count, just as an unclear
    // reading would.
    EXPECT_EQ(s.ready[slot_index(Slot::Q)], 0);
    EXPECT_EQ(s.unknown[slot_index(Slot::Q)], 1);
}

TEST(SchedulerPresses, ConfirmedByOneReadingThatIsNotReady) {
    // One reading is enough even for EMPTY, which needs three to become the stable state: a press
    // is judged by the raw reading.
    for (TileState next : {C, E, U}) {
        Scheduler s(normal_qrf());
        s.pressed(Slot::Q, 1.0);
        s.observe(states({{Slot::Q, next}}), 1.25);
        EXPECT_TRUE(s.pending.empty());
        EXPECT_EQ(s.tries[slot_index(Slot::Q)], 0);
        // Carries the time of the press, 1.0, and not that of the reading that confirmed it.
        EXPECT_EQ(s.take_confirmed(), (std::vector<ConfirmedPress>{{Slot::Q, 1.0}}));
        // Taking the list empties it, so a press is reported once.
        EXPECT_TRUE(s.take_confirmed().empty());
    }
    // Held off (its summon panel is up): confirmed although the tile still reads READY.
    Scheduler s(normal_qrf());
    s.pressed(Slot::Q, 1.0);
    s.hold_off = {Slot::Q};
    s.observe(states({{Slot::Q, R}}), 1.25);
    EXPECT_EQ(s.take_confirmed(), (std::vector<ConfirmedPress>{{Slot::Q, 1.0}}));
}

TEST(SchedulerPresses, FailsAtExactlyItsWait) {
    SchedulerConfig cfg = normal_qrf();
    // R gets its own wait of 0.5, so its press fails at 1.5 while that of Q stays pending.
    cfg.extra[slot_index(Slot::R)].wait = 0.5;
    Scheduler s(cfg);
    s.pressed(Slot::Q, 1.0);  // default wait 1.6
    s.pressed(Slot::R, 1.0);
    s.observe(states({{Slot::Q, R}, {Slot::R, R}}), 1.25);
    EXPECT_EQ(s.pending.size(), 2u);
    s.observe(states({{Slot::Q, R}, {Slot::R, R}}), 1.5);
    ASSERT_EQ(s.pending.size(), 1u);
    EXPECT_EQ(s.pending[0].slot, Slot::Q);
    s.observe(states({{Slot::Q, R}}), 2.5);
    EXPECT_EQ(s.pending.size(), 1u);
    s.observe(states({{Slot::Q, R}}), 2.6);  // 2.6 - 1.0 == 1.6
    EXPECT_TRUE(s.pending.empty());
    EXPECT_TRUE(s.take_confirmed().empty());
    EXPECT_EQ(s.tries[slot_index(Slot::Q)], 1);  // a failure leaves tries alone
}

TEST(SchedulerPresses, AFailedNormalPressIsRetriedTwiceARound) {
    Scheduler s(normal_qrf());
    double t = 1.0;
    // The reading comes 2.0 after each press, past the default wait of 1.6, so each attempt fails.
    // The first two failures take Q out of used again; after the third it stays there and the
    // round goes on without it.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        s.pressed(Slot::Q, t);
        ASSERT_TRUE(s.used.contains(Slot::Q));
        s.observe(states({{Slot::Q, R}, {Slot::R, C}, {Slot::F, C}}), t + 2.0);
        EXPECT_EQ(s.used.contains(Slot::Q), attempt == 3) << attempt;
        t += 4.0;
    }
    // A priority press that fails changes neither used nor tries.
    Scheduler p({.plan = {{Slot::Q, 1, true}}});
    p.pressed(Slot::Q, 1.0);
    p.observe(states({{Slot::Q, R}}), 3.0);
    EXPECT_TRUE(p.used.empty());
    EXPECT_EQ(p.tries[slot_index(Slot::Q)], 1);
}

TEST(SchedulerRounds, ANewRoundOnlyWithNothingPending) {
    Scheduler s({.plan = {{Slot::Q, 1, false}, {Slot::R, 2, false}, {Slot::F, 1, true}}, .round_pause = 1.0});
    // F still reads READY, so its press at 2.0 is neither confirmed nor, after 0.25, failed.
    const SlotStates cooling = states({{Slot::Q, C}, {Slot::R, C}, {Slot::F, R}});
    s.pressed(Slot::Q, 1.0);
    s.pressed(Slot::R, 1.5);
    s.pressed(Slot::F, 2.0);
    // Q and R confirmed, but the priority press of F is still pending.
    s.observe(cooling, 2.25);
    EXPECT_EQ(s.round, 1);
    EXPECT_EQ(s.pending.size(), 1u);
    s.observe(states({{Slot::Q, C}, {Slot::R, C}, {Slot::F, C}}), 2.5);
    // Confirming F removes the last pending press. The round that begins clears used and tries,
    // and the normal slots wait for round_pause: 2.5 + 1.0 = 3.5.
    EXPECT_EQ(s.round, 2);
    EXPECT_TRUE(s.used.empty());
    EXPECT_EQ(s.tries, SlotArray<int>{});
    EXPECT_EQ(s.round_resume, 3.5);
}

TEST(SchedulerRounds, EmptyAndHeldOffNormalSlotsDoNotHoldARoundUp) {
    Scheduler s(normal_qrf());
    // Three samples make R steadily EMPTY. With F held off as well, Q is the one normal slot the
    // round still waits for.
    for (double t : {1.0, 1.25, 1.5}) s.observe(states({{Slot::Q, C}, {Slot::R, E}, {Slot::F, C}}), t);
    s.hold_off = {Slot::F};
    s.pressed(Slot::Q, 2.0);
    s.observe(states({{Slot::Q, C}, {Slot::R, E}, {Slot::F, C}}), 2.25);
    EXPECT_EQ(s.round, 2);

    // Every normal slot steadily empty: nothing is active and the round stands still.
    Scheduler all_empty(normal_qrf());
    for (double t : {1.0, 1.25, 1.5, 1.75}) all_empty.observe(states({{Slot::Q, E}, {Slot::R, E}, {Slot::F, E}}), t);
    EXPECT_EQ(all_empty.round, 1);

    // Without normal slots there is no round to complete, so a confirmed priority press does not
    // advance the counter.
    Scheduler priority_only({.plan = {{Slot::Q, 1, true}}});
    priority_only.pressed(Slot::Q, 1.0);
    priority_only.observe(states({{Slot::Q, C}}), 1.25);
    EXPECT_EQ(priority_only.round, 1);
}

TEST(SchedulerRounds, InterruptForgetsEvidenceButKeepsTheRound) {
    Scheduler s(normal_qrf());
    s.round = 4;
    // The steps up to interrupt() leave something in each list: the press of Q is confirmed but
    // not taken, that of R is pending, and a job for F is queued. Otherwise the empty lists
    // checked below would prove nothing.
    s.observe(states({{Slot::Q, C}, {Slot::R, R}}), 1.0);
    s.pressed(Slot::Q, 1.0);
    s.observe(states({{Slot::Q, C}, {Slot::R, R}}), 1.25);
    s.pressed(Slot::R, 1.75);
    ASSERT_TRUE(s.queue_chain(Slot::F, 2, Slot::Q, 1.5));
    s.interrupt();
    EXPECT_EQ(s.round, 4);
    EXPECT_TRUE(s.used.contains(Slot::R));
    EXPECT_EQ(s.tries[slot_index(Slot::R)], 1);
    EXPECT_TRUE(s.confirmed.empty());
    EXPECT_TRUE(s.pending.empty());
    EXPECT_TRUE(s.chain.empty());
    EXPECT_EQ(s.ready, SlotArray<int>{});
    EXPECT_EQ(s.raw[slot_index(Slot::Q)], U);
    // The time of the last press survives, so the gap to the next press still holds after an
    // interruption.
    EXPECT_EQ(s.last_any, 1.75);
}

// A scheduler whose slots have read READY steadily since t = 0.
Scheduler ready_since_start(SchedulerConfig cfg, std::initializer_list<Slot> slots) {
    Scheduler s(std::move(cfg));
    SlotStates st{};
    for (Slot x : slots) st[slot_index(x)] = R;
    s.observe(st, 0.0);
    // READY becomes stable with the second reading in a row, so a single sample would not do.
    s.observe(st, 0.1);
    return s;
}

TEST(SchedulerChoice, GapSlotGapAndWait) {
    Scheduler s = ready_since_start(normal_qrf(), {Slot::Q, Slot::R});
    EXPECT_EQ(s.choose(0.1), Slot::Q);  // never pressed: eligible at once
    s.pressed(Slot::Q, 1.0);
    EXPECT_EQ(s.choose(1.25), std::nullopt);  // within the gap
    EXPECT_EQ(s.choose(1.5), Slot::R);        // the gap, exactly
    s.pressed(Slot::R, 1.5);
    // Lets Q and R be looked at again without the marks of the round they were pressed in.
    s.used.clear();

    // Q confirmed at once, then READY again: needs slot_gap since its press. R keeps
    // reading READY, so its press is never confirmed.
    s.observe(states({{Slot::Q, C}, {Slot::R, R}}), 1.6);
    s.observe(states({{Slot::Q, R}, {Slot::R, R}}), 1.7);
    s.observe(states({{Slot::Q, R}, {Slot::R, R}}), 1.8);
    // The confirmation closed the try, so Q has to wait for slot_gap alone and not for the longer
    // wait of an open try.
    EXPECT_EQ(s.tries[slot_index(Slot::Q)], 0);
    // 1.0 + 0.25 = 1.25 is the slot gap, exactly. eligible() looks at the slot's own press: the
    // last press of any slot was at 1.5, and the general gap is left to choose().
    EXPECT_TRUE(s.eligible(Slot::Q, 1.25));
    EXPECT_FALSE(s.eligible(Slot::Q, 1.2));

    // R's try stays open, so it waits its 1.6 s from its press.
    EXPECT_EQ(s.stable(Slot::R), TileState::Ready);
    EXPECT_FALSE(s.eligible(Slot::R, 3.0));
    // 1.5 + 1.6 = 3.1, the end of the wait of R.
    EXPECT_TRUE(s.eligible(Slot::R, 3.1));

    s.hold_off = {Slot::Q};
    EXPECT_FALSE(s.eligible(Slot::Q, 10.0));
}

TEST(SchedulerChoice, FallbackOnlyForATileThatStaysUnclear) {
    SchedulerConfig cfg{.plan = {{Slot::Q, 1, true}}};
    cfg.extra[slot_index(Slot::Q)].fallback = 20.0;
    struct Case { const char* what; std::vector<TileState> readings; bool eligible; };
    const Case cases[] = {
        {"four unclear readings", {U, U, U, U}, true},
        {"three unclear readings", {U, U, U}, false},
        {"one ready reading after unclear ones", {U, U, U, U, R}, false},
        {"cooldown", {C, C, C, C, C}, false},
        {"empty", {E, E, E, E, E}, false},
    };
    for (const auto& c : cases) {
        Scheduler s(cfg);
        double t = 1.0;
        for (TileState st : c.readings) s.observe(states({{Slot::Q, st}}), t += 0.1);
        EXPECT_EQ(s.eligible(Slot::Q, t), c.eligible) << c.what;
    }
    Scheduler s(cfg);
    // Missing samples count as unclear ones, so the fallback also works for a slot that is not
    // read at all.
    for (double t : {1.0, 1.1, 1.2, 1.3}) s.observe({}, t);
    // Once there is a last press, the fallback is counted from it and holds from 0.0 + 20.0 on,
    // exactly.
    s.last_press[slot_index(Slot::Q)] = 0.0;
    EXPECT_FALSE(s.eligible(Slot::Q, 19.5));
    EXPECT_TRUE(s.eligible(Slot::Q, 20.0));
    s.hold_off = {Slot::Q};
    EXPECT_FALSE(s.eligible(Slot::Q, 30.0));

    // With no fallback configured, an unclear slot does not become eligible, however long it
    // waits.
    Scheduler off({.plan = {{Slot::Q, 1, true}}});
    for (double t : {1.0, 1.1, 1.2, 1.3, 1.4}) off.observe({}, t);
    EXPECT_FALSE(off.eligible(Slot::Q, 100.0));
}

TEST(SchedulerChoice, JobsThenPriorityThenNormalsOutsideTheRoundPause) {
    Scheduler s = ready_since_start(
        {.plan = {{Slot::Q, 1, false}, {Slot::R, 2, true}, {Slot::F, 2, true}, {Slot::C, 1, true}},
         .watch = {Slot::V}},
        {Slot::Q, Slot::R, Slot::F, Slot::V});
    EXPECT_EQ(s.choose(1.0), Slot::R);  // priority first; C is not ready, R before F by SLOTS
    // V is just watched, so without this job it would not be chosen. The job even goes ahead of
    // the priority slots.
    ASSERT_TRUE(s.queue_chain(Slot::V, 1, Slot::F, 1.0));
    EXPECT_EQ(s.choose(1.0), Slot::V);
    s.chain.clear();

    s.round_resume = 5.0;
    // With no priority slots left, the next answers depend on the normal slot Q and the round
    // pause.
    s.priority.clear();
    EXPECT_EQ(s.choose(4.9), std::nullopt);
    EXPECT_EQ(s.choose(5.0), Slot::Q);
    s.used.insert(Slot::Q);
    EXPECT_EQ(s.choose(5.0), std::nullopt);

    // A job ignores the round pause and a used slot.
    ASSERT_TRUE(s.queue_chain(Slot::Q, 1, Slot::R, 5.0));
    // At 4.0 the pause until 5.0 still runs and Q is in used. Being held off, in contrast, stops a
    // job too.
    EXPECT_EQ(s.choose(4.0), Slot::Q);
    s.hold_off = {Slot::Q};
    EXPECT_EQ(s.choose(4.0), std::nullopt);
}

TEST(SchedulerChoice, PressedRecordsThePress) {
    Scheduler s = ready_since_start(normal_qrf(), {Slot::Q});
    ASSERT_TRUE(s.queue_chain(Slot::Q, 1, Slot::F, 0.5));
    s.pressed(Slot::Q, 1.0);
    EXPECT_EQ(s.last_press[slot_index(Slot::Q)], 1.0);
    EXPECT_EQ(s.last_any, 1.0);
    // Readings from before the press no longer count, so the slot needs two new READY readings
    // before it can be chosen again.
    EXPECT_EQ(s.ready[slot_index(Slot::Q)], 0);
    EXPECT_EQ(s.tries[slot_index(Slot::Q)], 1);
    EXPECT_EQ(s.pending, (std::vector<Press>{{Slot::Q, 1.0}}));
    EXPECT_TRUE(s.used.contains(Slot::Q));  // whatever it was chosen for
    EXPECT_EQ(s.choose(5.0), std::nullopt);  // not READY again until fresh readings
}

TEST(SchedulerSummary, RoundPriorityUsedAndWaiting) {
    Scheduler s({.plan = {{Slot::Q, 1, true}, {Slot::R, 1, false}, {Slot::F, 2, false}, {Slot::C, 3, false}}});
    // Three samples make C steadily EMPTY, which keeps it out of the waiting list. R is not in the
    // samples and is therefore shown as unclear once it is waiting.
    for (double t : {1.0, 1.1, 1.2}) s.observe(states({{Slot::F, C}, {Slot::C, E}}), t);
    s.round = 3;
    s.used.insert(Slot::R);
    EXPECT_EQ(s.summary(), "รอบ 3 · Priority Q · ใช้แล้ว R · รอ F(คูลดาวน์)");
    s.used.insert(Slot::F);
    EXPECT_EQ(s.summary(), "รอบ 3 · Priority Q · ใช้แล้ว R,F · รอ -");
    s.used.clear();
    EXPECT_EQ(s.summary(), "รอบ 3 · Priority Q · ใช้แล้ว - · รอ R(ไม่ชัด),F(คูลดาวน์)");

    // The parts for used and waiting slots appear with normal slots in the plan, and the priority
    // part with priority slots.
    EXPECT_EQ(Scheduler({.plan = {{Slot::Q, 1, true}, {Slot::R, 2, true}}}).summary(), "รอบ 1 · Priority Q,R");
    EXPECT_EQ(Scheduler(SchedulerConfig{}).summary(), "รอบ 1");
}

TEST(FollowUps, QueueingIsRefusedForUntrackedSlotsBadCountsAndBusyOwners) {
    Scheduler s(normal_qrf());
    // V is refused because it is not tracked, and could therefore not be confirmed by any reading.
    EXPECT_FALSE(s.queue_chain(Slot::V, 1, Slot::Q, 1.0));
    EXPECT_FALSE(s.queue_chain(Slot::R, 0, Slot::Q, 1.0));
    EXPECT_FALSE(s.queue_chain(Slot::R, -2, Slot::Q, 1.0));
    EXPECT_TRUE(s.queue_chain(Slot::R, 2, Slot::Q, 1.0));
    // Q already owns a job, so a second one is refused whatever its slot, and the first stays as
    // it was.
    EXPECT_FALSE(s.queue_chain(Slot::F, 1, Slot::Q, 2.0));
    EXPECT_TRUE(s.queue_chain(Slot::R, 1, Slot::F, 2.0));  // another owner, same slot
    ASSERT_EQ(s.chain.size(), 2u);
    // The job starts with no failures and with the time of queueing as its last activity.
    EXPECT_EQ(s.chain[0], (ChainJob{Slot::R, 2, Slot::Q, 0, 1.0}));
}

TEST(FollowUps, PressesCountForTheOldestJobOfTheirSlot) {
    Scheduler s({.plan = {{Slot::Q, 1, true}}, .watch = {Slot::F}});
    ASSERT_TRUE(s.queue_chain(Slot::F, 2, Slot::Q, 1.0));
    // The owner R is not tracked itself; that condition applies to the slot to be pressed.
    ASSERT_TRUE(s.queue_chain(Slot::F, 1, Slot::R, 1.0));
    double t = 2.0;
    // A COOLDOWN reading 0.25 after the press confirms it. Each call moves the clock by 1.0, so
    // the three presses of F fall at 2.0, 3.0 and 4.0 and that of Q at 5.0.
    auto confirm_press = [&](Slot slot) {
        s.pressed(slot, t);
        s.observe(states({{slot, C}}), t + 0.25);
        t += 1.0;
    };
    confirm_press(Slot::F);
    EXPECT_EQ(s.chain[0].left, 1);
    EXPECT_EQ(s.chain[1].left, 1);
    // The last activity is the time of the confirming sample, 2.0 + 0.25, not that of the press.
    EXPECT_EQ(s.chain[0].last, 2.25);
    confirm_press(Slot::F);
    ASSERT_EQ(s.chain.size(), 1u);
    EXPECT_EQ(s.chain[0].owner, Slot::R);
    confirm_press(Slot::F);
    EXPECT_EQ(s.chain_job(Slot::F), nullptr);

    const auto presses = s.take_confirmed();
    ASSERT_EQ(presses.size(), 3u);
    // A confirmed press that counted for a job leaves a mark under its slot and press time. Taking
    // the mark removes it, so asking again for the press at 2.0 gives false.
    for (const auto& p : presses) EXPECT_TRUE(s.take_chain_mark(p.slot, p.pressed_at));
    EXPECT_FALSE(s.take_chain_mark(Slot::F, 2.0));  // once only

    confirm_press(Slot::Q);  // no job for Q: no mark
    EXPECT_FALSE(s.take_chain_mark(Slot::Q, 5.0));
}

TEST(FollowUps, APriorityPressOfTheJobsSlotCountsForTheJob) {
    Scheduler s = ready_since_start({.plan = {{Slot::Q, 1, true}}}, {Slot::Q});
    ASSERT_TRUE(s.queue_chain(Slot::Q, 2, Slot::R, 0.5));
    s.pressed(Slot::Q, 1.0);
    s.observe(states({{Slot::Q, C}}), 1.25);
    // The job does not ask why the slot was pressed: a confirmed press lowers it from 2 to 1 and
    // leaves a mark as usual.
    EXPECT_EQ(s.chain[0].left, 1);
    EXPECT_TRUE(s.take_chain_mark(Slot::Q, 1.0));
}

TEST(FollowUps, FailuresInARowDropAJob) {
    Scheduler s({.plan = {{Slot::Q, 1, false}}});
    ASSERT_TRUE(s.queue_chain(Slot::Q, 5, Slot::R, 0.0));
    double t = 1.0;
    // Q still reads READY 2.0 after the press, longer than the default wait of 1.6, so the press
    // fails.
    auto fail = [&] {
        s.pressed(Slot::Q, t);
        s.observe(states({{Slot::Q, R}}), t + 2.0);
        t += 3.0;
    };
    fail();
    fail();
    EXPECT_EQ(s.chain[0].fails, 2);
    s.pressed(Slot::Q, t);
    s.observe(states({{Slot::Q, C}}), t + 0.25);
    t += 1.0;
    // A confirmed press takes the failure count back to 0 besides lowering the job from 5 to 4.
    // The next two failures are therefore survived, and the third in a row drops the job.
    EXPECT_EQ(s.chain[0].fails, 0);
    EXPECT_EQ(s.chain[0].left, 4);
    fail();
    fail();
    ASSERT_EQ(s.chain.size(), 1u);
    fail();
    EXPECT_TRUE(s.chain.empty());
}

TEST(FollowUps, IdleAndEmptyJobsArePruned) {
    Scheduler s({.plan = {{Slot::Q, 1, false}, {Slot::R, 2, false}}});
    ASSERT_TRUE(s.queue_chain(Slot::Q, 1, Slot::F, 10.0));
    s.observe(states({{Slot::Q, C}}), 190.0);  // idle for exactly 180 s: kept
    EXPECT_EQ(s.chain.size(), 1u);
    // 190.25 - 10.0 is more than 180, so the job goes; at exactly 180 it was still kept.
    s.observe(states({{Slot::Q, C}}), 190.25);
    EXPECT_TRUE(s.chain.empty());

    ASSERT_TRUE(s.queue_chain(Slot::R, 1, Slot::F, 200.0));
    s.observe(states({{Slot::R, E}}), 200.25);
    s.observe(states({{Slot::R, E}}), 200.5);
    EXPECT_EQ(s.chain.size(), 1u);
    // The job goes with the third EMPTY reading, when the state becomes stable, and not with the
    // first.
    s.observe(states({{Slot::R, E}}), 200.75);
    EXPECT_TRUE(s.chain.empty());

    // A held-off slot is never pressed, so its job goes idle.
    ASSERT_TRUE(s.queue_chain(Slot::R, 1, Slot::F, 300.0));
    s.hold_off = {Slot::R};
    s.observe(states({{Slot::R, R}}), 480.0);
    EXPECT_EQ(s.chain.size(), 1u);
    // 480.5 - 300.0 is past the 180 seconds, although the slot reads READY the whole time.
    s.observe(states({{Slot::R, R}}), 480.5);
    EXPECT_TRUE(s.chain.empty());
}

TEST(SchedulerReset, EverythingBackToTheStart) {
    Scheduler s = ready_since_start(normal_qrf(), {Slot::Q});
    s.pressed(Slot::Q, 1.0);
    s.queue_chain(Slot::R, 1, Slot::F, 1.0);
    // Put in by hand, because no press is confirmed in this test and the list would otherwise be
    // empty before the reset as well.
    s.chain_marks.push_back({Slot::R, 0.5});
    s.hold_off = {Slot::F};
    s.round = 7;
    s.reset();
    EXPECT_EQ(s.round, 1);
    EXPECT_TRUE(s.used.empty() && s.pending.empty() && s.chain.empty() && s.chain_marks.empty() && s.hold_off.empty());
    // A time far in the past, so the gap between presses cannot hold back the first press after a
    // reset.
    EXPECT_EQ(s.last_any, -1000000000.0);
    EXPECT_EQ(s.last_press[slot_index(Slot::Q)], std::nullopt);
    EXPECT_EQ(s.stable(Slot::Q), TileState::Unknown);
}

}  // namespace
