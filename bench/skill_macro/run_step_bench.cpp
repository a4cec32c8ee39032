// One step of a running Auto Skill run as the tick makes it: the game checks, one grab of both
// skill-bar rows, all eleven tiles classified, the scheduler's observation and choice, the
// status line. Tiles of 55 and 82 pixels (a 1280 x 720 and a 1920 x 1080 game). The grab comes
// from the in-memory platform, or from the X server, where the rows are drawn in a window of
// their own at the same place.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>

#include "core/clock.h"
#include "main_window/app.h"
#include "platform/fake/fake_platform.h"
#include "skill_game/game.h"
#include "skill_macro/skill_panel.h"
#include "tk/fake_dialogs.h"
#include "tk/photo.h"
#include "tk/testing.h"

namespace {

using skill_core::Group;
using skill_core::Slot;

constexpr platform::WindowId GAME = 7;

void run_step(benchmark::State& state, bool x11) {
    cv::setNumThreads(0);
    tk::Interp* in = tk::testing::shared_interp();
    if (!in) {
        state.SkipWithError("no X display for the main window");
        return;
    }
    const int height = static_cast<int>(state.range(0));
    const int width = height * 16 / 9;
    const skill_game::Layout l = skill_game::layout(width, height);
    state.counters["tile"] = l.side;

    // Every tile in one of its looks: some ready, some cooling down, one stuck at "0.0".
    skill_game::Game game;
    cv::Mat frame(height, width, CV_8UC3, cv::Scalar(20, 20, 28));
    skill_game::draw_rows(game, l, 0.8, frame);
    const cv::Rect band(l.row_a.x, l.row_a.y, l.row_b.x + l.row_b.width - l.row_a.x, l.side);

    platform::fake::FakePlatform os;
    os.set_own_pid(100);
    os.add_window(GAME, 4242, {0, 0, width, height});
    os.set_foreground(GAME);
    os.set_desktop(frame);
    std::unique_ptr<platform::Platform> real;
    std::optional<tk::Photo> photo;
    tk::Widget shown;
    if (x11) {
        if (std::getenv("DISPLAY") == nullptr) {
            state.SkipWithError("no X display");
            return;
        }
        real = platform::make_platform();
        photo.emplace(*in, frame(band).clone());
        shown = tk::Widget(*in, in->unique_name(".rows"));
        in->call({"toplevel", shown.path(), "-borderwidth", 0, "-highlightthickness", 0});
        in->call({"wm", "overrideredirect", shown.path(), 1});
        in->call({"wm", "geometry", shown.path(),
                  std::to_string(band.width) + "x" + std::to_string(band.height) + "+" + std::to_string(band.x) + "+" +
                      std::to_string(band.y)});
        in->call({"label", shown.path() + ".l", "-image", photo->name(), "-borderwidth", 0, "-padx", 0, "-pady", 0});
        in->call({"pack", shown.path() + ".l"});
        in->call({"raise", shown.path()});
        in->update();
        os.set_grabber([&](const platform::Box& b) { return real->grab(b); });
    }

    core::FakeClock clock;
    tk::FakeDialogs dialogs;
    const auto dir = std::filesystem::temp_directory_path() / ("pelq-skill-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        main_window::App::Options options;
        options.root_path = in->unique_name(".skillbench");
        main_window::App app(os, *in, dialogs, clock, dir, options);
        app.fishing->run().close();
        skill_macro::SkillPanel& tab = *app.skill;
        tab.tick_timer.cancel();
        auto roi = [&](const cv::Rect& r) {
            return core::Area{double(r.x) / width, double(r.y) / height, double(r.width) / width,
                                   double(r.height) / height};
        };
        tab.rois[Group::A] = roi(l.row_a);
        tab.rois[Group::B] = roi(l.row_b);
        int order = 1;
        for (Slot s : skill_core::SLOTS) tab.orders[s].set(std::to_string(order++));
        tab.preview.set(false);
        if (shown) {
            // Above the main window, which may cover the rows' place.
            in->call({"raise", shown.path()});
            in->update();
        }
        tab.start();
        clock.advance(3.0);
        tab.tick();
        for (auto _ : state) {
            clock.advance(skill_macro::SAMPLE_EVERY);  // every step reads the bar
            tab.tick();
            tab.tick_timer.cancel();
            os.clear_events();
        }
        if (!tab.running) state.SkipWithError(tab.status.get().c_str());
        // What the last reading saw, to show the grab read the drawn rows (3 ready, 1 cooling).
        int ready = 0, cooling = 0;
        for (Slot s : skill_core::SLOTS) {
            ready += tab.sched->raw[skill_core::slot_index(s)] == skill_core::TileState::Ready;
            cooling += tab.sched->raw[skill_core::slot_index(s)] == skill_core::TileState::Cooldown;
        }
        state.counters["ready"] = ready;
        state.counters["cooling"] = cooling;
        tab.close();
        app.root.destroy();
    }
    if (shown) shown.destroy();
    std::filesystem::remove_all(dir);
}

void BM_skill_step(benchmark::State& state) { run_step(state, false); }
void BM_skill_step_x11(benchmark::State& state) { run_step(state, true); }

BENCHMARK(BM_skill_step)->ArgName("height")->Arg(720)->Arg(1080)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_skill_step_x11)->ArgName("height")->Arg(720)->Arg(1080)->Unit(benchmark::kMicrosecond);

}  // namespace
