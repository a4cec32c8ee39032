/*
 * Feeds Consumption hand-written timed readings of food and water and checks the kind and message
 * each one yields. play() runs a table of steps through one object in order, so the history,
 * cool-down and rise check left by earlier steps decide what later ones expect. sample() decides
 * and used() then records the use, as a step with `use` set does. Times are plain numbers passed
 * in, so nothing here waits on a clock.
 */
#include "food_water/consumption.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace food_water {
namespace {

// Longer than the 15-second rise check, so after a use at 2 the check ends at 17 while the pause
// still runs until 22.
constexpr double COOLDOWN = 20.0;

// One timed sample; `use` calls used() for the kind decided, as the tick does after it
// pressed the key; `before` lets run control touch the fields first.
struct Step {
    double t;
    std::optional<int> food;
    std::optional<int> water;
    std::optional<Kind> kind;
    std::string message;
    bool use = false;
    bool blocked = false;
    std::function<void(Consumption&)> before = {};
};

// Takes the Consumption by value, so no table leaves state behind for the next. The limits are
// food first, then water.
void play(const char* name, const std::vector<Step>& steps, PerKind<int> limits = {42, 42},
          Consumption c = Consumption()) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.before) s.before(c);
        auto d = c.sample({s.food, s.water}, s.t, limits, s.blocked);
        EXPECT_EQ(d.kind, s.kind) << name << ", step " << i << " at " << s.t;
        EXPECT_EQ(d.message, s.message) << name << ", step " << i << " at " << s.t;
        if (s.use) {
            ASSERT_TRUE(d.kind) << name << ", step " << i;
            const auto& value = *d.kind == Kind::food ? s.food : s.water;
            // The reading just decided on becomes the base of the rise check, so a table must give
            // a number for the kind it expects to use.
            c.used(*d.kind, *value, s.t, COOLDOWN);
        }
    }
}

const auto FOOD = std::optional<Kind>(Kind::food);
const auto WATER = std::optional<Kind>(Kind::water);
const std::optional<Kind> NONE;
const std::optional<int> NO;

TEST(Consumption, ThreeLowReadingsThatAgree) {
    play("40 41 42 at limit 42", {{1, 40, 90, NONE, MSG_WATCHING},
                                  {2, 41, 90, NONE, MSG_WATCHING},
                                  {3, 42, 90, FOOD, MSG_DUE}});
    // With the limit at 45 all three readings are low, so only their spread decides: 43 - 40 = 3
    // is too wide, while 42 - 40 = 2 passed above.
    play("spread of 3", {{1, 40, 90, NONE, MSG_WATCHING},
                         {2, 41, 90, NONE, MSG_WATCHING},
                         {3, 43, 90, NONE, MSG_WATCHING}},
         {45, 45});
    play("largest over the limit", {{1, 43, 90, NONE, MSG_WATCHING},
                                    {2, 41, 90, NONE, MSG_WATCHING},
                                    {3, 40, 90, NONE, MSG_WATCHING}});
    play("an unreadable reading starts over", {{1, 40, 90, NONE, MSG_WATCHING},
                                               {2, NO, 90, NONE, MSG_WATCHING},
                                               {3, 40, 90, NONE, MSG_WATCHING},
                                               {4, 40, 90, NONE, MSG_WATCHING},
                                               {5, 40, 90, FOOD, MSG_DUE}});
    play("only the last three count", {{1, 60, 90, NONE, MSG_WATCHING},
                                       {2, 40, 90, NONE, MSG_WATCHING},
                                       {3, 40, 90, NONE, MSG_WATCHING},
                                       {4, 40, 90, FOOD, MSG_DUE}});
    play("100 at limit 100 is low", {{1, 100, NO, NONE, MSG_WATCHING},
                                     {2, 100, NO, NONE, MSG_WATCHING},
                                     {3, 100, NO, FOOD, MSG_DUE}},
         {100, 100});
    play("water alone", {{1, 90, 10, NONE, MSG_WATCHING},
                         {2, NO, 11, NONE, MSG_WATCHING},
                         {3, 90, 12, WATER, MSG_DUE}},
         {42, 12});
    // No step sets `use`, so nothing clears the history or starts a pause, and the last three
    // readings stay due at 4 and 5.
    play("read-only: asked again until used", {{1, 40, 90, NONE, MSG_WATCHING},
                                               {2, 40, 90, NONE, MSG_WATCHING},
                                               {3, 40, 90, FOOD, MSG_DUE},
                                               {4, 41, 90, FOOD, MSG_DUE},
                                               {5, 41, 90, FOOD, MSG_DUE}});
}

