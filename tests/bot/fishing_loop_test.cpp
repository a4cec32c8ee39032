// The fishing loop of App against the in-memory platform: the input sender, the capture
// area, start/stop and the countdown, and whole ticks on drawn minigame pictures.
#include <chrono>
#include <deque>
#include <functional>
#include <random>
#include <filesystem>

#include <gtest/gtest.h>

#include "bot/app.h"
#include "bot/capture_area.h"
#include "bot/fishing_text.h"
#include "bot/game_input.h"
#include "bot/minigame/draw.h"
#include "bot/minigame/game.h"
#include "core/clock.h"
#include "core/files.h"
#include "diagnostics/recorder.h"
#include "food_water/food_panel.h"
#include "platform/fake/fake_platform.h"
#include "platform/https.h"
#include "service_client/client.h"
#include "skill_macro/skill_panel.h"
#include "tk/fake_dialogs.h"
#include "tk/testing.h"

namespace fs = std::filesystem;
using platform::Rect;
using platform::fake::Event;

namespace {

constexpr platform::WindowId GAME = 7;
constexpr platform::WindowId OURS = 8;
constexpr std::uint32_t OUR_PID = 100;
constexpr int A = 30, D = 32, SPACE = 57, E = 18, W = 17;

// Picture reports go nowhere: these tests check what the loop hands the recorder, not the upload.
struct OfflineHttps : platform::Https {
    int send(const platform::HttpsRequest&, const platform::HttpsSink&) override {
        throw platform::HttpsError("offline in tests");
    }
};
OfflineHttps offline;  // outlives every App and its upload thread

Event down(int scan) { return {Event::Key, scan, true, true}; }
Event up(int scan) { return {Event::Key, scan, false, true}; }

class FishingLoop : public ::testing::Test {
protected:
    void SetUp() override {
        in = tk::testing::shared_interp();
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("pelq-fishloop-") + info->name() + "-" +
                                           std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        os.set_own_pid(OUR_PID);
        os.add_window(GAME, 4242, {0, 0, 1920, 1080});
        os.add_window(OURS, OUR_PID, {0, 0, 800, 600});
        scene(std::nullopt, std::nullopt);
        bot::App::Options options;
        options.root_path = in->unique_name(".fishloop");
        options.service = std::make_shared<service_client::Client>(
            offline, "https://offline.invalid", [] { return service_client::Identity{}; });
        app = std::make_unique<bot::App>(os, *in, dialogs, clock, dir, options);
        app->tick_timer.cancel();  // the test drives the ticks itself
        os.clear_events();
    }
    void TearDown() override {
        if (app) {
            app->tick_timer.cancel();
            app->root.destroy();
            app.reset();
        }
        if (!dir.empty()) fs::remove_all(dir);
    }

    // The game's client area at (0, 0) showing the rail with bar and fish at these fractions
    // of the rail (none: not drawn; no bar and no fish: no rail either).
    void scene(std::optional<double> bar, std::optional<double> fish, bool marker = false,
               std::optional<char> badge = std::nullopt, int width = 1920, int height = 1080) {
        const auto l = minigame::layout(width, height);
        cv::Mat desktop(1080, 1920, CV_8UC3, cv::Scalar(28, 30, 36));
        const bool rail = bar || fish || marker;
        minigame::render_parts(l, rail, bar, fish, marker, badge).copyTo(desktop(l.region));
        os.set_desktop(desktop);
    }

    // One round; every round, whichever way it ends, arms the next one.
    void tick(double dt = 0.01) {
        clock.advance(dt);
        app->tick();
        EXPECT_TRUE(app->tick_timer.pending());
        app->tick_timer.cancel();
    }

    // F9 pressed for one tick, then let go.
    void press_f9() {
        os.set_key(platform::VirtualKey::F9, true);
        tick();
        os.set_key(platform::VirtualKey::F9, false);
    }

    // Play mode (or preview), countdown run out on the game window.
    void start_playing(bool quota = false, bool preview = false) {
        app->preview_only.set(preview);
        app->protect_quota.set(quota);
        press_f9();
        ASSERT_NE(app->start_at, 0);
        os.set_foreground(GAME);
        clock.advance(3.0);
        tick();
        ASSERT_TRUE(app->running) << app->status.get();
        os.clear_events();
    }

    std::string log_text(const char* name) { return core::read_file(dir / name).value_or(""); }

