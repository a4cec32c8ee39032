// One round of the fishing loop as App::tick runs it while fishing: hotkey polls, the
// capture area, one grab of strip and band, vision, the prompt reader, the tracker, the
// steering and checkpoint decisions, the status line and (every 0.12 s) the preview. The
// grab comes from the in-memory platform here; BM_x11_grab gives the real grab's cost on
// the X server for the same box.
#include <cstdlib>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>

#include "bot/app.h"
#include "core/clock.h"
#include "frame_fixture.h"
#include "platform/fake/fake_platform.h"
#include "tk/fake_dialogs.h"
#include "tk/testing.h"

namespace {

constexpr platform::WindowId GAME = 7;

void BM_fishing_tick(benchmark::State& state) {
    cv::setNumThreads(static_cast<int>(state.range(0)));  // 0: vision on this thread alone
    tk::Interp* in = tk::testing::shared_interp();
    if (!in) {
        state.SkipWithError("no X display for the main window");
        return;
    }
    platform::fake::FakePlatform os;
    os.set_own_pid(100);
    os.add_window(GAME, 4242, {0, 0, 1920, 1080});
    os.set_foreground(GAME);
    // The fixture's grab (band and strip) at the standard strip of a 1920 x 1080 client.
    cv::Mat desktop(1080, 1920, CV_8UC3, cv::Scalar(60, 70, 80));
    bench_fixture::frame().grab.copyTo(desktop(cv::Rect(388, 600 - 156, 1144, 208)));
    os.set_desktop(desktop);

    core::FakeClock clock;
    tk::FakeDialogs dialogs;
    const auto dir = std::filesystem::temp_directory_path() / ("pelq-tick-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        bot::App::Options options;
        options.root_path = in->unique_name(".tickbench");
        bot::App app(os, *in, dialogs, clock, dir, options);
        app.tick_timer.cancel();
        app.preview_only.set(false);
        app.running = true;
        app.game = GAME;
        for (auto _ : state) {
            clock.advance(0.01);
            app.tick();
            app.tick_timer.cancel();
        }
        if (!app.running) state.SkipWithError(app.status.get().c_str());
        app.root.destroy();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_fishing_tick)->ArgName("threads")->Arg(0)->Arg(-1)->Unit(benchmark::kMicrosecond);

void BM_x11_grab(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display");
        return;
    }
    auto os = platform::make_platform();
    for (auto _ : state) benchmark::DoNotOptimize(os->grab({388, 444, 1532, 652}));
}
BENCHMARK(BM_x11_grab)->Unit(benchmark::kMicrosecond);

}  // namespace