TEST(Consumption, BlockedAndCoolingDownDecideNothingButKeepReading) {
    // Readings at 1 to 3 are stored although blocked, so 2, 3 and 4 make food due in the first
    // free sample.
    play("blocked, then free", {{1, 40, 90, NONE, MSG_BLOCKED, false, true},
                                {2, 40, 90, NONE, MSG_BLOCKED, false, true},
                                {3, 40, 90, NONE, MSG_BLOCKED, false, true},
                                {4, 40, 90, FOOD, MSG_DUE}});
    play("the pause ends exactly at its instant",
         {{0, 40, 90, NONE, MSG_COOLING, false, false, [](Consumption& c) { c.cooldown = 2; }},
          {1, 40, 90, NONE, MSG_COOLING},
          {2, 40, 90, FOOD, MSG_DUE}});
}

TEST(Consumption, AUseMustBeFollowedByARiseWithin15Seconds) {
    const std::vector<Step> lead_in = {{0, 30, 90, NONE, MSG_WATCHING},
                                       {1, 30, 90, NONE, MSG_WATCHING},
                                       {2, 30, 90, FOOD, MSG_DUE, true}};  // deadline 17
    auto with = [&](std::vector<Step> tail) {
        std::vector<Step> all = lead_in;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    play("rise of 3", with({{5, 32, 90, NONE, MSG_AWAIT_RISE},
                            {6, NO, 90, NONE, MSG_AWAIT_RISE},
                            {7, 33, 90, NONE, MSG_ROSE},
                            {8, 33, 90, NONE, MSG_COOLING}}));
    // A late rise wins over the passed deadline: 33 is 30 + 3, so it confirms even at 30, well
    // past 17.
    play("rise seen after the deadline still counts",
         with({{30, 33, 90, NONE, MSG_ROSE}}));
    // The deadline itself is already too late: 16.9 still waits and 17 stops. The stop is reported
    // once, since the check is then over and 18 shows only the pause.
    play("no rise by the deadline", with({{16.9, 32, 90, NONE, MSG_AWAIT_RISE},
                                         {17, 32, 90, NONE, MSG_STOP},
                                         {18, 32, 90, NONE, MSG_COOLING}}));
    play("unreadable until the deadline", with({{17, NO, 90, NONE, MSG_STOP}}));
    play("the other kind rising does not count", with({{17, 30, 99, NONE, MSG_STOP}}));
    play("while checking, no use of either kind",
         with({{3, 32, 10, NONE, MSG_AWAIT_RISE},
               {4, 32, 10, NONE, MSG_AWAIT_RISE},
               {5, 32, 10, NONE, MSG_AWAIT_RISE},
               {6, 32, 10, NONE, MSG_AWAIT_RISE}}));
    play("a pause moves the deadline",
         with({{5, 30, 90, NONE, MSG_AWAIT_RISE},
               {30, 30, 90, NONE, MSG_AWAIT_RISE, false, false,
                [](Consumption& c) {  // paused from 5 to 25, as resume does it
                    for (Kind k : KINDS) c.history[k].clear();
                    // A 20-second pause moves 17 to 37, so 30 and 36.9 still wait. The lead-in's
                    // use has filled `pending`, without which this would read an empty optional.
                    c.pending->deadline += 20;
                }},
               {36.9, 30, 90, NONE, MSG_AWAIT_RISE},
               {37, 30, 90, NONE, MSG_STOP}}));
}

TEST(Consumption, AUseNearTheTopIsConfirmedAt100) {
    struct Case { int at_use; int reading; bool rose; };
    // The rise needed is 3 points or, near the top, just reaching 100: from 96 it takes 99, from
    // 97 it takes 100, and from 98 it takes 100 because 101 is out of reach. From 100, staying at
    // 100 counts.
    const Case cases[] = {
        {96, 99, true}, {96, 98, false}, {97, 100, true}, {97, 99, false},
        {98, 100, true}, {98, 99, false}, {99, 100, true}, {100, 100, true},
    };
    for (const auto& c : cases) {
        Consumption con;
        con.used(Kind::water, c.at_use, 0, COOLDOWN);
        auto d = con.sample({50, c.reading}, 5, {100, 100}, false);
        EXPECT_EQ(d.message, c.rose ? MSG_ROSE : MSG_AWAIT_RISE) << c.at_use << " -> " << c.reading;
        EXPECT_EQ(con.pending.has_value(), !c.rose);
    }
}

TEST(Consumption, BothDueFoodFirstThenWaterAfterCheckPauseAndThreeNewReadings) {
    // Both kinds have three low readings at 2 and food wins. The pause ends exactly at 22, and the
    // 18-second gap between the readings at 3 and 21 does not void the older one.
    play("both due",
         {{0, 30, 20, NONE, MSG_WATCHING},
          {1, 30, 20, NONE, MSG_WATCHING},
          {2, 30, 20, FOOD, MSG_DUE, true},    // cool-down until 22, check until 17
          {3, 60, 20, NONE, MSG_ROSE},
          {21, 60, 20, NONE, MSG_COOLING},
          {22, 60, 20, WATER, MSG_DUE}},     // three water readings since the use: 3, 21, 22
         {42, 42});
    play("water history was emptied by the use",
         {{0, 30, 20, NONE, MSG_WATCHING},
          {1, 30, 20, NONE, MSG_WATCHING},
          {2, 30, 20, FOOD, MSG_DUE, true},
          {3, 60, NO, NONE, MSG_ROSE},
          {22, 60, 20, NONE, MSG_WATCHING},
          {23, 60, 20, NONE, MSG_WATCHING},
          {24, 60, 20, WATER, MSG_DUE}});
}

TEST(Consumption, UsedStartsTheCheckThePauseAndTheFishingBlock) {
    Consumption c;
    EXPECT_EQ(c.cooldown, 0);
    EXPECT_EQ(c.block_until, 0);
    // Puts one reading in each history, so the emptiness checks at the end show that used() clears
    // both, not just the kind used.
    c.sample({40, 40}, 1, {42, 42}, false);
    // The check and the fishing block both run 15 seconds from 100, to 115, though the 7.5-second
    // pause ends sooner, at 107.5.
    c.used(Kind::food, 40, 100, 7.5);
    ASSERT_TRUE(c.pending);
    EXPECT_EQ(c.pending->kind, Kind::food);
    EXPECT_EQ(c.pending->value, 40);
    EXPECT_EQ(c.pending->deadline, 115);
    EXPECT_EQ(c.cooldown, 107.5);
    EXPECT_EQ(c.block_until, 115);
    EXPECT_TRUE(c.history.food.empty());
    EXPECT_TRUE(c.history.water.empty());
}

TEST(Consumption, OnlyTheStopMessageAsksToStop) {
    for (const char* m : {MSG_DUE, MSG_ROSE, MSG_AWAIT_RISE, MSG_BLOCKED, MSG_COOLING, MSG_WATCHING})
        EXPECT_FALSE(std::string(m).starts_with("STOP:")) << m;
    EXPECT_TRUE(std::string(MSG_STOP).starts_with("STOP:"));
}

}  // namespace
}  // namespace food_water