    tk::Interp* in = nullptr;
    platform::fake::FakePlatform os;
    core::FakeClock clock;
    tk::FakeDialogs dialogs;
    fs::path dir;
    std::unique_ptr<bot::App> app;
};

TEST_F(FishingLoop, KeysAreLoggedOnlyWhenAcceptedAndRefusalsRaiseTheirTexts) {
    app->key(A, true);
    os.refuse_next();
    try {
        app->key(A, false);
        FAIL() << "a refused key must raise";
    } catch (const bot::InputRefused& e) {
        EXPECT_STREQ(e.what(), bot::KEY_REFUSED);
    }
    const std::string log = log_text("input_events.jsonl");
    EXPECT_NE(log.find("\"key\": \"A\", \"down\": true}\r\n"), std::string::npos);
    EXPECT_EQ(log.find("\"down\": false"), std::string::npos);

    app->item_key(29, true);
    app->mouse_left(true);
    EXPECT_EQ(log_text("input_events.jsonl"), log);  // item keys and clicks are not logged
    os.refuse_next(2);
    EXPECT_THROW(try { app->item_key(29, false); } catch (const bot::InputRefused& e) {
        EXPECT_STREQ(e.what(), bot::ITEM_KEY_REFUSED);
        throw;
    }, bot::InputRefused);
    EXPECT_THROW(try { app->mouse_left(false); } catch (const bot::InputRefused& e) {
        EXPECT_STREQ(e.what(), bot::MOUSE_REFUSED);
        throw;
    }, bot::InputRefused);
}

TEST_F(FishingLoop, DirectionHoldsOneSteeringKeyAndSwitchesUpBeforeDown) {
    const double before = app->released_since;
    app->direction(std::nullopt);
    EXPECT_TRUE(os.events().empty());
    app->direction(A);
    app->direction(A);
    clock.advance(0.5);
    app->direction(D);
    EXPECT_EQ(os.events(), (std::vector<Event>{down(A), up(A), down(D)}));
    EXPECT_EQ(app->held, D);
    EXPECT_EQ(app->released_since, before + 0.5);

    // A refused key-down leaves nothing held.
    os.refuse_scan(A);
    EXPECT_THROW(app->direction(A), bot::InputRefused);
    EXPECT_FALSE(app->held);
}

TEST_F(FishingLoop, ReleaseTriesEveryKeyAndRaisesTheFirstRefusal) {
    app->key(W, true);
    app->prompt_held = W;
    app->prompt_until = 5;
    app->direction(D);
    app->key(SPACE, true);
    app->space_until = 5;
    app->key(E, true);
    app->e_until = 5;
    os.clear_events();

    os.refuse_scan(W);
    os.refuse_scan(SPACE);
    try {
        app->release();
        FAIL() << "release must pass the refusal on";
    } catch (const bot::InputRefused&) {
    }
    // D and E went up; W and Space stay marked held for the next try.
    EXPECT_EQ(os.held_keys(), (std::set<int>{W, SPACE}));
    EXPECT_EQ(app->prompt_held, W);
    EXPECT_FALSE(app->held);
    EXPECT_NE(app->space_until, 0);
    EXPECT_EQ(app->e_until, 0);

    os.accept_all();
    app->release();
    EXPECT_TRUE(os.held_keys().empty());
    EXPECT_FALSE(app->prompt_held);
    EXPECT_EQ(app->space_until, 0);
    os.clear_events();
    app->release();
    EXPECT_TRUE(os.events().empty());
}

TEST_F(FishingLoop, BoundsFollowTheGameWindowAndItsDpi) {
    app->game = GAME;
    EXPECT_EQ(app->bounds(), (Rect{388, 600, 1144, 52}));
    EXPECT_EQ(app->roi[0].get(), "388");

    app->dpi_ok = false;
    os.window(GAME).client = {100, 50, 1280, 720};
    os.window(GAME).dpi = 144;
    EXPECT_EQ(app->bounds(), (Rect{538, 675, 1144, 52}));
    EXPECT_EQ(app->window_abs, (Rect{150, 75, 1920, 1080}));
    EXPECT_EQ(app->last_client_rect, (std::pair{1280, 720}));
    EXPECT_EQ(app->dpi_scale, 1.5);

    os.window(GAME).client = {0, 0, 639, 1080};
    try {
        app->bounds();
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), bot::WINDOW_TOO_SMALL);
    }
    EXPECT_EQ(app->roi[0].get(), "538");  // nothing changed
    os.close_window(GAME);
    try {
        app->bounds();
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), bot::WINDOW_UNREADABLE);
    }

    // The user's own area is read as it stands.
    app->lock_roi.set(false);
    const char* own[] = {"10", "10", "99", "20"};
    for (int i = 0; i < 4; ++i) app->roi[i].set(own[i]);
    EXPECT_THROW(app->bounds(), std::exception);
    app->roi[2].set("100");
    EXPECT_EQ(app->bounds(), (Rect{10, 10, 100, 20}));
    EXPECT_EQ(app->debug_rail({0, 0, 1920, 1080}), (Rect{10, 10, 100, 20}));
}

