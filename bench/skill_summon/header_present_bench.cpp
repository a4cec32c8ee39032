// The run loop reads every summon slot's panel crop at each 0.1 s sample.
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "skill_summon/summon_header.h"

namespace {

// Draws a dark crop with one bright, labelled pill whose place scales with the size: 200 x 60
// gives a pill at 40, 20 of 80 x 7, since 60 / 8 is 7 and just above the floor of 6.
cv::Mat panel(int w, int h) {
    cv::Mat img(h, w, CV_8UC3, cv::Scalar(40, 35, 50));
    const cv::Rect pill(w / 5, h / 3, w * 2 / 5, std::max(6, h / 8));
    img(pill).setTo(cv::Scalar(255, 200, 0));
    cv::putText(img, "CTRL", cv::Point(pill.x + 4, pill.y + pill.height - 2),
                cv::FONT_HERSHEY_PLAIN, pill.height / 12.0, cv::Scalar(40, 30, 10), 1);
    return img;
}

void BM_HeaderPresent(benchmark::State& state) {
    const cv::Mat img = panel(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Taken once, before the loop, so that only header_present() is timed.
    const auto ref = skill_summon::header_ref(img);
    for (auto _ : state) benchmark::DoNotOptimize(skill_summon::header_present(img, ref));
}
BENCHMARK(BM_HeaderPresent)->Args({200, 60})->Args({480, 160});

void BM_HeaderAbsent(benchmark::State& state) {
    const cv::Mat img(60, 200, CV_8UC3, cv::Scalar(40, 35, 50));
    // Written by hand because this plain image has no pill to measure one from.
    const std::optional<skill_summon::HeaderRef> ref = skill_summon::HeaderRef{0.4, 0.13};
    for (auto _ : state) benchmark::DoNotOptimize(skill_summon::header_present(img, ref));
}
BENCHMARK(BM_HeaderAbsent);

}  // namespace
