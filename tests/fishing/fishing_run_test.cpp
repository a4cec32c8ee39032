// The fishing run alone against the in-memory platform, over a host of plain fields: the
// input sender, the capture area, start/stop and the countdown, and whole rounds on drawn
// minigame pictures.
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <random>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/clock.h"
#include "core/files.h"
#include "diagnostics/recorder.h"
#include "fishing/capture_area.h"
#include "fishing/fishing_run.h"
#include "fishing/fishing_text.h"
#include "fishing/game_input.h"
#include "fishing/minigame/draw.h"
#include "fishing/minigame/game.h"
#include "fishing/rail.h"
#include "platform/fake/fake_platform.h"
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

Event down(int scan) { return {Event::Key, scan, true, true}; }
Event up(int scan) { return {Event::Key, scan, false, true}; }

// Picture reports go nowhere: these tests check what the run hands the recorder, not the upload.
std::shared_ptr<diagnostics::Recorder> offline_recorder(const core::Clock& clock) {
    return std::make_shared<diagnostics::Recorder>(
        [](const core::Json&) -> core::Json { throw std::runtime_error("offline in tests"); }, clock);
}

class FishingRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        in = tk::testing::shared_interp();
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("pelq-fishloop-") + info->name() + "-" +
                                           std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        top = tk::Widget(*in, "." + in->unique_name("fishloop"));
        in->call({"toplevel", top.path()});
        os.set_own_pid(OUR_PID);
        os.add_window(GAME, 4242, {0, 0, 1920, 1080});
        os.add_window(OURS, OUR_PID, {0, 0, 800, 600});
        scene(std::nullopt, std::nullopt);
        remake(offline_recorder(clock));
    }
    void TearDown() override {
        run.reset();
        recorder.reset();
        if (top) top.destroy();
        if (!dir.empty()) fs::remove_all(dir);
    }

    // A new run over the fields below, with this recorder (null: none); its own first round
    // is never armed, since the test drives the rounds itself.
    void remake(std::shared_ptr<diagnostics::Recorder> r) {
        run.reset();
        recorder = std::move(r);
        const fishing::Box strip = fishing::default_roi(0, 0, 1920, 1080);
        run = std::make_unique<fishing::FishingRun>(fishing::FishingHost{.root = top,
                                                                          .user = os,
                                                                          .dialogs = dialogs,
                                                                          .clock = clock,
                                                                          .dpi_ok = dpi_ok,
                                                                          .screen_size = {1920, 1080},
                                                                          .recorder = recorder,
                                                                          .updating = [this] { return updating; },
                                                                          .skill_blocks_fishing = [this] { return auto_skill_busy; },
                                                                          .food_blocks_fishing = [this] { return food_busy; },
                                                                          .skill_holds_ctrl = [this] { return ctrl_busy; }},
                                                    view, dir, Rect{strip.x, strip.y, strip.width, strip.height});
        os.clear_events();
    }

    // The game's client area at (0, 0) showing the rail with bar and fish at these fractions
    // of the rail (none: not drawn; no bar and no fish: no rail either), the rail `shift` of
    // the height below its usual place.
    void scene(std::optional<double> bar, std::optional<double> fish, bool marker = false,
               std::optional<char> badge = std::nullopt, int width = 1920, int height = 1080, double shift = 0) {
        const auto l = minigame::layout(width, height, shift);
        cv::Mat desktop(1080, 1920, CV_8UC3, cv::Scalar(28, 30, 36));
        const bool rail = bar || fish || marker;
        minigame::render_parts(l, rail, bar, fish, marker, badge).copyTo(desktop(l.region));
        os.set_desktop(desktop);
    }

    // One round; every round, whichever way it ends, arms the next one.
    void tick(double dt = 0.01) {
        clock.advance(dt);
        run->tick();
        EXPECT_TRUE(run->armed());
    }

    // F9 pressed for one round, then let go.
    void press_f9() {
        os.set_key(platform::VirtualKey::F9, true);
        tick();
        os.set_key(platform::VirtualKey::F9, false);
    }

    // Play mode (or preview), countdown run out on the game window.
    void start_playing(bool quota = false, bool preview = false) {
        choices.preview_only = preview;
        choices.protect_quota = quota;
        press_f9();
        ASSERT_NE(run->state().start_at, 0);
        os.set_foreground(GAME);
        clock.advance(3.0);
        tick();
        ASSERT_TRUE(run->state().running) << status;
        os.clear_events();
    }

    // The keys the run still marks as held: what one more release sends.
    std::vector<Event> marked_keys() {
        os.clear_events();
        run->release_all();
        return os.events();
    }
    std::string log_text(const char* name) { return core::read_file(dir / name).value_or(""); }

    tk::Interp* in = nullptr;
    tk::Widget top;
    platform::fake::FakePlatform os;
    core::FakeClock clock;
    fs::path dir;
    // What the run reads of the window and of its tab, and what it shows there.
    struct View final : fishing::RunView {
        fishing::FishingChoices choices_now;
        bool shown = true;
        std::string status;
        std::string report;
        std::vector<cv::Mat> previews;
        std::vector<Rect> areas_shown;
        fishing::FishingChoices choices() const override { return choices_now; }
        bool preview_shown() const override { return shown; }
        void show_status(const std::string& text) override { status = text; }
        void show_report(const std::string& text) override { report = text; }
        void show_preview(const cv::Mat& picture) override { previews.push_back(picture.clone()); }
        void show_area(const Rect& area) override { areas_shown.push_back(area); }
    };
    View view;
    fishing::FishingChoices& choices = view.choices_now;
    bool& preview_shown = view.shown;
    std::string& status = view.status;
    std::string& report = view.report;
    std::vector<cv::Mat>& previews = view.previews;
    std::vector<Rect>& areas_shown = view.areas_shown;
    tk::FakeDialogs dialogs;
    bool dpi_ok = true;
    bool updating = false;
    bool auto_skill_busy = false;
    bool food_busy = false;
    bool ctrl_busy = false;
    std::shared_ptr<diagnostics::Recorder> recorder;
    std::unique_ptr<fishing::FishingRun> run;
};

