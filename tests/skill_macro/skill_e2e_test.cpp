// A whole Auto Skill run against the skill-bar game in a real X window: the settings file in
// the data folder before the main window is built, Ctrl+F9 by XTest, the countdown ended on
// the game, skill keys by the bar, follow-ups, Left Ctrl taps, attack clicks under the
// pointer, a pause while another window has the focus, and Ctrl+F9 again; judged by the
// game's own score.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/clock.h"
#include "core/files.h"
#include "core/json_text.h"
#include "main_window/app.h"
#include "platform/platform.h"
#include "skill_game/game.h"
#include "skill_macro/counter_picker.h"
#include "skill_macro/counter_reference.h"
#include "skill_macro/run_text.h"
#include "skill_macro/skill_panel.h"
#include "skill_presets/saved_settings.h"
#include "test_window/test_window.h"
#include "tk/fake_dialogs.h"
#include "tk/testing.h"
#include "main_window/e2e_fixture.h"

namespace fs = std::filesystem;
using nlohmann::json;
using skill_core::Slot;

namespace {

using test_window::TestWindow;
using test_window::XInput;

struct Size {
    int width, height, x, y;
};

void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height; }

// Q priority with one Left Ctrl tap 0.3 s after it; R and F normal, F followed by 1 once.
skill_presets::SavedSettings plan() {
    skill_presets::SavedSettings s;
    auto slot = [&](Slot k, int order, bool prio) {
        skill_presets::SavedSlot e{k, order, prio, {}};
        e.extra.hold = 0.08;
        return e;
    };
    for (Slot k : skill_core::SLOTS) s.slots.push_back(slot(k, 0, false));
    auto& q = s.slots[skill_core::slot_index(Slot::Q)];
    q = slot(Slot::Q, 1, true);
    skill_ctrl::CtrlSetting after;
    after.mode = skill_ctrl::CtrlMode::After;
    after.delay = 0.3;
    q.extra.ctrl = after;
    s.slots[skill_core::slot_index(Slot::R)] = slot(Slot::R, 2, false);
    auto& f = s.slots[skill_core::slot_index(Slot::F)];
    f = slot(Slot::F, 3, false);
    f.extra.follow = skill_presets::FollowSetting{Slot::K1, 1};
    s.gap = 0.3;
    s.round_pause = 0.5;
    s.attack = {true, 0.25};
    s.zero_ready = true;
    return s;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

class SkillEndToEnd : public ProgramEndToEnd<::testing::TestWithParam<Size>> {
protected:
    SkillEndToEnd() : ProgramEndToEnd("skill-") {}
    void TearDown() override {
        ProgramEndToEnd::TearDown();
        if (other) XDestroyWindow(input.display(), other);
        if (input) keys(false);
    }

    // Ctrl+F9 down, or both up.
    void keys(bool down) {
        if (down) {
            input.key(XK_Control_L, true);
            input.key(XK_F9, true);
        } else {
            input.key(XK_F9, false);
            input.key(XK_Control_L, false);
        }
    }
    // No key and no mouse button down on the X server.
    bool all_up() {
        char map[32];
        Display* dpy = input.display();
        XQueryKeymap(dpy, map);
        for (char c : map)
            if (c) return false;
        Window root, child;
        int rx, ry, wx, wy;
        unsigned mask = 0;
        XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
        return (mask & (Button1Mask | Button2Mask | Button3Mask)) == 0;
    }
    void run_for(double seconds) { in->run_until([] { return false; }, seconds); }

    // The program, started on a settings file of `record` with the rows of a game of size `s`.
    skill_macro::SkillPanel& start_program(const Size& s, json record) {
        const skill_game::Layout l = skill_game::layout(s.width, s.height);
        auto area = [&](const cv::Rect& r) {
            return json::array({double(r.x) / s.width, double(r.y) / s.height, double(r.width) / s.width,
                                double(r.height) / s.height});
        };
        record["rois"] = {{"a", area(l.row_a)}, {"b", area(l.row_b)}};
        core::write_file_atomic(dir / "data" / "skill-macro.json", record.dump());
        return *ProgramEndToEnd::start_program().skill;
    }
    // The skill game at `s`, its score in the test's folder.
    bool spawn_game(TestWindow& game, const Size& s, std::vector<std::string> more = {}) {
        game.file = dir / "score.json";
        std::vector<std::string> args{PELQ_BINARY_DIR "/tests/skill_macro/pelq_skill_game",
                                      "--width", std::to_string(s.width), "--height", std::to_string(s.height),
                                      "--x", std::to_string(s.x), "--y", std::to_string(s.y), "--out", game.file.string()};
        args.insert(args.end(), more.begin(), more.end());
        return test_window::spawn(game, args);
    }
    // Until the run has begun, with the game kept in front (a window of ours may come up).
    bool runs_with_game_in_front(const skill_macro::SkillPanel& tab, const TestWindow& game) {
        return run_until(
            [&] {
                if (os->foreground_window() != game.window) input.focus(game.window);
                return tab.running;
            },
            10);
    }

    Window other = 0;
};

TEST_P(SkillEndToEnd, PlaysTheSkillBarAndLeavesNothingHeld) {
    const Size s = GetParam();
    skill_macro::SkillPanel& tab = start_program(s, json::parse(core::dump(skill_presets::to_json(plan()))));
    ASSERT_EQ(tab.rois.size(), 2u) << tab.status.get();
    ASSERT_EQ(tab.orders[Slot::Q].get(), "1");
    tab.preview.set(false);  // the trial box is ticked at every start
    in->update();

    TestWindow game;
    ASSERT_TRUE(spawn_game(game, s));
    // A window of another program, away from the game, to take the focus for a while.
    XSetWindowAttributes a{};
    a.override_redirect = True;
    Display* dpy = input.display();
    other = XCreateWindow(dpy, DefaultRootWindow(dpy), 1700, 0, 200, 200, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect, &a);
    XMapRaised(dpy, other);
    input.pointer_to(s.x + s.width / 2, s.y + s.height / 3);

    keys(true);
    ASSERT_TRUE(run_until([&] { return tab.start_at != 0; }, 5)) << tab.status.get();
    keys(false);
    ASSERT_TRUE(runs_with_game_in_front(tab, game)) << tab.status.get();
    // The keys the test pressed to start are not the run's.
    const double run_from = game.read().value("t", 0.0);

    // Play for a while: several rounds of the normal skills, Q each time it is back.
    run_for(9.0);
    ASSERT_TRUE(tab.running) << tab.status.get();
    json score = game.read();
    const double played_until = score.value("t", 0.0);

    // The pointer leaves the game: the clicks pause.
    input.pointer_to(1800, 500);
    ASSERT_TRUE(run_until([&] { return tab.status.get() == skill_macro::POINTER_OFF_GAME; }, 3)) << tab.status.get();
    run_for(0.3);
    const double off_from = game.read().value("t", 0.0);
    run_for(1.0);
    const double off_until = game.read().value("t", 0.0);
    input.pointer_to(s.x + s.width / 2, s.y + s.height / 3);

    // Another window takes the focus: the run pauses with every input up, then resumes.
    run_for(1.0);
    input.focus(other);
    ASSERT_TRUE(run_until([&] { return tab.paused_at.has_value(); }, 3)) << tab.status.get();
    run_for(0.2);
    EXPECT_TRUE(all_up());
    const double paused_from = game.read().value("t", 0.0);
    run_for(1.5);
    EXPECT_TRUE(all_up());
    EXPECT_TRUE(tab.running);
    const double paused_until = game.read().value("t", 0.0);
    input.focus(game.window);
    ASSERT_TRUE(run_until([&] { return !tab.paused_at.has_value(); }, 3)) << tab.status.get();
    const double resumed_at = game.read().value("t", 0.0);
    run_for(5.0);

    // Ctrl+F9 again ends the run; the keys the test presses for it are not the run's.
    const double stop_from = game.read().value("t", 0.0);  // written up to 0.2 s before now
    keys(true);
    ASSERT_TRUE(run_until([&] { return !tab.running; }, 5)) << tab.status.get();
    keys(false);
    EXPECT_EQ(tab.status.get(), skill_macro::STOPPED_STATUS);
    run_for(0.6);
    const std::size_t events_at_stop = game.read()["events"].size();
    run_for(1.0);
    game.end();
    score = game.read();
    ASSERT_FALSE(score.empty());
    std::ofstream(dir / "score.json.copy") << score.dump(1);

    // A key-up for every key-down, nothing held, nothing sent after the stop.
    EXPECT_EQ(score["downs"], score["ups"]);
    EXPECT_TRUE(score["held"].empty());
    EXPECT_EQ(score["events"].size(), events_at_stop);
    EXPECT_TRUE(all_up());

    std::map<std::string, int> uses, wrong;
    std::vector<double> latency, q_latency;
    std::vector<std::pair<double, std::string>> presses;
    for (const auto& p : score["presses"]) {
        const double t = p["t"];
        if (t >= stop_from) continue;
        const std::string k = p["k"], look = p["look"];
        presses.push_back({t, k});
        if (look == "ready" || look == "zero") ++uses[k];
        if (look == "cooldown" || look == "empty") ++wrong[k];
        // Tiles that were ready before the run began waited for the countdown.
        if (p.contains("latency") && t - p["latency"].get<double>() >= run_from) {
            latency.push_back(p["latency"]);
            if (k == "Q") q_latency.push_back(p["latency"]);
        }
        EXPECT_FALSE(t > paused_from && t < paused_until) << "pressed while paused: " << p.dump();
    }
    int wrong_total = 0;
    for (const auto& [k, n] : wrong) wrong_total += n;
    EXPECT_LE(wrong_total, 1) << score["presses"].dump();
    // Q (priority) over and over, R and F each round, and nothing outside the plan.
    EXPECT_GE(uses["Q"], 4);
    EXPECT_GE(uses["R"], 2);
    EXPECT_GE(uses["F"], 2);
    for (const auto& [t, k] : presses) EXPECT_TRUE(k == "Q" || k == "R" || k == "F" || k == "1") << k;
    // Each 1 follows an F of its own.
    int f_seen = 0, ones = 0;
    for (const auto& [t, k] : presses) {
        if (k == "F") ++f_seen;
        if (k == "1") {
            ++ones;
            EXPECT_LE(ones, f_seen) << "1 pressed at " << t << " before its F";
        }
    }
    EXPECT_GE(ones, 1);
    // Q answers soon after it is shown ready (generous: the machine is shared).
    ASSERT_GE(q_latency.size(), 3u);
    EXPECT_LT(percentile(q_latency, 0.5), 1.0);
    // Resumed play presses again.
    EXPECT_TRUE(std::any_of(presses.begin(), presses.end(), [&](const auto& p) { return p.first > resumed_at; }));

    // One Left Ctrl tap after each Q, after its 0.3 s cast time; clicks only while the pointer is
    // on the game. The times are those the game saw its events at: on a busy machine the Q may
    // arrive late and its tap on time, so the gap is judged with a margin (a tap that did not
    // wait would follow within a tick or two).
    std::vector<double> q_times, ctrl_downs;
    int clicks = 0, clicks_off = 0;
    for (const auto& [t, k] : presses)
        if (k == "Q") q_times.push_back(t);
    for (const auto& e : score["events"]) {
        const double t = e["t"];
        if (t < run_from || t >= stop_from || !e["d"].get<bool>()) continue;
        if (e["k"] == "ctrl") ctrl_downs.push_back(t);
        if (e["k"] == "lmb") {
            ++clicks;
            if (t > off_from && t < off_until) ++clicks_off;
        }
    }
    EXPECT_GE(ctrl_downs.size() + 1, q_times.size());
    EXPECT_LE(ctrl_downs.size(), q_times.size());
    for (double c : ctrl_downs) {
        const auto q = std::find_if(q_times.rbegin(), q_times.rend(), [&](double t) { return t < c; });
        ASSERT_NE(q, q_times.rend()) << "Left Ctrl at " << c << " before any Q";
        EXPECT_GE(c - *q, 0.2);
        EXPECT_LE(c - *q, 2.5);
    }
    EXPECT_GE(clicks, static_cast<int>(played_until / 0.25 / 4));
    EXPECT_EQ(clicks_off, 0);

    std::ostringstream figures;
    figures << "ready to key-down, " << s.width << "x" << s.height << ": all keys median " << percentile(latency, 0.5)
            << " s, p95 " << percentile(latency, 0.95) << " s (" << latency.size() << "); priority Q median "
            << percentile(q_latency, 0.5) << " s, p95 " << percentile(q_latency, 0.95) << " s (" << q_latency.size()
            << ")\n";
    std::ofstream(dir / "latency.txt") << figures.str();
    std::cout << figures.str();
}

// Slot 1 taps Left Ctrl when the game's counter is full: its area dragged in the Left Ctrl
// dialog's picker over the game and its picture remembered from the game's window, then a run
// in which every Ctrl press finds the counter full and each filling gets one.
TEST_P(SkillEndToEnd, ACounterSetUpInTheDialogDecidesTheCtrlTaps) {
    const Size s = GetParam();
    const skill_game::Layout l = skill_game::layout(s.width, s.height);
    skill_presets::SavedSettings only;
    for (Slot k : skill_core::SLOTS) {
        skill_presets::SavedSlot e{k, k == Slot::K1 ? 1 : 0, false, {}};
        e.extra.hold = 0.08;
        only.slots.push_back(e);
    }
    only.gap = 0.3;
    only.round_pause = 0.5;
    skill_macro::SkillPanel& tab = start_program(s, json::parse(core::dump(skill_presets::to_json(only))));
    ASSERT_EQ(tab.rois.size(), 2u) << tab.status.get();
    tab.preview.set(false);
    in->update();

    TestWindow game;
    ASSERT_TRUE(spawn_game(game, s, {"--counter", "1"}));
    const cv::Rect counter(s.x + l.counter.x, s.y + l.counter.y, l.counter.width, l.counter.height);
    // Our own windows must not cover the counter, or the grabs would read them.
    auto clear_of = [&](const tk::Widget& w) {
        const cv::Rect r(w.winfo_int("rootx"), w.winfo_int("rooty"), w.winfo_int("width"), w.winfo_int("height"));
        return (r & counter).empty();
    };
    in->call({"wm", "geometry", app->root.path(), "1000x600+0+0"});
    ASSERT_TRUE(run_until([&] { return app->root.winfo_int("width") == 1000; }, 10));
    ASSERT_TRUE(clear_of(app->root));

    // The dialog: the counting mode, then step 1 with the game in front.
    in->call({app->pages[2]->inner().path() + ".tables.group_b.s1_ctrl", "invoke"});
    ASSERT_TRUE(run_until([&] { return tab.dialog && tab.dialog.winfo("viewable").to_bool(); }, 10));
    ASSERT_TRUE(clear_of(tab.dialog));
    const std::string dlg = tab.dialog.path();
    in->call({dlg + ".mode_count", "invoke"});
    in->call({dlg + ".count.pick.button", "invoke"});
    input.focus(game.window);
    ASSERT_TRUE(run_until([&] { return !tab.counter_pickers.empty() && tab.counter_pickers.back()->open(); }, 10))
        << tab.dialog_msg.get();
    const tk::Widget picker = tab.counter_pickers.back()->window();
    ASSERT_TRUE(run_until([&] { return picker.winfo("viewable").to_bool() && picker.winfo_int("rootx") == s.x; }, 10));
    input.pointer_to(counter.x - 4, counter.y - 4);
    input.button(true);
    input.pointer_to(counter.x + counter.width / 2, counter.y + counter.height / 2);
    input.pointer_to(counter.x + counter.width + 4, counter.y + counter.height + 4);
    input.button(false);
    ASSERT_TRUE(run_until([&] { return !picker.exists(); }, 10)) << tab.counter_pickers.back()->hint();
    EXPECT_EQ(tab.dialog_msg.get(), skill_macro::COUNTER_PICKED);

    // Step 2 once the counter is full (nothing has spent it yet), step 3 to see it match.
    ASSERT_TRUE(run_until([&] { return game.read().value("t", 0.0) > 3.5; }, 10));
    in->call({dlg + ".count.remember.button", "invoke"});
    input.focus(game.window);
    ASSERT_TRUE(run_until([&] { return tab.dialog_msg.get() != skill_macro::REMEMBER_COUNTER_WAIT; }, 10));
    ASSERT_EQ(tab.dialog_msg.get(), skill_macro::COUNTER_REMEMBERED);
    in->call({dlg + ".count.test.button", "invoke"});
    ASSERT_TRUE(run_until([&] { return tab.dialog_msg.get() != skill_macro::TEST_ONCE_WAIT; }, 10));
    EXPECT_EQ(tab.dialog_msg.get(), "ตรงกับภาพที่จำไว้ (100%) → บอทจะกด Ctrl");
    in->call({dlg + ".ok", "invoke"});
    EXPECT_EQ(tab.ctrl_label[Slot::K1].get(), "ตามตัวนับ · 1 ครั้ง");

    // The run.
    tab.start();
    ASSERT_NE(tab.start_at, 0) << tab.status.get();
    ASSERT_TRUE(runs_with_game_in_front(tab, game)) << tab.status.get();
    const double run_from = game.read().value("t", 0.0);
    run_for(10.0);
    ASSERT_TRUE(tab.running) << tab.status.get();
    tab.stop();
    run_for(0.5);
    game.end();
    const json score = game.read();
    ASSERT_FALSE(score.empty());
    std::ofstream(dir / "score.json.copy") << score.dump(1);
    EXPECT_EQ(score["downs"], score["ups"]);
    EXPECT_TRUE(score["held"].empty());

    // Filling takes 3 s, so 10 s hold at least two fillings; no press on a counter not full.
    int taps = 0;
    for (const auto& c : score["ctrl"]) {
        if (c["t"].get<double>() < run_from) continue;
        ++taps;
        EXPECT_EQ(c["counter"], skill_game::COUNTER_FULL) << c.dump();
    }
    EXPECT_GE(taps, 2);
    EXPECT_LE(taps, 4);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SkillEndToEnd,
                         ::testing::Values(Size{1280, 720, 200, 150}, Size{1600, 900, 60, 60}),
                         [](const ::testing::TestParamInfo<Size>& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

}  // namespace
