// One read job of the food/water tab (two boxes, two passes each) with the real engine, beside
// the recogniser alone on the very pictures the job hands it: the difference is what the
// reader and the worker add over the model.
#include <benchmark/benchmark.h>

#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>

#include "food_water/onnx_recogniser.h"
#include "food_water/read_worker.h"

namespace {

// A 60 x 24 box as the screen grab gives it: white bold digits on a dark plate. Both boxes
// show "54%", a text this model reads with full confidence at this size.
cv::Mat number_box(const std::string& text) {
    cv::Mat box(24, 60, CV_8UC3, cv::Scalar(20, 25, 30));
    auto font = cv::freetype::createFreeType2();
    font->loadFontData("/usr/share/fonts/truetype/tlwg/Loma-Bold.ttf", 0);
    font->putText(box, text, cv::Point(4, 20), 20, cv::Scalar(255, 255, 255), -1, cv::LINE_AA, true);
    return box;
}

const platform::Box FOOD{100, 40, 160, 64};
const platform::Box WATER{100, 80, 160, 104};

food_water::ReadJob job() {
    food_water::ReadJob j;
    j.hwnd = 7;
    j.boxes = {{food_water::Kind::food, FOOD}, {food_water::Kind::water, WATER}};
    j.game_rect = {0, 0, 1280, 720};
    return j;
}

void BM_ReadJob(benchmark::State& state) {
    const cv::Mat food = number_box("54%"), water = number_box("54%");
    food_water::WorkerAccess a;
    a.foreground = [] { return platform::WindowId{7}; };
    a.grab = [&](const platform::Box& b) { return (b == FOOD ? food : water).clone(); };
    a.rail_probe = [](const platform::Rect&) { return false; };
    a.open_reader = [] { return food_water::open_percent_reader(); };
    a.now = [] { return 0.0; };
    food_water::ReadWorker worker(a);
    worker.stop();  // jobs run on this thread
    const food_water::ReadResult first = worker.run(job());  // loads the model
    if (first.error || first.reads.size() != 2 || first.reads[0].value != 54 || first.reads[1].value != 54) {
        std::string seen;
        for (const auto& r : first.reads) seen += r.text + "; ";
        state.SkipWithError(("the benchmark boxes do not read 54: " + first.error.value_or("") + seen).c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(worker.run(job()));
}
BENCHMARK(BM_ReadJob)->Unit(benchmark::kMillisecond);

// The four recogniser calls of one job: each box enlarged x3 and x4 (bicubic) and in BGR, as
// the reader hands them over.
void BM_RecogniserAloneOnTheJobsPictures(benchmark::State& state) {
    food_water::OnnxRecogniser engine(food_water::load_recogniser_config(food_water::find_recogniser_config()));
    std::vector<cv::Mat> inputs;
    for (const cv::Mat& box : {number_box("54%"), number_box("54%")})
        for (int scale : {3, 4}) {
            cv::Mat big, bgr;
            cv::resize(box, big, cv::Size(box.cols * scale, box.rows * scale), 0, 0, cv::INTER_CUBIC);
            cv::cvtColor(big, bgr, cv::COLOR_RGB2BGR);
            inputs.push_back(bgr);
        }
    for (const cv::Mat& in : inputs) engine.recognise(in);  // warm
    for (auto _ : state)
        for (const cv::Mat& in : inputs) benchmark::DoNotOptimize(engine.recognise(in));
}
BENCHMARK(BM_RecogniserAloneOnTheJobsPictures)->Unit(benchmark::kMillisecond);

}  // namespace