TEST_F(FishingRunTest, KeysAreLoggedOnlyWhenAcceptedAndRefusalsRaiseTheirTexts) {
    run->direction(A);
    os.refuse_next();
    try {
        run->direction(std::nullopt);
        FAIL() << "a refused key must raise";
    } catch (const feature::InputRefused& e) {
        EXPECT_STREQ(e.what(), fishing::KEY_REFUSED);
    }
    const std::string log = log_text("input_events.jsonl");
    EXPECT_NE(log.find("\"key\": \"A\", \"down\": true}\r\n"), std::string::npos);
    EXPECT_EQ(log.find("\"down\": false"), std::string::npos);
}

TEST_F(FishingRunTest, DirectionHoldsOneSteeringKeyAndSwitchesUpBeforeDown) {
    run->direction(std::nullopt);
    EXPECT_TRUE(os.events().empty());
    run->direction(A);
    run->direction(A);
    run->direction(D);
    EXPECT_EQ(os.events(), (std::vector<Event>{down(A), up(A), down(D)}));
    EXPECT_EQ(os.held_keys(), (std::set<int>{D}));

    // A refused key-down leaves nothing held.
    os.refuse_scan(A);
    EXPECT_THROW(run->direction(A), feature::InputRefused);
    os.accept_all();
    EXPECT_TRUE(os.held_keys().empty());
    EXPECT_TRUE(marked_keys().empty());
}

