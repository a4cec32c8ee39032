// The fishing run grabs its rail strip and the band above it every 10 ms: a 1144 x 208 box.
// Needs an X display ($DISPLAY).
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>

#include "platform/platform.h"

namespace {

std::unique_ptr<platform::Platform> open_platform(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display (DISPLAY unset)");
        return nullptr;
    }
    return platform::make_platform();
}

void BM_GrabRailBox(benchmark::State& state) {
    auto p = open_platform(state);
    if (!p) return;
    const platform::Box box{388, 392, 388 + 1144, 392 + 208};
    for (auto _ : state) {
        cv::Mat m = p->grab(box);
        benchmark::DoNotOptimize(m.data);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GrabRailBox)->Unit(benchmark::kMillisecond);

// The same grab while the food/water worker grabs beside it.
void BM_GrabRailBoxWithWorker(benchmark::State& state) {
    auto p = open_platform(state);
    if (!p) return;
    const platform::Box box{388, 392, 388 + 1144, 392 + 208};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop.load()) benchmark::DoNotOptimize(p->grab({100, 100, 300, 160}).data);
    });
    for (auto _ : state) {
        cv::Mat m = p->grab(box);
        benchmark::DoNotOptimize(m.data);
    }
    stop = true;
    worker.join();
}
BENCHMARK(BM_GrabRailBoxWithWorker)->Unit(benchmark::kMillisecond);

// A box that runs off the screen's edge: clipping and black padding.
void BM_GrabBoxPartlyOffScreen(benchmark::State& state) {
    auto p = open_platform(state);
    if (!p) return;
    const platform::Box box{1920 - 572, 1080 - 104, 1920 + 572, 1080 + 104};
    for (auto _ : state) benchmark::DoNotOptimize(p->grab(box).data);
}
BENCHMARK(BM_GrabBoxPartlyOffScreen)->Unit(benchmark::kMillisecond);

}  // namespace