TEST_F(FishingLoop, AReacquiredStripFollowsTheWindowWhenItMoves) {
    app->game = GAME;
    app->bounds();
    scene(0.3, 0.3);
    app->attempt_recovery();
    ASSERT_TRUE(app->recovered_roi);
    const Rect first = app->bounds();
    const std::string record = log_text("recovery_events.jsonl");
    EXPECT_NE(record.find("\"window_wh\": [1920, 1080], \"found_bar_xywh\": ["), std::string::npos) << record;
    EXPECT_NE(record.find("\"new_roi\": [" + std::to_string(first.left) + ", " + std::to_string(first.top) +
                          ", 1144, 52]}\r\n"),
              std::string::npos)
        << record;

    os.window(GAME).client = {100, 40, 1920, 1080};
    const Rect moved = app->bounds();
    EXPECT_EQ(moved, (Rect{first.left + 100, first.top + 40, 1144, 52}));
    EXPECT_EQ(app->debug_rail({10, 20, 1920, 1080}), (Rect{first.left + 10, first.top + 20, 1144, 52}));

    // Nothing of the expected size: logged with a null bar, the strip stays.
    app->recovered_roi.reset();
    scene(std::nullopt, std::nullopt);
    app->attempt_recovery();
    EXPECT_FALSE(app->recovered_roi);
    EXPECT_NE(log_text("recovery_events.jsonl").find("\"found_bar_xywh\": null}\r\n"), std::string::npos);
}

TEST_F(FishingLoop, StartChecksTheAreaWritesConfigAndCountsDown) {
    app->lock_roi.set(false);
    const char* tiny[] = {"0", "0", "99", "40"};
    for (int i = 0; i < 4; ++i) app->roi[i].set(tiny[i]);
    app->start();
    EXPECT_EQ(app->status.get(), bot::AREA_TOO_SMALL);
    EXPECT_EQ(app->start_at, 0);
    EXPECT_FALSE(fs::exists(dir / "config.json"));

    app->roi[2].set("1144");
    app->preview();
    EXPECT_EQ(app->status.get(), std::string(bot::PREVIEW_TEXT) + bot::COUNTDOWN_SUFFIX);
    EXPECT_EQ(app->start_at, clock.monotonic() + 3);
    EXPECT_EQ(*core::read_file(dir / "config.json"), "{\"roi\": [0, 0, 1144, 40], \"mode\": \"Auto\"}");
    app->play();
    EXPECT_EQ(app->status.get(), std::string(bot::PLAY_TEXT) + bot::COUNTDOWN_SUFFIX);
    EXPECT_FALSE(app->preview_only.get());
    app->updating = true;
    app->stop();
    app->start();
    EXPECT_EQ(app->status.get(), bot::STOPPED_TEXT);
    EXPECT_EQ(app->start_at, 0);
}

// With the update window open F9 does nothing at all: the hold-off texts of the other
// features must not reach the status line either.
TEST_F(FishingLoop, F9WhileUpdatingChangesNothingWhateverHoldsTheGame) {
    struct Case {
        const char* holder;
        std::function<void(bool)> hold;
    };
    const Case cases[] = {
        {"nothing", [](bool) {}},
        {"a food/water item use", [&](bool on) { app->food->control.block_until = on ? clock.monotonic() + 15 : 0; }},
        {"a held item key", [&](bool on) { app->food->held = on ? std::optional<int>(47) : std::nullopt; }},
        {"an Auto Skill run", [&](bool on) { app->skill->running = on; }},
    };
    for (const auto& c : cases) {
        c.hold(true);
        app->updating = true;
        app->status.set("update window open");
        press_f9();
        tick();  // F9 seen up before the next case presses it
        EXPECT_EQ(app->status.get(), "update window open") << c.holder;
        EXPECT_EQ(app->start_at, 0) << c.holder;
        EXPECT_FALSE(app->running) << c.holder;
        EXPECT_FALSE(fs::exists(dir / "config.json")) << c.holder;
        app->updating = false;
        c.hold(false);
    }
    press_f9();  // once the window is gone F9 starts again
    EXPECT_NE(app->start_at, 0);
}