// The keys are held by real rounds: Space at a checkpoint, then, while it is still down, the
// badge's W and the steering D; later Auto E's E.
TEST_F(FishingRunTest, ReleaseTriesEveryKeyAndRaisesTheFirstRefusal) {
    start_playing();
    scene(0.5, 0.5, true);
    for (int i = 0; i < 20 && !os.held(SPACE); ++i) tick();
    ASSERT_TRUE(os.held(SPACE)) << status;
    scene(0.5, 0.75, true, 'W');
    bool three = false;
    for (int i = 0; i < 7 && !three; ++i) {
        tick(0.005);
        three = os.held(W) && os.held(D) && os.held(SPACE);
    }
    ASSERT_TRUE(three) << status;

    os.refuse_scan(W);
    os.refuse_scan(SPACE);
    os.clear_events();
    EXPECT_THROW(run->release_all(), feature::InputRefused);
    // Prompt key, steering key, Space, in that order, each tried: D went up, W and Space stay
    // marked held for the next try.
    const Event refused_w{Event::Key, W, false, false}, refused_space{Event::Key, SPACE, false, false};
    EXPECT_EQ(os.events(), (std::vector<Event>{refused_w, up(D), refused_space}));
    EXPECT_EQ(os.held_keys(), (std::set<int>{W, SPACE}));

    os.accept_all();
    EXPECT_EQ(marked_keys(), (std::vector<Event>{up(W), up(SPACE)}));
    EXPECT_TRUE(os.held_keys().empty());
    EXPECT_TRUE(marked_keys().empty());

    scene(std::nullopt, std::nullopt);
    for (int i = 0; i < 300 && !os.held(E); ++i) tick();
    ASSERT_TRUE(os.held(E)) << status;
    os.refuse_scan(E);
    EXPECT_THROW(run->release_all(), feature::InputRefused);
    os.accept_all();
    EXPECT_EQ(marked_keys(), (std::vector<Event>{up(E)}));
    EXPECT_TRUE(os.held_keys().empty());
}

// Each round measures the game window and grabs its strip; the tab is shown the strip only
// when it moved.
TEST_F(FishingRunTest, TheCaptureAreaFollowsTheGameWindowAndItsDpi) {
    start_playing();
    EXPECT_EQ(os.grabs().back(), fishing::grab_box({388, 600, 1144, 52}));
    EXPECT_TRUE(areas_shown.empty()) << "the strip of the screen was shown already";

    // Not DPI-aware: the client rectangle is scaled by the window's DPI, and what the round
    // measured goes with its picture.
    dpi_ok = false;
    remake(offline_recorder(clock));
    recorder->consent(true);
    start_playing();
    os.window(GAME).client = {100, 50, 1280, 720};
    os.window(GAME).dpi = 144;
    tick(0.3);  // the recorder keeps a picture at most every 0.25 s
    EXPECT_EQ(areas_shown, (std::vector<Rect>{{538, 675, 1144, 52}}));
    EXPECT_EQ(os.grabs().back(), fishing::grab_box({538, 675, 1144, 52}));
    ASSERT_FALSE(recorder->frames().empty());
    const core::Json& meta = recorder->frames().back()->meta;
    EXPECT_EQ(meta["game_client"], core::Json({1280, 720}));
    EXPECT_EQ(meta["dpi_scale"], 1.5);
    EXPECT_EQ(meta["capture_roi"], core::Json({538, 675 - 3 * 52, 1144, 4 * 52}));
    tick();
    EXPECT_EQ(areas_shown.size(), 1u) << "an area that did not move is not shown again";

    // A window too small (or minimised) ends the round before the area changes.
    os.window(GAME).client = {0, 0, 639, 1080};
    tick();
    EXPECT_FALSE(run->state().running);
    EXPECT_EQ(status, std::string(fishing::ERROR_PREFIX) + fishing::WINDOW_TOO_SMALL);
    EXPECT_EQ(areas_shown.size(), 1u);

    // The user's own area is taken as it stands.
    choices.lock_roi = false;
    run->set_area({10, 10, 100, 20});
    EXPECT_EQ(areas_shown.back(), (Rect{10, 10, 100, 20}));
    os.add_window(GAME, 4242, {100, 50, 1280, 720});
    start_playing();
    EXPECT_EQ(os.grabs().back(), fishing::grab_box({10, 10, 100, 20}));
    EXPECT_EQ(run->rail({0, 0, 1920, 1080}), (Rect{10, 10, 100, 20}));
    EXPECT_EQ(run->grabbed({0, 0, 1920, 1080}), (Rect{10, 10 - 3 * 20, 100, 4 * 20}));
}

