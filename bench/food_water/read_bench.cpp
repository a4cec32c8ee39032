// The cost of reading one number box with the real engine, and of loading it.
#include <benchmark/benchmark.h>

#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>

#include "food_water/onnx_recogniser.h"

namespace {

// A 60 x 24 box as the screen grab gives it: "54%" in white bold type on a dark background.
cv::Mat number_box() {
    cv::Mat box(24, 60, CV_8UC3, cv::Scalar(20, 25, 30));
    auto font = cv::freetype::createFreeType2();
    font->loadFontData("/usr/share/fonts/truetype/tlwg/Loma-Bold.ttf", 0);
    font->putText(box, "54%", cv::Point(4, 20), 20, cv::Scalar(255, 255, 255), -1, cv::LINE_AA, true);
    return box;
}

// First use: configuration, key list and model loaded, session built.
void BM_OpenPercentReader(benchmark::State& state) {
    for (auto _ : state) {
        food_water::PercentReader reader = food_water::open_percent_reader();
        benchmark::DoNotOptimize(reader);
    }
}
BENCHMARK(BM_OpenPercentReader)->Unit(benchmark::kMillisecond)->Iterations(5);

// One read: two recognition passes, at x3 and x4.
void BM_ReadNumberBox(benchmark::State& state) {
    food_water::PercentReader reader = food_water::open_percent_reader();
    const cv::Mat box = number_box();
    if (reader.read(box).value != 54) {
        state.SkipWithError("the benchmark box does not read 54");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(reader.read(box));
}
BENCHMARK(BM_ReadNumberBox)->Unit(benchmark::kMillisecond);

}  // namespace
