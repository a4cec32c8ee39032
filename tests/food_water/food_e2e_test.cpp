// The whole road of the food/water watch against our test game in a real X window, with the
// real recogniser: F11 by XTest, the countdown ended on the game, the reads, the food key at
// the limit and its confirmed rise, the cool-down before the water key, no item while the
// fishing rail shows, a pause while another window has the focus, fishing refused while an
// item use plays out, and F11 again stopping it; judged by the game's own log.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/clock.h"
#include "core/files.h"
#include "fishing/fishing_text.h"
#include "food_water/consumption.h"
#include "food_water/food_game/draw.h"
#include "food_water/food_panel.h"
#include "main_window/app.h"
#include "platform/platform.h"
#include "test_window/test_window.h"
#include "tk/fake_dialogs.h"
#include "tk/testing.h"
#include "main_window/e2e_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int WIDTH = 1280, HEIGHT = 720, X = 300, Y = 200;
constexpr double FALL = 0.7, RAIL_FROM = 24, RAIL_TO = 32;
constexpr int LIMIT = 40, COOLDOWN = 20;
constexpr int SCAN_FOOD = 47, SCAN_WATER = 34;

using test_window::TestWindow;

// The key-downs of one scan code the game window got.
std::vector<nlohmann::json> downs(const nlohmann::json& log, int scan) {
    std::vector<nlohmann::json> out;
    for (const auto& e : log.value("events", nlohmann::json::array()))
        if (e.contains("scan") && e["scan"] == scan && e["down"] == true && e["window"] == "game") out.push_back(e);
    return out;
}

class FoodEndToEnd : public ProgramEndToEnd<::testing::Test> {
protected:
    FoodEndToEnd() : ProgramEndToEnd("") {}
    void TearDown() override {
        ProgramEndToEnd::TearDown();
        if (input)
            for (KeySym k : {XK_F9, XK_F11}) input.key(k, false);
    }

    // Runs the program's events until `done`, noting every status line the tab shows.
    bool run_until(const std::function<bool()>& done, double seconds) {
        return in->run_until(
            [&] {
                statuses.insert(app->food->status.get());
                return done();
            },
            seconds);
    }

    std::set<std::string> statuses;
};

