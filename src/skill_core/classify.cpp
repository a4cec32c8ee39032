/*
 * Cuts a skill-bar row into tiles and decides which state each one shows. classify_group() brings
 * the row to three channels and passes a view of each box to classify_tile(), which measures the
 * features and applies the ordered rules of tile_state().
 */
#include "skill_core/classify.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "core/user_error.h"

namespace skill_core {
namespace {

constexpr const char* BAD_PICTURE = "ภาพแถบสกิลไม่ถูกต้อง";

// The picture's first three channels: the picture itself when it has exactly three,
// otherwise one copy of them.
cv::Mat first_three_channels(const cv::Mat& image) {
    if (image.dims != 2 || image.depth() != CV_8U || image.channels() < 3) {
        throw core::UserError(BAD_PICTURE);
    }
    if (image.channels() == 3) return image;
    cv::Mat rgb(image.rows, image.cols, CV_8UC3);
    // Source and target channel in pairs; a fourth channel is named in none and so dropped.
    const int from_to[] = {0, 0, 1, 1, 2, 2};
    cv::mixChannels(&image, 1, &rgb, 1, from_to, 3);
    return rgb;
}

}  // namespace

TileState tile_state(const TileFeatures& f, int side, bool zero_ready) {
    if (f.mean < 30 && f.peak < 130 && f.bright < 0.02) return TileState::Empty;
    if (f.digits == 0 && f.core == 0 && f.mid_mean < 70 && f.mid_peak < 130 &&
        f.mid_bright < 0.03 && f.mid_spread < 10) {
        return TileState::Empty;
    }
    // Must come before the cooldown rule, which the digits of a stuck "0.0" could also satisfy.
    if (zero_ready && f.zero) return TileState::Ready;
    // The floor of 8 decides up to side 44 (0.004 * 44 * 44 is 7.74); at side 60 the limit is
    // 14.4.
    if (f.digits >= 1 && f.core >= std::max(8.0, 0.004 * side * side)) return TileState::Cooldown;
    if (f.digits == 0 && f.mean >= 40 && f.bright >= 0.1) return TileState::Ready;
    return TileState::Unknown;
}

std::pair<TileState, TileFeatures> classify_tile(const cv::Mat& tile, bool zero_ready) {
    if (tile.empty()) throw core::UserError(BAD_PICTURE);
    const cv::Mat rgb = first_three_channels(tile);
    TileFeatures f = tile_features(rgb);
    const TileState state = tile_state(f, std::min(rgb.rows, rgb.cols), zero_ready);
    return {state, f};
}

GroupReading classify_group(const cv::Mat& image, std::span<const Slot> labels, bool zero_ready) {
    const cv::Mat rgb = first_three_channels(image);
    const std::vector<TileBox> boxes = tile_boxes(rgb.cols, rgb.rows, static_cast<int>(labels.size()));
    GroupReading out;
    out.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const TileBox& b = boxes[i];
        // The view already has three channels, so classify_tile() uses it without another copy.
        const cv::Mat tile = rgb(cv::Rect(b.left, b.top, b.width, b.height));
        auto [state, features] = classify_tile(tile, zero_ready);
        out.push_back({labels[i], TileReading{state, features, b}});
    }
    return out;
}

}  // namespace skill_core