TEST_F(FishingLoop, ACountdownEndingOnOurWindowOrOnNoneIsRefusedAndTheNextStartWorks) {
    for (const platform::WindowId front : {OURS, platform::NO_WINDOW}) {
        press_f9();
        os.set_foreground(front);
        clock.advance(3.0);
        tick();
        EXPECT_FALSE(app->running);
        EXPECT_EQ(app->status.get(), bot::OWN_WINDOW_TEXT);
        EXPECT_FALSE(app->game);
    }
    // The game is minimised during a run: the tick fails, and the next start is not held
    // back by the stale handle.
    start_playing();
    os.window(GAME).client = {0, 0, 0, 0};
    tick();
    EXPECT_FALSE(app->running);
    EXPECT_EQ(app->status.get(), std::string("Error: ") + bot::WINDOW_TOO_SMALL);
    EXPECT_FALSE(app->game);
    press_f9();
    EXPECT_EQ(app->status.get(), std::string(bot::PLAY_TEXT) + bot::COUNTDOWN_SUFFIX);
}

TEST_F(FishingLoop, F9TogglesOnceWhileHeldAndCtrlF9IsLeftToAutoSkill) {
    os.set_key(platform::VirtualKey::F9, true);
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_NE(app->start_at, 0);
    os.set_key(platform::VirtualKey::F9, false);
    tick();
    press_f9();  // during the countdown: cancels it
    EXPECT_EQ(app->start_at, 0);
    EXPECT_EQ(app->status.get(), bot::STOPPED_TEXT);

    for (const auto ctrl : {platform::VirtualKey::LeftCtrl, platform::VirtualKey::RightCtrl}) {
        os.set_key(ctrl, true);
        os.set_key(platform::VirtualKey::F9, true);
        tick();
        os.set_key(ctrl, false);
        tick();  // Ctrl let go before F9: still no start
        os.set_key(platform::VirtualKey::F9, false);
        tick();
        EXPECT_EQ(app->start_at, 0);
    }
}

TEST_F(FishingLoop, ShowStatusThrottlesButForgetsItsTextWhenTheStatusIsSetDirectly) {
    app->show_status("one");
    clock.advance(0.05);
    app->show_status("two");
    EXPECT_EQ(app->status.get(), "one");
    clock.advance(1.0);
    app->stop();
    app->show_status("one");
    EXPECT_EQ(app->status.get(), "one");
}

TEST_F(FishingLoop, SteersTowardTheFishAndPulsesOverTheBar) {
    start_playing();
    scene(0.5, 0.75);  // far right of the bar
    tick();
    tick();
    EXPECT_EQ(app->held, D);
    EXPECT_EQ(os.events(), (std::vector<Event>{down(D)}));
    EXPECT_NE(app->status.get().find("ACTIVE: "), std::string::npos);

    // Over the bar but off centre: pulses of 20 ms on, 25 ms off, in whole ticks (here of
    // 1/128 s, so no time falls on a boundary): 3 ticks down, 4 up.
    scene(0.5, 0.57);
    std::string held;
    for (int i = 0; i < 21; ++i) {
        tick(1.0 / 128);
        held += os.held(D) ? 'D' : '_';
    }
    EXPECT_NE(held.find("DDD____DDD____"), std::string::npos) << held;

    // Bar lost: the key goes up at once.
    scene(std::nullopt, std::nullopt);
    tick();
    EXPECT_FALSE(app->held);
    EXPECT_TRUE(os.held_keys().empty());
}

