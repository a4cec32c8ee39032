/*
 * Times the prompt reader alone, then a whole vision pass over rail strip and prompt band, on
 * drawn pictures. Both benchmarks take the OpenCV thread setting and a flag that swaps the filled
 * gold badge for a timer ring.
 */
#include "fishing/rail.h"
#include "key_prompts/badges.h"

#include "frame_fixture.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

namespace {

// The thread count is process-wide, so each benchmark sets it before its loop; 0 stays on the
// calling thread, a negative value restores the default.
void threads(const benchmark::State& state) { cv::setNumThreads(static_cast<int>(state.range(0))); }

void BM_detect_prompt(benchmark::State& state) {
    threads(state);
    const auto f = bench_fixture::frame(state.range(1) != 0);
    key_prompts::Diagnostic diag;
    for (auto _ : state) benchmark::DoNotOptimize(key_prompts::detect_prompt(f.band, 1144, &diag));
    state.SetLabel(diag.best_label.value_or("none"));
}
BENCHMARK(BM_detect_prompt)
    ->ArgNames({"threads", "ring"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({-1, 0})
    ->Unit(benchmark::kMicrosecond);

// Everything the fishing run asks of the vision for one frame.
void BM_frame(benchmark::State& state) {
    threads(state);
    const auto f = bench_fixture::frame(state.range(1) != 0);
    const auto seen = fishing::detect(f.strip);
    // Checked once, untimed: if the rail did not show, the loop would skip the prompt reader and
    // report too low a cost.
    if (!seen.bar || !seen.target || !seen.checkpoint || !fishing::track_visible(f.strip) ||
        key_prompts::detect_prompt(f.band, 1144) != "E") {
        state.SkipWithError("the fixture does not show what it should");
        return;
    }
    for (auto _ : state) {
        const auto d = fishing::detect(f.strip);
        const bool visible = fishing::track_visible(f.strip);
        key_prompts::Diagnostic diag;
        auto label = visible ? key_prompts::detect_prompt(f.band, 1144, &diag) : std::nullopt;
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(label);
    }
}
BENCHMARK(BM_frame)
    ->ArgNames({"threads", "ring"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({-1, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
