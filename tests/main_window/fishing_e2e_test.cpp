// The whole road of a fishing run against our minigame in a real X window: F9 by XTest, the
// countdown ended on the minigame, steering, Space, prompt keys, Auto E, the quota stop and
// F9 again, judged by the minigame's own score; also with the debug frames shown over the game.
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/clock.h"
#include "core/files.h"
#include "fishing/capture_area.h"
#include "fishing/fishing_text.h"
#include "main_window/app.h"
#include "platform/platform.h"
#include "region_debug/region_debug.h"
#include "test_window/cpu_time.h"
#include "test_window/test_window.h"
#include "tk/fake_dialogs.h"
#include "tk/testing.h"

// Xlib's macros clash with C++ names: X comes after everything else.
#include "main_window/e2e_fixture.h"

namespace fs = std::filesystem;

namespace {

using test_window::TestWindow;

// CPU seconds used so far by this process (the program under test) and by the minigame.
struct CpuMark {
    double wall = 0, own = 0, child = 0;
};

CpuMark cpu_mark(pid_t child) {
    CpuMark m;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    m.wall = t.tv_sec + t.tv_nsec * 1e-9;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    m.own = u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
    if (child > 0) m.child = test_window::cpu_seconds(child).value_or(0);
    return m;
}

// "#rrggbb" as a pixel of a grab.
cv::Vec3b pixel_of(const std::string& hex) {
    const auto v = std::stoul(hex.substr(1), nullptr, 16);
    return {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

struct Scenario {
    int width, height, x, y;
    bool quota;
    int rounds;
    double round_seconds;
    unsigned seed;
    double shift = 0.0;  // the rail drawn this share of the height below its usual place
    bool frames = false;  // every tab's debug frames over the minigame while it plays
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.width << "x" << s.height << (s.quota ? " quota" : " auto-E") << " shift " << s.shift
        << (s.frames ? " debug frames" : "");
}

class FishingEndToEnd : public ProgramEndToEnd<::testing::TestWithParam<Scenario>> {
protected:
    FishingEndToEnd() : ProgramEndToEnd("") {}
    void TearDown() override {
        ProgramEndToEnd::TearDown();
        if (input) input.key(XK_F9, false);
    }
};

TEST_P(FishingEndToEnd, PlaysTheMinigameAndLeavesNoKeyHeld) {
    const Scenario s = GetParam();
    start_program();
    app->fishing->preview_only.set(false);
    app->fishing->protect_quota.set(s.quota);
    app->fishing->auto_start.set(true);
    in->update();

    // The minigame comes up above the main window.
    TestWindow mg;
    mg.file = dir / "score.json";
    ASSERT_TRUE(test_window::spawn(mg, {PELQ_BINARY_DIR "/tests/fishing/pelq_minigame_window", "--width", std::to_string(s.width),
                           "--height", std::to_string(s.height), "--x", std::to_string(s.x), "--y",
                           std::to_string(s.y), "--seed", std::to_string(s.seed), "--round",
                           std::to_string(s.round_seconds), "--rounds", std::to_string(s.rounds), "--shift",
                           std::to_string(s.shift), "--out", mg.file.string()}));

    // Every tab's debug box ticked, then the player switches to the game: the frames come up
    // around the strip the fishing run grabs, in colours the minigame never draws.
    std::vector<cv::Vec3b> frame_colours;
    for (const auto& [kind, hex] : region_debug::COLORS) frame_colours.push_back(pixel_of(hex));
    auto strip_now = [&] { return app->fishing->run().rail(os->client_rect(mg.window).value_or(platform::Rect{})); };
    // Shown: the rail's frame just left of the strip, half way down.
    auto frames_shown = [&] {
        const platform::Rect strip = strip_now();
        const int x = strip.left - 2, y = strip.top + strip.height / 2;
        return app->region_debug->target() == mg.window &&
               os->grab({x, y, x + 1, y + 1}).at<cv::Vec3b>(0, 0) == pixel_of(region_debug::COLORS.at("rail"));
    };
    // The frames' pixels inside what the fishing run grabs.
    int frame_pixels_grabbed = 0;
    auto look_at_the_grab = [&] {
        const cv::Mat grabbed = os->grab(fishing::grab_box(strip_now()));
        int n = 0;
        for (auto p = grabbed.begin<cv::Vec3b>(); p != grabbed.end<cv::Vec3b>(); ++p)
            n += std::find(frame_colours.begin(), frame_colours.end(), *p) != frame_colours.end();
        frame_pixels_grabbed = std::max(frame_pixels_grabbed, n);
    };
    if (s.frames) {
        for (const char* key : {"fishing", "food", "skill"}) {
            app->region_debug->vars().at(key).set(true);
            app->region_debug->toggled(key);
        }
        ASSERT_TRUE(run_until(
            [&] {
                if (os->foreground_window() != mg.window) {
                    input.focus(mg.window);
                }
                return frames_shown();
            },
            15))
            << app->region_debug->messages().at("fishing").get();
    }

    input.key(XK_F9, true);
    ASSERT_TRUE(run_until([&] { return app->fishing->run().state().start_at != 0; }, 5)) << app->fishing->status.get();
    input.key(XK_F9, false);
    // The player switches to the game during the countdown (and stays there, should a
    // window of ours come up meanwhile).
    ASSERT_TRUE(run_until(
        [&] {
            if (os->foreground_window() != mg.window) {
                input.focus(mg.window);
            }
            return app->fishing->run().state().running;
        },
        10))
        << app->fishing->status.get();

    // While fishing, the score is read at most every 0.2 s (the minigame rewrites it at that
    // pace), so the test's own reading adds little to the program's CPU figure.
    double next_read = 0;
    auto read_score = [&](nlohmann::json& into) {
        const double now = cpu_mark(-1).wall;
        if (now < next_read) return;
        next_read = now + 0.2;
        into = mg.read();
        if (s.frames) look_at_the_grab();
    };
    const CpuMark fishing_from = cpu_mark(mg.pid);
    CpuMark fishing_to;
    nlohmann::json score;
    double stopped_at = 1e9;  // the minigame's time when the run ended
    bool recovered = false;
    if (s.shift != 0) {
        // Nothing shows in the usual strip: after 4 s the bar is found in the whole window
        // and play goes on there until the round is over; then F9 ends the run.
        ASSERT_TRUE(run_until(
            [&] {
                recovered = recovered || app->fishing->run().reacquired();
                read_score(score);
                return score.value("round", 0) >= 1 && !score.value("playing", true);
            },
            s.round_seconds + 15))
            << app->fishing->status.get() << "\n" << score.dump();
        EXPECT_TRUE(recovered);
        fishing_to = cpu_mark(mg.pid);
        input.key(XK_F9, true);
        ASSERT_TRUE(run_until([&] { return !app->fishing->run().state().running; }, 5));
        input.key(XK_F9, false);
        const auto log = core::read_file(dir / "data" / "recovery_events.jsonl").value_or("");
        EXPECT_NE(log.find("\"new_roi\": ["), std::string::npos) << log;
    } else if (!s.quota) {
        // Auto E opens round 1; after it, Auto E opens round 2, which F9 ends midway.
        ASSERT_TRUE(run_until(
            [&] {
                read_score(score);
                return score.value("round", 0) >= s.rounds && score.value("round_time", 0.0) >= 3.0;
            },
            s.rounds * (s.round_seconds + 6) + 10))
            << app->fishing->status.get() << "\n" << score.dump();
        fishing_to = cpu_mark(mg.pid);
        input.key(XK_F9, true);
        ASSERT_TRUE(run_until([&] { return !app->fishing->run().state().running; }, 5));
        input.key(XK_F9, false);
        EXPECT_EQ(app->fishing->status.get(), fishing::STOPPED_TEXT);
    } else {
        // Auto E opens the one round; when it ends, quota protection stops the run.
        ASSERT_TRUE(run_until(
            [&] {
                read_score(score);
                return !app->fishing->run().state().running;
            },
            s.round_seconds + 15))
            << app->fishing->status.get();
        fishing_to = cpu_mark(mg.pid);
        EXPECT_EQ(app->fishing->status.get(), fishing::QUOTA_STOP_TEXT);
    }
    ASSERT_TRUE(run_until(
        [&] {
            score = mg.read();
            return score.contains("held") && score["held"].empty();
        },
        5))
        << score.dump();
    run_until([] { return false; }, 0.5);  // the score file is rewritten every 0.2 s
    score = mg.read();
    stopped_at = score.value("time", 0.0);
    // Nothing more goes out once the run has ended.
    const int downs_at_stop = score.value("downs", 0);
    run_until([] { return false; }, 1.5);
    // The frames stayed up through the whole run, and never where the loop grabs.
    if (s.frames) {
        EXPECT_TRUE(frames_shown());
        EXPECT_EQ(frame_pixels_grabbed, 0);
    }
    mg.end();
    score = mg.read();
    ASSERT_FALSE(score.empty());
    std::cout << "minigame score: " << score.dump() << "\n";
    // A figure, not a bound: the program's CPU time while fishing, as a share of one core.
    const double span = fishing_to.wall - fishing_from.wall;
    if (span > 0)
        std::cout << "fishing CPU over " << span << " s: program " << 100 * (fishing_to.own - fishing_from.own) / span
                  << " % of one core, minigame " << 100 * (fishing_to.child - fishing_from.child) / span << " %\n";

    EXPECT_EQ(score["downs"], downs_at_stop);
    EXPECT_EQ(score["downs"], score["ups"]);
    EXPECT_TRUE(score["held"].empty());
    EXPECT_EQ(score["unmatched_ups"], 0);
    EXPECT_EQ(score["stray_spaces"], 0);
    // Auto E may press once more while the rail is still being looked for.
    EXPECT_LE(score["stray_prompt_keys"].get<int>(), s.shift != 0 ? 1 : 0);

    // The bar follows the fish through every whole round (a shifted rail is found late).
    const auto& rounds = score["rounds_inside"];
    ASSERT_GE(rounds.size(), 1u);
    EXPECT_GE(rounds[0].get<double>(), s.shift != 0 ? 0.5 : 0.6);
    if (s.shift != 0) {
        EXPECT_EQ(score["round"], 1);
    } else if (s.quota) {
        EXPECT_EQ(score["round"], 1);
        EXPECT_EQ(score["idle_e_delays"].size(), 1u);  // the E that opened it, none after
    } else {
        EXPECT_EQ(score["round"], s.rounds);
        ASSERT_GE(score["idle_e_delays"].size(), 2u);
        const double after_round = score["idle_e_delays"][1];
        EXPECT_GE(after_round, 0.9);
        EXPECT_LE(after_round, 3.0);
    }

    // Space once per checkpoint, the right key once per badge (those the run saw whole).
    int checkpoints = 0, badges = 0;
    // Minigame time by which the shifted rail is surely found again (countdown, Auto E, 4 s).
    const double found_by = s.shift != 0 ? 10.0 : 0.0;
    for (const auto& c : score["checkpoints"]) {
        if (c["end"].get<double>() > stopped_at - 1.0 || c["start"].get<double>() < found_by) continue;
        ++checkpoints;
        EXPECT_EQ(c["spaces"], 1) << c.dump();
    }
    for (const auto& b : score["badges"]) {
        if (b["start"].get<double>() + 0.7 > stopped_at - 1.0 || b["start"].get<double>() < found_by) continue;
        ++badges;
        EXPECT_EQ(b["right"], 1) << b.dump();
        EXPECT_EQ(b["wrong"], 0) << b.dump();
    }
    EXPECT_GE(checkpoints, 1);
    EXPECT_GE(badges, 2);

    // Every fish that jumps off the bar is chased (the last one may be cut off by the stop).
    // The reaction times are recorded for the figures; the bound only catches steering that
    // does not answer at all on a shared, noisy machine.
    EXPECT_GE(score["jumps_answered"].get<int>(), score["jumps"].get<int>() - 1);
    if (score["latency_samples"].get<int>() > 0) {
        EXPECT_LT(score["latency_median"].get<double>(), 0.5);
    }
    std::ofstream(dir / "latency.txt") << "median " << score["latency_median"] << " p95 " << score["latency_p95"]
                                       << " samples " << score["latency_samples"] << "\n";
}

INSTANTIATE_TEST_SUITE_P(Sizes, FishingEndToEnd,
                         ::testing::Values(Scenario{1920, 1080, 0, 0, false, 2, 18.0, 11},
                                           Scenario{1280, 720, 200, 150, false, 2, 18.0, 12},
                                           Scenario{1280, 720, 200, 150, true, 1, 10.0, 13},
                                           Scenario{1920, 1080, 0, 0, false, 1, 20.0, 14, 0.08},
                                           // The same plays as the first and third with the debug
                                           // frames over the game: the frames must not change them.
                                           Scenario{1920, 1080, 0, 0, false, 2, 18.0, 11, 0.0, true},
                                           Scenario{1280, 720, 200, 150, true, 1, 10.0, 13, 0.0, true}),
                         [](const ::testing::TestParamInfo<Scenario>& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height) +
                                    (p.param.shift != 0 ? "_RailMoved" : p.param.quota ? "_QuotaStop" : "_AutoE") +
                                    (p.param.frames ? "_DebugFrames" : "");
                         });

}  // namespace
