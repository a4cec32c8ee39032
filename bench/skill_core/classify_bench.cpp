// One skill-bar sample as the run loop takes it every 0.1 s: the six-tile row and the
// five-tile row at a typical 1080p size, with a mix of ready, cooling and empty tiles.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "skill_core/classify.h"

namespace {

using namespace skill_core;

cv::Mat row_picture(int tiles, int side) {
    const int width = tiles * side + (tiles - 1) * side / 10;
    cv::Mat row(side, width, CV_8UC3, cv::Scalar(0, 0, 0));
    const auto boxes = tile_boxes(width, side, tiles);
    for (int i = 0; i < tiles; ++i) {
        cv::Mat tile = row(cv::Rect(boxes[i].left, boxes[i].top, boxes[i].width, boxes[i].height));
        switch (i % 3) {
        case 0:  // ready: a bright icon
            tile.setTo(cv::Scalar(230, 150, 40));
            cv::circle(tile, {side / 2, side / 2}, side / 3, cv::Scalar(255, 240, 120), -1);
            break;
        case 1:  // cooling: a dark icon with a number
            tile.setTo(cv::Scalar(40, 35, 60));
            cv::putText(tile, "12.5", {side / 6, side * 2 / 3}, cv::FONT_HERSHEY_SIMPLEX, side / 110.0,
                        cv::Scalar(205, 205, 200), 2, cv::LINE_AA);
            break;
        default:  // empty
            break;
        }
    }
    return row;
}

void BM_ClassifyGroup(benchmark::State& state, Group group) {
    const int tiles = static_cast<int>(group_slots(group).size());
    const cv::Mat row = row_picture(tiles, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(classify_group(row, group_slots(group)));
    }
}

BENCHMARK_CAPTURE(BM_ClassifyGroup, six_tiles, Group::A)->Arg(40)->Arg(55)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ClassifyGroup, five_tiles, Group::B)->Arg(40)->Arg(55)->Unit(benchmark::kMicrosecond);

}  // namespace