TEST_F(FishingLoop, SpaceOncePerCheckpointWhenTheFishSitsStillInTheBar) {
    start_playing();
    scene(0.5, 0.5, true);
    for (int i = 0; i < 10; ++i) tick();
    const auto spaces = [&] {
        int n = 0;
        for (const auto& e : os.events()) n += e.scan == SPACE && e.down;
        return n;
    };
    EXPECT_EQ(spaces(), 1);
    EXPECT_TRUE(app->check_latched);
    EXPECT_FALSE(os.held(SPACE));  // 40 ms later it went up
    const std::string log = log_text("checkpoint_events.jsonl");
    EXPECT_NE(log.find("\"reason\": \"sent\", \"preview\": false"), std::string::npos) << log;

    // Gone for 4 ticks and back: the same checkpoint. Gone for 5: a new one.
    scene(0.5, 0.5, false);
    for (int i = 0; i < 4; ++i) tick();
    scene(0.5, 0.5, true);
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(spaces(), 1);
    scene(0.5, 0.5, false);
    for (int i = 0; i < 5; ++i) tick();
    scene(0.5, 0.5, true);
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(spaces(), 2);
}

TEST_F(FishingLoop, APromptKeyIsPressedOncePerAppearanceForSixtyMilliseconds) {
    start_playing();
    scene(0.5, 0.5, false, 'W');
    for (int i = 0; i < 15; ++i) tick();
    EXPECT_EQ(os.key_events(), (std::vector<Event>{down(W), up(W)}));
    EXPECT_NE(app->status.get().find(" | ปุ่ม W"), std::string::npos);
    // After a quarter second without it, the same letter counts as new.
    scene(0.5, 0.5);
    tick(0.3);
    scene(0.5, 0.5, false, 'W');
    tick();
    EXPECT_TRUE(os.held(W));
}

TEST_F(FishingLoop, PreviewSendsNothingButLatches) {
    app->preview_only.set(true);
    press_f9();
    os.set_foreground(GAME);
    clock.advance(3.0);
    tick();
    ASSERT_TRUE(app->running);
    os.clear_events();
    scene(0.5, 0.8, true, 'E');
    for (int i = 0; i < 10; ++i) tick();
    scene(0.5, 0.5, true, 'E');
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_TRUE(os.key_events().empty());
    EXPECT_TRUE(app->check_latched);
    EXPECT_EQ(app->status.get().rfind("PREVIEW: ", 0), 0u);
}

TEST_F(FishingLoop, LostRailStopsForQuotaOrPressesAutoEUpToItsLimit) {
    // Quota protection: half a second after a seen round ends, the run stops; no E.
    start_playing(true);
    scene(0.5, 0.5);
    tick();
    scene(std::nullopt, std::nullopt);
    const double lost_at = clock.monotonic() + 0.01;
    while (app->running && clock.monotonic() < lost_at + 2) tick();
    EXPECT_NEAR(clock.monotonic() - lost_at, 0.5, 0.011);
    EXPECT_EQ(app->status.get(), bot::QUOTA_STOP_TEXT);
    EXPECT_FALSE(os.held(E));

    // Without it: E after 1 s, again every 3 s, and the 4th due press stops the run.
    start_playing();
    int presses = 0;
    for (int i = 0; i < 1100 && app->running; ++i) {
        tick();
        if (os.held(E)) {
            ++presses;
            while (os.held(E)) tick();
        }
    }
    EXPECT_EQ(presses, 3);
    EXPECT_FALSE(app->running);
    EXPECT_EQ(app->status.get(), bot::auto_e_limit_text(3));
}

TEST_F(FishingLoop, ARefusedKeyEndsTheRunWithEveryKeyUp) {
    start_playing();
    scene(0.5, 0.75);
    tick();
    tick();
    ASSERT_TRUE(os.held(D));
    os.refuse_scan(SPACE);
    scene(0.5, 0.5, true);
    for (int i = 0; i < 20 && app->running; ++i) tick();
    EXPECT_FALSE(app->running);
    EXPECT_EQ(app->status.get(), std::string("Error: ") + bot::KEY_REFUSED);
    EXPECT_TRUE(os.held_keys().empty());
    EXPECT_FALSE(app->busy());
}

TEST_F(FishingLoop, AStalePictureGivesNoDirection) {
    start_playing();
    scene(0.5, 0.75);
    os.set_grabber([this](const platform::Box& b) {
        clock.advance(0.081);
        cv::Mat desktop(1080, 1920, CV_8UC3, cv::Scalar(28, 30, 36));
        const auto l = minigame::layout(1920, 1080);
        minigame::render_parts(l, true, 0.5, 0.75, false, std::nullopt).copyTo(desktop(l.region));
        return desktop(cv::Rect(b.x0, b.y0, b.width(), b.height())).clone();
    });
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_FALSE(app->held);
    EXPECT_NE(app->status.get().find("ตรงปลาแล้ว"), std::string::npos) << app->status.get();
}

