#pragma once
// Skill-bar rows drawn in the test: tiles that the classifier reads as empty, ready, cooling
// down, stuck at "0.0" or unclear, laid out the way the classifier cuts a row.
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "skill_core/vocabulary.h"

namespace skill_bar {

enum class Tile { Empty, Ready, Cooldown, Zero, Unclear };

inline const cv::Scalar GREY(200, 200, 200);
inline const cv::Scalar ICON(30, 30, 50);

// One 55 x 55 tile.
inline cv::Mat tile(Tile kind) {
    constexpr int side = 55;
    switch (kind) {
        case Tile::Empty:
            return cv::Mat(side, side, CV_8UC3, cv::Scalar(0, 0, 0));
        case Tile::Ready:
            return cv::Mat(side, side, CV_8UC3, cv::Scalar(255, 140, 0));
        case Tile::Cooldown: {
            cv::Mat t(side, side, CV_8UC3, ICON);
            cv::putText(t, "12", cv::Point(side / 5, side * 2 / 3), cv::FONT_HERSHEY_SIMPLEX, side / 80.0, GREY, 2,
                        cv::LINE_8);
            return t;
        }
        case Tile::Zero: {
            // Two 12 x 8 rings and a dot on their bottom row: "0.0".
            cv::Mat t(side, side, CV_8UC3, ICON);
            for (int left : {12, 27}) {
                t(cv::Rect(left, 20, 8, 12)).setTo(GREY);
                t(cv::Rect(left + 2, 22, 4, 8)).setTo(ICON);
            }
            t(cv::Rect(22, 29, 3, 3)).setTo(GREY);
            return t;
        }
        case Tile::Unclear: {
            cv::Mat t(side, side, CV_8UC3, cv::Scalar(20, 20, 20));
            for (int r = 0; r < side; r += 2) t.row(r).setTo(cv::Scalar(50, 50, 50));
            return t;
        }
    }
    return {};
}

// A row 55 pixels high with one tile per entry, as wide as `width`.
inline cv::Mat row(const std::vector<Tile>& tiles, int width) {
    cv::Mat out(55, width, CV_8UC3, cv::Scalar(0, 0, 0));
    const auto boxes = skill_core::tile_boxes(width, 55, static_cast<int>(tiles.size()));
    for (std::size_t i = 0; i < tiles.size(); ++i)
        tile(tiles[i]).copyTo(out(cv::Rect(boxes[i].left, boxes[i].top, 55, 55)));
    return out;
}

}  // namespace skill_bar