// Four seconds with nothing in the strip: the whole window is searched for the bar, and a
// strip found there is used, relative to the window, until the run stops.
TEST_F(FishingRunTest, AReacquiredStripFollowsTheWindowWhenItMoves) {
    choices.auto_start = false;  // no E meanwhile
    start_playing();
    scene(0.3, 0.3, false, std::nullopt, 1920, 1080, 0.08);  // the rail below the standard strip
    for (int i = 0; i < 100 && !run->reacquired(); ++i) tick(0.05);
    ASSERT_TRUE(run->reacquired());
    tick();
    ASSERT_EQ(areas_shown.size(), 1u);
    const Rect first = areas_shown[0];
    EXPECT_NE(first, (Rect{388, 600, 1144, 52}));
    EXPECT_EQ(os.grabs().back(), fishing::grab_box(first));
    const std::string record = log_text("recovery_events.jsonl");
    EXPECT_NE(record.find("\"window_wh\": [1920, 1080], \"found_bar_xywh\": ["), std::string::npos) << record;
    EXPECT_NE(record.find("\"new_roi\": [" + std::to_string(first.left) + ", " + std::to_string(first.top) +
                          ", 1144, 52]}\r\n"),
              std::string::npos)
        << record;
    EXPECT_NE(status.find(" | ROI ปรับอัตโนมัติแล้ว"), std::string::npos) << status;

    os.window(GAME).client = {100, 40, 1920, 1080};
    tick();
    const Rect moved{first.left + 100, first.top + 40, 1144, 52};
    EXPECT_EQ(areas_shown.back(), moved);
    EXPECT_EQ(os.grabs().back(), fishing::grab_box(moved));
    EXPECT_EQ(run->rail({10, 20, 1920, 1080}), (Rect{first.left + 10, first.top + 20, 1144, 52}));

    // A stop forgets the strip. Nothing of the expected size: logged with a null bar.
    run->stop();
    EXPECT_FALSE(run->reacquired());
    scene(std::nullopt, std::nullopt);
    start_playing();
    const auto null_logged = [&] {
        return log_text("recovery_events.jsonl").find("\"found_bar_xywh\": null}\r\n") != std::string::npos;
    };
    for (int i = 0; i < 100 && !null_logged(); ++i) tick(0.05);
    EXPECT_TRUE(null_logged());
    EXPECT_FALSE(run->reacquired());
}

TEST_F(FishingRunTest, StartChecksTheAreaWritesConfigAndCountsDown) {
    choices.lock_roi = false;
    run->set_area({0, 0, 99, 40});
    run->start();
    EXPECT_EQ(status, fishing::AREA_TOO_SMALL);
    EXPECT_EQ(run->state().start_at, 0);
    EXPECT_FALSE(fs::exists(dir / "config.json"));

    run->set_area({0, 0, 1144, 40});
    choices.preview_only = true;
    run->start();
    EXPECT_EQ(status, std::string(fishing::PREVIEW_TEXT) + fishing::COUNTDOWN_SUFFIX);
    EXPECT_EQ(run->state().start_at, clock.monotonic() + 3);
    EXPECT_EQ(*core::read_file(dir / "config.json"), "{\"roi\": [0, 0, 1144, 40], \"mode\": \"Auto\"}");
    choices.preview_only = false;
    choices.mode = "Advanced";
    run->start();  // during the countdown: stops it
    EXPECT_EQ(status, fishing::STOPPED_TEXT);
    EXPECT_EQ(run->state().start_at, 0);
    run->start();
    EXPECT_EQ(status, std::string(fishing::PLAY_TEXT) + fishing::COUNTDOWN_SUFFIX);
    EXPECT_EQ(*core::read_file(dir / "config.json"), "{\"roi\": [0, 0, 1144, 40], \"mode\": \"Advanced\"}");
    updating = true;
    run->stop();
    run->start();
    EXPECT_EQ(status, fishing::STOPPED_TEXT);
    EXPECT_EQ(run->state().start_at, 0);
}