TEST_F(FishingLoop, PreviewIsDrawnAtMostEveryTwelfthOfASecondAndOnlyWhenSeen) {
    start_playing();
    scene(0.5, 0.6);
    tick();
    ASSERT_TRUE(app->photo);
    EXPECT_EQ(app->photo->width(), 750);
    EXPECT_EQ(app->photo->height(), 34);
    const double drawn = app->last_preview;
    for (int i = 0; i < 11; ++i) tick();  // 0.11 s
    EXPECT_EQ(app->last_preview, drawn);
    tick();
    tick();  // 0.13 s
    EXPECT_GT(app->last_preview, drawn);

    // Another tab in front: the picture is left as it was.
    app->notebook.call({"select", app->pages[1]->frame().path()});
    const double before = app->last_preview;
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(app->last_preview, before);
    EXPECT_FALSE(app->preview_visible());
}

TEST_F(FishingLoop, ABlankGrabNeverPressesEAndAMarkerAloneCountsAsSeen) {
    start_playing();
    cv::Mat black(1080, 1920, CV_8UC3, cv::Scalar(0, 0, 0));
    os.set_desktop(black);
    for (int i = 0; i < 200; ++i) tick();
    EXPECT_TRUE(os.key_events().empty());
    EXPECT_EQ(app->status.get(), std::string("ACTIVE: ") + bot::BLANK_TEXT);

    scene(std::nullopt, std::nullopt, true);  // the marker with no bar and no fish
    for (int i = 0; i < 200; ++i) tick();
    EXPECT_TRUE(os.key_events().empty());
    EXPECT_FALSE(app->missing_since);

    scene(0.5, std::nullopt, true);  // the SPACE label hides the fish
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(app->status.get(),
              std::string("ACTIVE: ") + bot::HIDDEN_FISH_TEXT + bot::WAIT_SPACE_TEXT + " | CHECKPOINT");
}

// --- the picture recorder ---

TEST_F(FishingLoop, WithConsentEachRoundsGrabGoesToTheRecorderWithItsRecord) {
    start_playing();
    scene(0.5, 0.5, false, 'W');
    tick();
    EXPECT_TRUE(app->recorder->frames().empty()) << "no consent, nothing kept";
    app->recorder->consent(true);
    tick();  // the same badge still shown: its key went out a round ago
    ASSERT_EQ(app->recorder->frames().size(), 1u);
    const auto& kept = *app->recorder->frames().back();
    // The grab holds the strip and the prompt band three strip heights above it, shrunk.
    EXPECT_EQ(kept.picture.cols, 960);
    EXPECT_EQ(kept.picture.rows, static_cast<int>(std::lround(52 * 4 * 960.0 / 1144)));
    std::vector<std::string> keys;
    for (auto it = kept.meta.begin(); it != kept.meta.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"candidate_count", "best_score", "margin", "best_label", "label",
                                              "latched", "input_reason", "rail", "checkpoint", "preview", "mode",
                                              "character", "capture_roi", "game_client", "dpi_scale", "dpi_aware",
                                              "screen_size", "dpi", "capture_ms", "monotonic", "wall_time", "version"}));
    EXPECT_EQ(kept.meta["latched"], "W");
    EXPECT_EQ(kept.meta["input_reason"], "latched_already_sent");
    EXPECT_EQ(kept.meta["rail"], true);
    EXPECT_EQ(kept.meta["preview"], false);
    EXPECT_EQ(kept.meta["character"], "ไม่ระบุ");
    EXPECT_EQ(kept.meta["capture_roi"], core::Json({388, 600 - 3 * 52, 1144, 4 * 52}));
    EXPECT_EQ(kept.meta["game_client"], core::Json({1920, 1080}));

    // Without a rail the prompt reader's fields are absent.
    scene(std::nullopt, std::nullopt);
    tick(0.3);
    EXPECT_EQ(app->recorder->frames().back()->meta.begin().key(), "label");
}

// The recorder's clock, made to fail inside observe: its first call there.
struct FailingClock : core::Clock {
    explicit FailingClock(const core::Clock& base) : base(base) {}
    double monotonic() const override {
        if (fail) throw std::runtime_error("หน่วยความจำไม่พอ");
        return base.monotonic();
    }
    double wall() const override { return base.wall(); }
    const core::Clock& base;
    bool fail = false;
};

