#pragma once
// What the fishing run makes of one grab besides the vision proper: the blank test, the
// checkpoint log's reason, the preview picture and the frame record for picture reports. Pure.
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "core/json_text.h"
#include "fishing/rail.h"

namespace fishing {

// A black or flat grab: the mean of all values below 6, or their standard deviation below 3.
// Throws std::invalid_argument for an empty picture.
bool blank_capture(const cv::Mat& rgb);

// "sent", "occluded", "motion_or_position" or "waiting_release_frame", in that order of test.
std::string checkpoint_reason(bool latched, bool valid, bool safe);

inline constexpr int PREVIEW_MAX_WIDTH = 750;
inline constexpr int PREVIEW_MAX_HEIGHT = 110;

// The strip with the bar outlined green and the fish red (2 pixels), shrunk to fit
// 750 x 110 keeping its aspect ratio. A picture that fits already keeps its size.
cv::Mat preview_picture(const cv::Mat& strip_rgb, const std::optional<Component>& bar,
                        const std::optional<Component>& fish);

// Everything one tick read, for the picture recorder: the prompt reader's diagnostics
// (when it ran) followed by the tick's own fields.
struct FrameFacts {
    std::optional<core::Json> prompt_info;  // an object, or none when the reader did not run
    std::optional<std::string> label;
    std::optional<std::string> latched;
    std::string input_reason;
    bool rail = false;
    bool checkpoint = false;
    bool preview = false;
    std::string mode;
    std::string character;
    int capture_left = 0, capture_top = 0, capture_width = 0, capture_height = 0;
    std::optional<std::pair<int, int>> game_client;
    double dpi_scale = 1.0;
    bool dpi_aware = false;
    std::pair<int, int> screen_size{};
    std::optional<int> dpi;
    double capture_seconds = 0.0;
};
core::Json frame_meta(const FrameFacts& f);

// "preview_no_input", "sent", "latched_already_sent" or "no_accepted_label".
std::string input_reason(bool preview, bool pending, bool prompt);

}  // namespace fishing