// While another feature holds the game a start says why; with the update window open F9 does
// nothing at all, and the hold-off texts must not reach the status line either.
TEST_F(FishingRunTest, F9WhileUpdatingChangesNothingWhateverHoldsTheGame) {
    struct Case {
        const char* holder;
        bool* flag;
        const char* refusal;
    };
    const Case cases[] = {
        {"nothing", nullptr, nullptr},
        {"food/water", &food_busy, fishing::FOOD_BLOCKS_TEXT},
        {"Auto Skill", &auto_skill_busy, fishing::SKILL_BLOCKS_TEXT},
    };
    for (const auto& c : cases) {
        if (c.flag) {
            *c.flag = true;
            press_f9();
            tick();
            EXPECT_EQ(status, c.refusal) << c.holder;
            EXPECT_EQ(run->state().start_at, 0) << c.holder;
        }
        updating = true;
        status = "update window open";
        press_f9();
        tick();  // F9 seen up before the next case presses it
        EXPECT_EQ(status, "update window open") << c.holder;
        EXPECT_EQ(run->state().start_at, 0) << c.holder;
        EXPECT_FALSE(run->state().running) << c.holder;
        EXPECT_FALSE(fs::exists(dir / "config.json")) << c.holder;
        updating = false;
        if (c.flag) *c.flag = false;
    }
    press_f9();  // once the window is gone F9 starts again
    EXPECT_NE(run->state().start_at, 0);
}

TEST_F(FishingRunTest, ACountdownEndingOnOurWindowOrOnNoneIsRefusedAndTheNextStartWorks) {
    for (const platform::WindowId front : {OURS, platform::NO_WINDOW}) {
        press_f9();
        os.set_foreground(front);
        clock.advance(3.0);
        tick();
        EXPECT_FALSE(run->state().running);
        EXPECT_EQ(status, fishing::OWN_WINDOW_TEXT);
        EXPECT_FALSE(run->state().target);
    }
    // The game is minimised during a run: the tick fails, and the next start is not held
    // back by the stale handle.
    start_playing();
    os.window(GAME).client = {0, 0, 0, 0};
    tick();
    EXPECT_FALSE(run->state().running);
    EXPECT_EQ(status, std::string("Error: ") + fishing::WINDOW_TOO_SMALL);
    EXPECT_FALSE(run->state().target);
    press_f9();
    EXPECT_EQ(status, std::string(fishing::PLAY_TEXT) + fishing::COUNTDOWN_SUFFIX);
}

TEST_F(FishingRunTest, F9TogglesOnceWhileHeldAndCtrlF9IsLeftToAutoSkill) {
    os.set_key(platform::VirtualKey::F9, true);
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_NE(run->state().start_at, 0);
    os.set_key(platform::VirtualKey::F9, false);
    tick();
    press_f9();  // during the countdown: cancels it
    EXPECT_EQ(run->state().start_at, 0);
    EXPECT_EQ(status, fishing::STOPPED_TEXT);

    for (const auto ctrl : {platform::VirtualKey::LeftCtrl, platform::VirtualKey::RightCtrl}) {
        os.set_key(ctrl, true);
        os.set_key(platform::VirtualKey::F9, true);
        tick();
        os.set_key(ctrl, false);
        tick();  // Ctrl let go before F9: still no start
        os.set_key(platform::VirtualKey::F9, false);
        tick();
        EXPECT_EQ(run->state().start_at, 0);
    }
}

// A round's status line changes at most every 0.1 s; after a status set directly the rounds'
// own line comes back, also when it is the text they showed before.
TEST_F(FishingRunTest, RoundStatusIsThrottledButComesBackAfterADirectStatus) {
    start_playing();
    scene(0.5, 0.5);
    tick(0.2);
    const std::string centred = status;
    EXPECT_EQ(centred.rfind("ACTIVE: ", 0), 0u) << centred;
    scene(0.5, 0.75);
    tick(0.05);
    EXPECT_EQ(status, centred) << "within 0.1 s of the last line";
    tick(0.06);
    for (int i = 0; i < 3; ++i) tick(0.2);
    const std::string steering = status;
    EXPECT_NE(steering, centred);
    run->say("the picker is closed");
    tick(0.2);
    EXPECT_EQ(status, steering);
}

TEST_F(FishingRunTest, SteersTowardTheFishAndPulsesOverTheBar) {
    start_playing();
    scene(0.5, 0.75);  // far right of the bar
    tick();
    tick();
    EXPECT_EQ(os.events(), (std::vector<Event>{down(D)}));
    EXPECT_NE(status.find("ACTIVE: "), std::string::npos);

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
    EXPECT_TRUE(os.held_keys().empty());
    EXPECT_TRUE(marked_keys().empty());
}

