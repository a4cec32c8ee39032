// The noisy strip (1144 x 52, every channel moved by up to 6 either way, with rail, bar, fish
// and marker) read three ways, side by side: the plain OpenCV path, the public functions and
// the run's kept reader; and one whole frame (strip and band) as the run reads it. Each runs
// on two rails: one well inside the rail class, and a speckled one whose colour sits just
// below the fish class's least value, so the noise turns about one rail pixel in seven into
// fish, as single pixels and small clumps.
#include "fishing/frame_reader.h"
#include "fishing/rail.h"
#include "key_prompts/badges.h"

#include "frame_fixture.h"
#include "plain_vision.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

namespace {

// The rail value 175 sits below the fish class's least 180: blue noise of +5 or +6 crosses it.
bench_fixture::Frame noisy(const benchmark::State& state) {
    auto f = state.range(0) != 0 ? bench_fixture::frame(false, {40, 120, 175}) : bench_fixture::frame();
    cv::RNG rng(6);
    cv::Mat noise(f.grab.size(), CV_16SC3), wide;
    rng.fill(noise, cv::RNG::UNIFORM, -6, 7);
    f.grab.convertTo(wide, CV_16SC3);
    wide += noise;
    wide.convertTo(f.grab, CV_8UC3);
    return f;
}

void BM_plain_detect_and_track(benchmark::State& state) {
    cv::setNumThreads(0);
    const auto f = noisy(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(plain_vision::detect(f.strip));
        benchmark::DoNotOptimize(plain_vision::track_visible(f.strip));
    }
}
BENCHMARK(BM_plain_detect_and_track)->ArgName("speckled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_detect(benchmark::State& state) {
    cv::setNumThreads(0);
    const auto f = noisy(state);
    for (auto _ : state) benchmark::DoNotOptimize(fishing::detect(f.strip));
}
BENCHMARK(BM_detect)->ArgName("speckled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_track_visible(benchmark::State& state) {
    cv::setNumThreads(0);
    const auto f = noisy(state);
    for (auto _ : state) benchmark::DoNotOptimize(fishing::track_visible(f.strip));
}
BENCHMARK(BM_track_visible)->ArgName("speckled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_detect_and_track(benchmark::State& state) {
    cv::setNumThreads(0);
    const auto f = noisy(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fishing::detect(f.strip));
        benchmark::DoNotOptimize(fishing::track_visible(f.strip));
    }
}
BENCHMARK(BM_detect_and_track)->ArgName("speckled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_reader_strip(benchmark::State& state) {
    cv::setNumThreads(0);
    const auto f = noisy(state);
    fishing::FrameReader reader;
    for (auto _ : state) benchmark::DoNotOptimize(reader.read_strip(f.strip));
}
BENCHMARK(BM_reader_strip)->ArgName("speckled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_plain_detect_prompt(benchmark::State& state) {
    cv::setNumThreads(0);
    const auto f = noisy(state);
    key_prompts::Diagnostic diag;
    for (auto _ : state) benchmark::DoNotOptimize(key_prompts::detect_prompt(f.band, 1144, &diag));
}
BENCHMARK(BM_plain_detect_prompt)->ArgName("speckled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The run's frame: strip, then the band and the prompt reader while the rail shows.
void BM_whole_frame(benchmark::State& state) {
    cv::setNumThreads(0);
    const auto f = noisy(state);
    fishing::FrameReader reader;
    if (!reader.read_strip(f.strip) || !reader.detection().bar || !reader.detection().target ||
        !reader.detection().checkpoint) {
        state.SkipWithError("the noisy fixture does not show what it should");
        return;
    }
    for (auto _ : state) {
        std::optional<std::string> label;
        key_prompts::Diagnostic diag;
        if (reader.read_strip(f.strip) && reader.read_band(f.band))
            label = key_prompts::detect_prompt_in(f.band, reader.gold(), 1144, &diag);
        benchmark::DoNotOptimize(label);
    }
}
BENCHMARK(BM_whole_frame)->ArgName("speckled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same frame the way the loop read it before: each function converting for itself.
void BM_whole_frame_separate_calls(benchmark::State& state) {
    cv::setNumThreads(0);
    const auto f = noisy(state);
    for (auto _ : state) {
        const auto d = fishing::detect(f.strip);
        std::optional<std::string> label;
        key_prompts::Diagnostic diag;
        if (fishing::track_visible(f.strip)) label = key_prompts::detect_prompt(f.band, 1144, &diag);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(label);
    }
}
BENCHMARK(BM_whole_frame_separate_calls)->ArgName("speckled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
