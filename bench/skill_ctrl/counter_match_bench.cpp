// The run loop matches every count slot's counter crop at each 0.1 s sample.
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "skill_ctrl/counter_picture.h"

namespace {

cv::Mat counter(int w, int h, const char* text) {
    cv::Mat img(h, w, CV_8UC3, cv::Scalar(25, 30, 40));
    const double scale = h / 40.0;
    cv::putText(img, text, cv::Point(w / 10, h * 7 / 10), cv::FONT_HERSHEY_SIMPLEX, 0.8 * scale,
                cv::Scalar(235, 235, 220), std::max(1, static_cast<int>(2 * scale)), cv::LINE_8);
    return img;
}

void BM_CounterMatch(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const auto ref = skill_ctrl::text_shape(counter(w, h, "6/6"));
    const cv::Mat live = counter(w, h, "5/6");
    for (auto _ : state) benchmark::DoNotOptimize(skill_ctrl::counter_match(live, ref));
}
// A typical counter area, and the largest one the dialog accepts.
BENCHMARK(BM_CounterMatch)->Args({90, 40})->Args({400, 150});

void BM_CounterMatchEleven(benchmark::State& state) {
    const auto ref = skill_ctrl::text_shape(counter(90, 40, "6/6"));
    const cv::Mat live = counter(90, 40, "6/6");
    for (auto _ : state) {
        for (int slot = 0; slot < 11; ++slot) benchmark::DoNotOptimize(skill_ctrl::counter_match(live, ref));
    }
}
BENCHMARK(BM_CounterMatchEleven);

}  // namespace