TEST_F(FishingRunTest, SpaceOncePerCheckpointWhenTheFishSitsStillInTheBar) {
    start_playing();
    scene(0.5, 0.5, true);
    for (int i = 0; i < 10; ++i) tick();
    const auto spaces = [&] {
        int n = 0;
        for (const auto& e : os.events()) n += e.scan == SPACE && e.down;
        return n;
    };
    EXPECT_EQ(spaces(), 1);
    EXPECT_FALSE(os.held(SPACE));  // 40 ms later it went up
    // Latched: the checkpoint log's last reason for it.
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

// The picture must show a bar at rest under our own keys: Space waits for the first picture
// taken 30 ms or more after the steering key came up (rounds of 1/64 s here: the second).
TEST_F(FishingRunTest, SpaceWaitsUntilTheSteeringHasRestedThirtyMilliseconds) {
    start_playing();
    scene(0.5, 0.5);
    for (int i = 0; i < 5; ++i) tick(1.0 / 64);
    run->direction(D);  // as a round that steered would have left it
    scene(0.5, 0.5, true);
    std::string rounds;
    for (int i = 0; i < 3; ++i) {
        os.clear_events();
        tick(1.0 / 64);
        rounds += os.events() == std::vector<Event>{down(SPACE)} ? 'S' : '_';
    }
    EXPECT_EQ(rounds, "__S");
}

TEST_F(FishingRunTest, APromptKeyIsPressedOncePerAppearanceForSixtyMilliseconds) {
    start_playing();
    scene(0.5, 0.5, false, 'W');
    for (int i = 0; i < 15; ++i) tick();
    EXPECT_EQ(os.key_events(), (std::vector<Event>{down(W), up(W)}));
    EXPECT_NE(status.find(" | ปุ่ม W"), std::string::npos);
    // After a quarter second without it, the same letter counts as new.
    scene(0.5, 0.5);
    tick(0.3);
    scene(0.5, 0.5, false, 'W');
    tick();
    EXPECT_TRUE(os.held(W));
}

TEST_F(FishingRunTest, PreviewSendsNothingButLatches) {
    choices.preview_only = true;
    press_f9();
    os.set_foreground(GAME);
    clock.advance(3.0);
    tick();
    ASSERT_TRUE(run->state().running);
    os.clear_events();
    scene(0.5, 0.8, true, 'E');
    for (int i = 0; i < 10; ++i) tick();
    scene(0.5, 0.5, true, 'E');
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_TRUE(os.key_events().empty());
    const std::string log = log_text("checkpoint_events.jsonl");
    EXPECT_NE(log.find("\"reason\": \"sent\", \"preview\": true"), std::string::npos) << log;
    EXPECT_EQ(status.rfind("PREVIEW: ", 0), 0u);
}

TEST_F(FishingRunTest, LostRailStopsForQuotaOrPressesAutoEUpToItsLimit) {
    // Quota protection: half a second after a seen round ends, the run stops; no E.
    start_playing(true);
    scene(0.5, 0.5);
    tick();
    scene(std::nullopt, std::nullopt);
    const double lost_at = clock.monotonic() + 0.01;
    while (run->state().running && clock.monotonic() < lost_at + 2) tick();
    EXPECT_NEAR(clock.monotonic() - lost_at, 0.5, 0.011);
    EXPECT_EQ(status, fishing::QUOTA_STOP_TEXT);
    EXPECT_FALSE(os.held(E));

    // Without it: E after 1 s, again every 3 s, and the 4th due press stops the run.
    start_playing();
    int presses = 0;
    for (int i = 0; i < 1100 && run->state().running; ++i) {
        tick();
        if (os.held(E)) {
            ++presses;
            while (os.held(E)) tick();
        }
    }
    EXPECT_EQ(presses, 3);
    EXPECT_FALSE(run->state().running);
    EXPECT_EQ(status, fishing::auto_e_limit_text(3));
}

// A stop whose key-up is refused still stops: it never raises, says why, keeps the key marked
// for the next release, and a start meanwhile counts down no run over a key that is stuck.
TEST_F(FishingRunTest, AStopWhoseKeyUpIsRefusedStopsAllTheSameAndSaysWhy) {
    start_playing();
    run->direction(D);
    os.refuse_scan(D);
    EXPECT_NO_THROW(run->stop());
    EXPECT_FALSE(run->active());
    EXPECT_EQ(status, std::string(fishing::ERROR_PREFIX) + fishing::KEY_REFUSED);
    EXPECT_TRUE(os.held(D));
    run->start();
    EXPECT_FALSE(run->active());
    EXPECT_EQ(status, std::string(fishing::ERROR_PREFIX) + fishing::KEY_REFUSED);

    os.accept_all();
    run->stop();
    EXPECT_EQ(status, fishing::STOPPED_TEXT);
    EXPECT_TRUE(os.held_keys().empty());
}

TEST_F(FishingRunTest, ARefusedKeyEndsTheRunWithEveryKeyUp) {
    start_playing();
    scene(0.5, 0.75);
    tick();
    tick();
    ASSERT_TRUE(os.held(D));
    os.refuse_scan(SPACE);
    scene(0.5, 0.5, true);
    for (int i = 0; i < 20 && run->state().running; ++i) tick();
    EXPECT_FALSE(run->state().running);
    EXPECT_EQ(status, std::string("Error: ") + fishing::KEY_REFUSED);
    EXPECT_TRUE(os.held_keys().empty());
    EXPECT_TRUE(marked_keys().empty());
}

TEST_F(FishingRunTest, AStalePictureGivesNoDirection) {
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
    EXPECT_TRUE(os.held_keys().empty());
    EXPECT_NE(status.find("ตรงปลาแล้ว"), std::string::npos) << status;
}

TEST_F(FishingRunTest, PreviewIsDrawnAtMostEveryTwelfthOfASecondAndOnlyWhenSeen) {
    start_playing();
    scene(0.5, 0.6);
    tick();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].cols, 750);
    EXPECT_EQ(previews[0].rows, 34);
    for (int i = 0; i < 11; ++i) tick();  // 0.11 s
    EXPECT_EQ(previews.size(), 1u);
    tick();
    tick();  // 0.13 s
    EXPECT_EQ(previews.size(), 2u);

    // Not to be seen (another tab in front, say): the picture is left as it was.
    preview_shown = false;
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(previews.size(), 2u);
    // Seen again: drawn in the first round, however long it was hidden.
    preview_shown = true;
    tick();
    EXPECT_EQ(previews.size(), 3u);
}

