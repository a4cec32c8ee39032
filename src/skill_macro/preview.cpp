/*
 * Turns the captured skill-bar rows into slot texts, a summary line and a framed picture. render
 * sizes one canvas for all the rows, marks a copy of each and places it below the previous one,
 * taking colours through rgb_of and labels from tile_label. The table text and the picture label
 * both ask zero_marked, so they agree on which tiles carry the mark. Enlarging is a separate step,
 * done by shown_picture on a finished picture.
 */
#include "skill_macro/preview.h"

#include <stdexcept>
#include <string>

#include <opencv2/imgproc.hpp>

#include "core/rounding.h"

namespace skill_macro {

namespace {

// Takes either letter case; 'b' and 'B' both give 11.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("not a hex digit");
}

// The label font: small and built in.
constexpr int FONT = cv::FONT_HERSHEY_PLAIN;
constexpr double FONT_SCALE = 0.8;

}  // namespace

cv::Scalar rgb_of(std::string_view hex) {
    // Checking the length first keeps the fixed offsets below in range. "#101418" gives 16, 20,
    // 24.
    if (hex.size() != 7 || hex[0] != '#') throw std::invalid_argument("colour is not #rrggbb");
    auto byte = [&](std::size_t at) { return hex_digit(hex[at]) * 16 + hex_digit(hex[at + 1]); };
    return cv::Scalar(byte(1), byte(3), byte(5));
}

bool zero_marked(const skill_core::TileReading& r) {
    // The state is tested too, so a zero read on a tile in another state adds no mark.
    return r.features.zero && r.state == skill_core::TileState::Ready;
}

std::string slot_text_of(const skill_core::TileReading& r) {
    std::string text(skill_core::state_text(r.state));
    if (zero_marked(r)) text += ZERO_MARK;
    return text;
}

std::string tile_label(skill_core::Slot slot, const skill_core::TileReading& r) {
    std::string text(skill_core::slot_name(slot));
    text += ' ';
    text += state_short(r.state);
    if (zero_marked(r)) text += ZERO_MARK;
    return text;
}

std::string reading_summary(const Captured& captured) {
    std::string out;
    for (const RowCapture& row : captured)
        for (const auto& [slot, r] : row.readings) {
            if (r.state == skill_core::TileState::Empty) continue;
            if (!out.empty()) out += " | ";
            out += skill_core::slot_name(slot);
            out += ": ";
            out += skill_core::state_text(r.state);
        }
    return out.empty() ? SUMMARY_ALL_EMPTY : out;
}

cv::Mat render(const Captured& captured) {
    int width = 0, height = 0;
    for (const RowCapture& row : captured) {
        // The canvas is as wide as the widest row; a narrower one leaves background to its right.
        width = std::max(width, row.picture.cols);
        height += row.picture.rows;
    }
    // There is one gap fewer than rows, so three rows add 8 pixels. The test for empty matters
    // because size() is unsigned and size() - 1 would wrap around.
    if (!captured.empty()) height += PREVIEW_GAP * static_cast<int>(captured.size() - 1);
    cv::Mat canvas(height, width, CV_8UC3, rgb_of(PREVIEW_BACKGROUND));

    int y = 0;
    for (const RowCapture& row : captured) {
        cv::Mat marked = row.picture.clone();
        for (const auto& [slot, r] : row.readings) {
            const cv::Scalar c = rgb_of(state_color(r.state));
            // The width serves as the side in both directions, so a tile is taken as square.
            // cv::rectangle includes both corners, hence the -1 below: a 40-pixel tile at 10 is
            // outlined from 10 to 49, then from 11 to 48.
            const int l = r.box.left, t = r.box.top, side = r.box.width;
            // Two one-pixel rings: the outline lies inside the tile's own square.
            for (int k = 0; k < 2; ++k)
                cv::rectangle(marked, cv::Point(l + k, t + k), cv::Point(l + side - 1 - k, t + side - 1 - k), c, 1,
                              cv::LINE_8);
            const std::string label = tile_label(slot, r);
            int baseline = 0;
            const cv::Size text = cv::getTextSize(label, FONT, FONT_SCALE, 1, &baseline);
            // putText places the baseline; the label's top-left sits 4 right and 3 below.
            cv::putText(marked, label, cv::Point(l + 4, t + 3 + text.height), FONT, FONT_SCALE, c, 1, cv::LINE_8);
        }
        // The rectangle has exactly the row's size, so the copy lands in the canvas's own pixels.
        marked.copyTo(canvas(cv::Rect(0, y, marked.cols, marked.rows)));
        y += marked.rows + PREVIEW_GAP;
    }
    return canvas;
}

cv::Size shown_size(cv::Size picture) {
    return {core::round_int(PREVIEW_SCALE * picture.width), core::round_int(PREVIEW_SCALE * picture.height)};
}

cv::Mat shown_picture(const cv::Mat& picture) {
    cv::Mat out;
    // Nearest neighbour keeps the thin outlines and small labels unblended. cv::resize raises an
    // error on an empty picture, which is what render returns when no rows were captured.
    cv::resize(picture, out, shown_size(picture.size()), 0, 0, cv::INTER_NEAREST);
    return out;
}

}  // namespace skill_macro
