// One round of the fishing run while fishing: hotkey polls, the capture area, one grab of
// strip and band, vision, the prompt reader, the tracker, the steering and checkpoint
// decisions, the status line and (every 0.12 s) the preview, shown in a Tk photo as the main
// window shows it. The grab comes from the in-memory platform here; BM_x11_grab gives the
// real grab's cost on the X server for the same box.
#include <cstdlib>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>

#include "core/clock.h"
#include "fishing/fishing_run.h"
#include "fishing/rail.h"
#include "frame_fixture.h"
#include "platform/fake/fake_platform.h"
#include "tk/fake_dialogs.h"
#include "tk/photo.h"
#include "tk/testing.h"
#include "tk/variable.h"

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
    const auto dir = std::filesystem::temp_directory_path() / ("pelq-tick-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        const tk::Widget top(*in, in->unique_name(".tickbench"));
        in->call({"toplevel", top.path()});
        const tk::Widget label = top.make("label", "preview");
        tk::StringVar status(*in, "");
        fishing::FishingChoices choices;
        choices.preview_only = false;
        const fishing::Box strip = fishing::default_roi(0, 0, 1920, 1080);
        // The tab as the run sees it: the status line and the preview in real widgets.
        struct View final : fishing::RunView {
            fishing::FishingChoices now;
            tk::StringVar* status = nullptr;
            const tk::Widget* label = nullptr;
            std::optional<tk::Photo> photo;
            fishing::FishingChoices choices() const override { return now; }
            bool preview_shown() const override { return true; }
            void show_status(const std::string& text) override { status->set(text); }
            void show_report(const std::string&) override {}
            void show_preview(const cv::Mat& picture) override { tk::show_picture(*label, photo, picture); }
            void show_area(const platform::Rect&) override {}
        } view;
        view.now = choices;
        view.status = &status;
        view.label = &label;
        tk::FakeDialogs dialogs;
        fishing::FishingRun run(fishing::FishingHost{.root = top,
                                                     .user = os,
                                                     .dialogs = dialogs,
                                                     .clock = clock,
                                                     .dpi_ok = true,
                                                     .screen_size = {1920, 1080},
                                                     .recorder = nullptr,
                                                     .updating = [] { return false; },
                                                     .skill_blocks_fishing = [] { return false; },
                                                     .food_blocks_fishing = [] { return false; },
                                                     .skill_holds_ctrl = [] { return false; }},
                                view, dir, {strip.x, strip.y, strip.width, strip.height});
        // F9, and the countdown ending on the game.
        os.set_key(platform::VirtualKey::F9, true);
        run.tick();
        os.set_key(platform::VirtualKey::F9, false);
        clock.advance(3.0);
        run.tick();
        for (auto _ : state) {
            clock.advance(0.01);
            run.tick();
        }
        if (!run.state().running) state.SkipWithError(status.get().c_str());
        run.close();
        top.destroy();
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