TEST_F(FishingRunTest, ABlankGrabNeverPressesEAndAMarkerAloneCountsAsSeen) {
    start_playing();
    cv::Mat black(1080, 1920, CV_8UC3, cv::Scalar(0, 0, 0));
    os.set_desktop(black);
    for (int i = 0; i < 200; ++i) tick();
    EXPECT_TRUE(os.key_events().empty());
    EXPECT_EQ(status, std::string("ACTIVE: ") + fishing::BLANK_TEXT);

    scene(std::nullopt, std::nullopt, true);  // the marker with no bar and no fish
    for (int i = 0; i < 200; ++i) tick();
    EXPECT_TRUE(os.key_events().empty());
    EXPECT_EQ(status.find("Auto E"), std::string::npos) << status;

    scene(0.5, std::nullopt, true);  // the SPACE label hides the fish
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(status,
              std::string("ACTIVE: ") + fishing::HIDDEN_FISH_TEXT + fishing::WAIT_SPACE_TEXT + " | CHECKPOINT");
}

// --- the picture recorder ---

TEST_F(FishingRunTest, WithConsentEachRoundsGrabGoesToTheRecorderWithItsRecord) {
    start_playing();
    scene(0.5, 0.5, false, 'W');
    tick();
    EXPECT_TRUE(recorder->frames().empty()) << "no consent, nothing kept";
    recorder->consent(true);
    tick();  // the same badge still shown: its key went out a round ago
    ASSERT_EQ(recorder->frames().size(), 1u);
    const auto& kept = *recorder->frames().back();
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
    EXPECT_EQ(recorder->frames().back()->meta.begin().key(), "label");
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

TEST_F(FishingRunTest, ARecorderThatRaisesIsShownInTheReportBoxAndTheRoundGoesOn) {
    FailingClock failing(clock);
    remake(offline_recorder(failing));
    recorder->consent(true);
    start_playing(false, true);  // preview: no game key reaches the recorder, only frames do
    const std::string before = status;
    const std::size_t kept = recorder->frames().size();
    const std::size_t drawn = previews.size();
    scene(0.5, 0.5);
    failing.fail = true;
    tick(0.3);
    failing.fail = false;
    EXPECT_EQ(report, "เก็บภาพรายงานไม่ได้: หน่วยความจำไม่พอ");
    EXPECT_EQ(recorder->frames().size(), kept);
    // The same round still shows its status line and its preview, and fishing goes on.
    EXPECT_TRUE(run->state().running);
    EXPECT_NE(status, before);
    EXPECT_EQ(status.rfind("PREVIEW: ", 0), 0u) << status;
    EXPECT_EQ(previews.size(), drawn + 1);
    tick(0.3);
    EXPECT_EQ(recorder->frames().size(), kept + 1);
    run.reset();
    recorder.reset();  // it holds the clock of this test
}

// Each question to the window system is a trip to the server or the kernel: a round asks
// which window is in front once, also when it ends the countdown or sees F10.
TEST_F(FishingRunTest, TheWindowInFrontIsAskedOnceARound) {
    scene(0.5, 0.5);
    press_f9();
    ASSERT_NE(run->state().start_at, 0);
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
        EXPECT_TRUE(run->state().running) << r.round << ": " << status;
    }
    os.set_key(platform::VirtualKey::F10, false);
}