TEST_F(FoodEndToEnd, UsesEachItemAtItsLimitYieldsToFishingAndPausesAwayFromTheGame) {
    // The player's boxes, as dragged over the game, in the program's data folder.
    const food_game::Layout l = food_game::layout(WIDTH, HEIGHT);
    auto area = [](const cv::Rect& r) {
        return nlohmann::json::array({static_cast<double>(r.x) / WIDTH, static_cast<double>(r.y) / HEIGHT,
                                      static_cast<double>(r.width) / WIDTH, static_cast<double>(r.height) / HEIGHT});
    };
    const nlohmann::json settings = {{"rois", {{"food", area(l.food)}, {"water", area(l.water)}}},
                                     {"keys", {{"food", "V"}, {"water", "G"}}},
                                     {"limits", {{"food", LIMIT}, {"water", LIMIT}}},
                                     {"cooldown", COOLDOWN}};
    core::write_file_atomic(dir / "data" / "food-water-trial.json", settings.dump());

    food_water::FoodPanel& food = *start_program().food;
    ASSERT_EQ(food.roi_labels[1].get(), food_water::PICKED_TEXT);
    food.preview.set(false);  // the player unticks "read only"
    in->update();

    TestWindow game;
    game.file = dir / "game.json";
    ASSERT_TRUE(test_window::spawn(game, {PELQ_BINARY_DIR "/tests/food_water/pelq_food_game", "--width", std::to_string(WIDTH),
                             "--height", std::to_string(HEIGHT), "--x", std::to_string(X), "--y", std::to_string(Y),
                             "--food", "42", "--water", "48", "--fall", std::to_string(FALL), "--rise", "30",
                             "--rail-from", std::to_string(RAIL_FROM), "--rail-to", std::to_string(RAIL_TO), "--out",
                             game.file.string()},
                                   2));
    auto game_time = [&] { return game.read().value("t", 0.0); };

    // F11, then the game brought to the front during the countdown.
    input.key(XK_F11, true);
    ASSERT_TRUE(run_until([&] { return food.start_at != 0; }, 5)) << food.status.get();
    input.key(XK_F11, false);
    ASSERT_TRUE(run_until(
        [&] {
            if (os->foreground_window() != game.window) input.focus(game.window);
            return food.running;
        },
        10))
        << food.status.get();
    EXPECT_EQ(food.target, game.window);

    // The food falls to the limit: the food key, then its rise confirmed.
    ASSERT_TRUE(run_until([&] { return !downs(game.read(), SCAN_FOOD).empty(); }, 20)) << food.status.get();
    // Fishing may not start while the use plays out.
    input.key(XK_F9, true);
    EXPECT_TRUE(run_until([&] { return app->fishing->status.get() == fishing::FOOD_BLOCKS_TEXT; }, 5)) << app->fishing->status.get();
    input.key(XK_F9, false);
    EXPECT_EQ(app->fishing->run().state().start_at, 0.0);
    EXPECT_FALSE(app->fishing->run().state().running);
    ASSERT_TRUE(run_until([&] { return food.status.get() == food_water::MSG_ROSE; }, 20)) << food.status.get();

    // Another window in front: the watch pauses, and resumes on the game.
    input.focus(game.other);
    ASSERT_TRUE(run_until([&] { return food.paused_at.has_value(); }, 5)) << food.status.get();
    const double away_from = game_time();
    EXPECT_TRUE(run_until([&] { return game_time() >= away_from + 2; }, 10));
    EXPECT_EQ(food.status.get(), food_water::PAUSED_TEXT);
    input.focus(game.window);
    ASSERT_TRUE(run_until([&] { return !food.paused_at; }, 5)) << food.status.get();

    // The water reaches its limit while the pause between uses runs, and the rail then shows:
    // the water key waits for both.
    ASSERT_TRUE(run_until([&] { return !downs(game.read(), SCAN_WATER).empty(); }, 40)) << food.status.get();
    ASSERT_TRUE(run_until([&] { return food.status.get() == food_water::MSG_ROSE; }, 20)) << food.status.get();

    // F11 again: stopped, nothing held.
    input.key(XK_F11, true);
    ASSERT_TRUE(run_until([&] { return !food.running && food.start_at == 0; }, 5)) << food.status.get();
    input.key(XK_F11, false);
    EXPECT_EQ(food.status.get(), food_water::STOPPED_TEXT);
    EXPECT_FALSE(food.held);

    game.end();
    const nlohmann::json log = game.read();
    ASSERT_TRUE(log.contains("events")) << log.dump();

    // A key-up for every key-down, in either window.
    std::map<std::pair<std::string, int>, int> balance;
    for (const auto& e : log["events"])
        if (e.contains("scan")) balance[{e["window"].get<std::string>(), e["scan"].get<int>()}] += e["down"] == true ? 1 : -1;
    for (const auto& [k, n] : balance) EXPECT_EQ(n, 0) << k.first << " scan " << k.second;

    // One use of each, each at the limit; nothing reached the other window.
    const auto food_uses = downs(log, SCAN_FOOD), water_uses = downs(log, SCAN_WATER);
    ASSERT_EQ(food_uses.size(), 1u) << log.dump();
    ASSERT_EQ(water_uses.size(), 1u) << log.dump();
    const double food_at = food_uses[0]["t"], water_at = water_uses[0]["t"];
    EXPECT_LE(food_uses[0]["food"].get<int>(), LIMIT);
    EXPECT_GE(food_uses[0]["food"].get<int>(), LIMIT - 10);  // read well, not much late
    EXPECT_LE(water_uses[0]["water"].get<int>(), LIMIT);
    EXPECT_GE(water_at - food_at, COOLDOWN - 0.5);  // the pause between uses
    EXPECT_GE(water_at, RAIL_TO);                    // not while the rail showed
    for (const auto& e : log["events"]) {
        if (e.contains("scan") && e["window"] == "other") {
            EXPECT_NE(e["scan"].get<int>(), SCAN_FOOD) << e.dump();
            EXPECT_NE(e["scan"].get<int>(), SCAN_WATER) << e.dump();
        }
    }

    // Each key held briefly; none while the game was not in front.
    double up_at = 0;
    for (const auto& e : log["events"])
        if (e.contains("scan") && e["scan"] == SCAN_FOOD && e["down"] == false) up_at = e["t"];
    EXPECT_GT(up_at - food_at, 0.05);
    EXPECT_LT(up_at - food_at, 1.0);
    std::optional<double> lost;
    for (const auto& e : log["events"]) {
        if (e.contains("focus")) lost = e["focus"] == true ? std::nullopt : std::optional<double>(e["t"].get<double>());
        if (e.contains("scan") && e["down"] == true && e["window"] == "game" && lost)
            ADD_FAILURE() << "a key while the game was away: " << e.dump();
    }

    // What the tab said on the way.
    for (const char* seen : {food_water::COUNTDOWN_TEXT, food_water::MSG_WATCHING, "ใช้อาหาร ปุ่ม V · รอตรวจผล",
                             food_water::PAUSED_TEXT, food_water::RESUMED_TEXT, food_water::MSG_COOLING,
                             food_water::MSG_BLOCKED, "ใช้น้ำ ปุ่ม G · รอตรวจผล"})
        EXPECT_TRUE(statuses.count(seen)) << seen;
    EXPECT_NE(food.readings[0].get().find("%"), std::string::npos) << food.readings[0].get();
}

}  // namespace