TEST_F(FishingLoop, ARecorderThatRaisesIsShownInTheReportBoxAndTheRoundGoesOn) {
    FailingClock failing(clock);
    app->recorder = std::make_shared<diagnostics::Recorder>(
        [](const core::Json&) -> core::Json { throw std::runtime_error("offline in tests"); }, failing);
    app->recorder->consent(true);
    start_playing(false, true);  // preview: no game key reaches the recorder, only frames do
    const std::string before = app->status.get();
    const std::size_t kept = app->recorder->frames().size();
    scene(0.5, 0.5);
    failing.fail = true;
    tick(0.3);
    failing.fail = false;
    EXPECT_EQ(app->diagnostic_status.get(), "เก็บภาพรายงานไม่ได้: หน่วยความจำไม่พอ");
    EXPECT_EQ(app->recorder->frames().size(), kept);
    // The same round still shows its status line and its preview, and fishing goes on.
    EXPECT_TRUE(app->running);
    EXPECT_NE(app->status.get(), before);
    EXPECT_EQ(app->status.get().rfind("PREVIEW: ", 0), 0u) << app->status.get();
    EXPECT_EQ(app->last_preview, clock.monotonic());
    tick(0.3);
    EXPECT_EQ(app->recorder->frames().size(), kept + 1);
    app->recorder.reset();  // it holds the clock of this test
}

// Each question to the window system is a trip to the server or the kernel: a round asks
// which window is in front once, also when it ends the countdown or sees F10.
TEST_F(FishingLoop, TheWindowInFrontIsAskedOnceARound) {
    scene(0.5, 0.5);
    press_f9();
    ASSERT_NE(app->start_at, 0);
    os.set_foreground(GAME);
    clock.advance(3.0);
    const struct {
        const char* round;
        std::function<void()> before;
    } rounds[] = {
        {"the countdown's end", [] {}},
        {"a fishing round", [] {}},
        {"a round that sees F10", [this] { os.set_key(platform::VirtualKey::F10, true); }},
    };
    for (const auto& r : rounds) {
        r.before();
        const int asked = os.foreground_asks();
        tick();
        EXPECT_EQ(os.foreground_asks() - asked, 1) << r.round;
        EXPECT_TRUE(app->running) << r.round << ": " << app->status.get();
    }
    os.set_key(platform::VirtualKey::F10, false);
}

TEST_F(FishingLoop, F10AsksForAReportOnlyWithConsentAndItsTextShowsNextRound) {
    start_playing();
    scene(0.5, 0.5);
    auto press_f10 = [&] {
        os.set_key(platform::VirtualKey::F10, true);
        tick();
        os.set_key(platform::VirtualKey::F10, false);
        tick();
    };
    press_f10();
    EXPECT_EQ(app->diagnostic_status.get(), bot::F10_NO_CONSENT_TEXT);

    app->recorder->consent(true);
    tick(0.3);
    press_f10();
    EXPECT_TRUE(app->recorder->pending());
    EXPECT_EQ(app->diagnostic_status.get(), diagnostics::COLLECTING_TEXT);
    press_f10();  // within 60 s: refused, and said so
    EXPECT_EQ(app->diagnostic_status.get(), diagnostics::SPACING_TEXT);

    // Another window in front: F10 does nothing.
    app->diagnostic_status.set("");
    os.set_foreground(OURS);
    os.set_key(platform::VirtualKey::F10, true);
    tick();
    EXPECT_EQ(app->diagnostic_status.get(), "");
}

TEST_F(FishingLoop, GameKeysReachTheRecorderRefusedOnesTooAndAStopEndsItsRound) {
    app->recorder->consent(true);
    start_playing();
    scene(0.5, 0.5);
    tick(0.3);
    ASSERT_FALSE(app->recorder->frames().empty());
    app->key(A, true);
    os.refuse_next();
    EXPECT_THROW(app->key(A, false), bot::InputRefused);
    ASSERT_GE(app->recorder->events().size(), 2u);
    const auto& events = app->recorder->events();
    EXPECT_EQ(events[events.size() - 2]["accepted_by_windows"], true);
    EXPECT_EQ(events.back()["accepted_by_windows"], false);
    EXPECT_EQ(events.back()["key"], "A");
    app->item_key(45, true);  // item keys are not the recorder's
    EXPECT_EQ(app->recorder->events().back()["key"], "A");

    app->stop();
    EXPECT_TRUE(app->recorder->frames().empty());
    EXPECT_FALSE(app->recorder->events().empty());
}