TEST_F(FishingRunTest, F10AsksForAReportOnlyWithConsentAndItsTextShowsNextRound) {
    start_playing();
    scene(0.5, 0.5);
    auto press_f10 = [&] {
        os.set_key(platform::VirtualKey::F10, true);
        tick();
        os.set_key(platform::VirtualKey::F10, false);
        tick();
    };
    press_f10();
    EXPECT_EQ(report, fishing::F10_NO_CONSENT_TEXT);

    recorder->consent(true);
    tick(0.3);
    press_f10();
    EXPECT_TRUE(recorder->pending());
    EXPECT_EQ(report, diagnostics::COLLECTING_TEXT);
    press_f10();  // within 60 s: refused, and said so
    EXPECT_EQ(report, diagnostics::SPACING_TEXT);

    // Another window in front: F10 does nothing.
    report.clear();
    os.set_foreground(OURS);
    os.set_key(platform::VirtualKey::F10, true);
    tick();
    EXPECT_EQ(report, "");
}

TEST_F(FishingRunTest, GameKeysReachTheRecorderRefusedOnesTooAndAStopEndsItsRound) {
    recorder->consent(true);
    start_playing();
    scene(0.5, 0.5);
    tick(0.3);
    ASSERT_FALSE(recorder->frames().empty());
    run->direction(A);
    os.refuse_next();
    EXPECT_THROW(run->direction(std::nullopt), feature::InputRefused);
    ASSERT_GE(recorder->events().size(), 2u);
    const auto& events = recorder->events();
    EXPECT_EQ(events[events.size() - 2]["accepted_by_windows"], true);
    EXPECT_EQ(events.back()["accepted_by_windows"], false);
    EXPECT_EQ(events.back()["key"], "A");

    run->stop();
    EXPECT_TRUE(recorder->frames().empty());
    EXPECT_FALSE(recorder->events().empty());
}

TEST_F(FishingRunTest, AFailingUploadIsShownInTheReportBoxAndFishingGoesOn) {
    remake(std::make_shared<diagnostics::Recorder>(
        [](const core::Json&) -> core::Json { throw std::runtime_error("เซิร์ฟเวอร์ตอบ HTTP 500"); }, clock));
    recorder->consent(true);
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
    while (report != failed && std::chrono::steady_clock::now() < until) tick();
    EXPECT_EQ(report, failed);
    EXPECT_TRUE(run->state().running);
}

// The loop against the minigame itself on the in-memory screen, on the fake clock: each
// round of the loop sees the last frame the game has drawn, and its keys reach the game.
// Deterministic, so a rule that can stall the play shows here as it would for a player.
class ClosedLoop : public FishingRunTest {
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
        for (int i = 0; i < 3000 && run->state().running; ++i) {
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
            run->tick();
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
    EXPECT_FALSE(run->state().running);
    EXPECT_EQ(status, fishing::QUOTA_STOP_TEXT);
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
