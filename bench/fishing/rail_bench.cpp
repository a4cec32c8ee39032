/*
 * Times the two readings of the rail strip, detection and the visibility check, separately on the
 * same drawn picture, with OpenCV on one thread and on its default pool.
 */
#include "fishing/rail.h"

#include "frame_fixture.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

namespace {

// Argument 0 runs OpenCV on one core; -1 restores its default thread pool.
void threads(const benchmark::State& state) { cv::setNumThreads(static_cast<int>(state.range(0))); }

void BM_detect(benchmark::State& state) {
    threads(state);
    const auto f = bench_fixture::frame();
    for (auto _ : state) benchmark::DoNotOptimize(fishing::detect(f.strip));
}
BENCHMARK(BM_detect)->ArgName("threads")->Arg(0)->Arg(-1)->Unit(benchmark::kMicrosecond);

void BM_track_visible(benchmark::State& state) {
    // Process-wide setting: without this call the 0 run could inherit the -1 left by BM_detect.
    threads(state);
    const auto f = bench_fixture::frame();
    for (auto _ : state) benchmark::DoNotOptimize(fishing::track_visible(f.strip));
}
BENCHMARK(BM_track_visible)->ArgName("threads")->Arg(0)->Arg(-1)->Unit(benchmark::kMicrosecond);

}  // namespace