TEST_F(FishingLoop, AFailingUploadIsShownInTheReportBoxAndFishingGoesOn) {
    app->recorder = std::make_shared<diagnostics::Recorder>(
        [](const core::Json&) -> core::Json { throw std::runtime_error("เซิร์ฟเวอร์ตอบ HTTP 500"); }, clock);
    app->recorder->consent(true);
    start_playing();
    scene(0.5, 0.5);
    tick(0.3);
    os.set_key(platform::VirtualKey::F10, true);
    tick();
    os.set_key(platform::VirtualKey::F10, false);
    tick(1.0);  // the report leaves at the start of this round
    const std::string failed = std::string(diagnostics::FAILED_TEXT) + "เซิร์ฟเวอร์ตอบ HTTP 500";
    // The worker answers on its own thread; the rounds go on meanwhile (bounded).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (app->diagnostic_status.get() != failed && std::chrono::steady_clock::now() < until) tick();
    EXPECT_EQ(app->diagnostic_status.get(), failed);
    EXPECT_TRUE(app->running);
}

// The loop against the minigame itself on the in-memory screen, on the fake clock: each
// round of the loop sees the last frame the game has drawn, and its keys reach the game.
// Deterministic, so a rule that can stall the play shows here as it would for a player.
class ClosedLoop : public FishingLoop {
protected:
    // One quota round at 1280 x 720: the loop runs every `tick` seconds (plus up to 5 ms of
    // seeded jitter) and sees frames drawn at 60 a second, `lag` seconds late.
    minigame::Game play(unsigned seed, double tick, double lag) {
        minigame::Config config;
        config.seed = seed;
        config.round_seconds = 10.0;
        config.rounds = 1;
        minigame::Game game(config);
        const auto l = minigame::layout(1280, 720);
        os.add_window(GAME, 4242, {0, 0, 1280, 720});
        start_playing(true);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> jitter(0.0, 0.005);
        const double t0 = clock.monotonic();
        double next_frame = 0;
        std::deque<std::pair<double, cv::Mat>> frames;  // drawn, not yet on screen
        std::size_t sent = 0;
        for (int i = 0; i < 3000 && app->running; ++i) {
            clock.advance(tick + jitter(rng));
            const double t = clock.monotonic() - t0;
            game.advance(t);
            if (t >= next_frame) {
                cv::Mat desktop(720, 1280, CV_8UC3, cv::Scalar(28, 30, 36));
                minigame::render(game, l).copyTo(desktop(l.region));
                frames.emplace_back(t, desktop);
                next_frame = std::max(next_frame + 1.0 / 60, t);
            }
            bool shown = false;
            while (!frames.empty() && frames.front().first <= t - lag) {
                os.set_desktop(frames.front().second);
                frames.pop_front();
                shown = true;
            }
            if (shown) game.frame_shown(t);
            app->tick();
            app->tick_timer.cancel();
            for (const auto& events = os.events(); sent < events.size(); ++sent)
                if (events[sent].kind == Event::Key) game.key(events[sent].scan, events[sent].down, t);
        }
        return game;
    }
};

// Seed 7 once parked the bar with the fish inside the brake's margins but not where Space is
// safe, so its marker passed without a Space.
TEST_F(ClosedLoop, EveryMarkerGetsOneSpaceAndEveryBadgeItsKey) {
    const minigame::Game game = play(7, 0.012, 0.01);
    EXPECT_FALSE(app->running);
    EXPECT_EQ(app->status.get(), bot::QUOTA_STOP_TEXT);
    EXPECT_EQ(game.round(), 1);
    EXPECT_TRUE(os.held_keys().empty());
    ASSERT_FALSE(game.checkpoints().empty());
    for (const auto& c : game.checkpoints()) EXPECT_EQ(c.spaces, 1) << "marker at " << c.start;
    ASSERT_FALSE(game.badges().empty());
    for (const auto& b : game.badges()) {
        EXPECT_EQ(b.right, 1) << b.letter << " at " << b.start;
        EXPECT_EQ(b.wrong, 0) << b.letter << " at " << b.start;
    }
    EXPECT_EQ(game.stray_spaces(), 0);
    EXPECT_GE(game.inside_share(), 0.8);
}

}  // namespace
