/*
 * Judges a grab and prepares what is shown or recorded of it: the blank test, the outlined
 * preview, reason words and a JSON record. The functions share no state, and the preview is drawn
 * on a copy.
 */
#include "fishing/frame.h"

#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "core/rounding.h"

namespace fishing {

bool blank_capture(const cv::Mat& rgb) {
    if (rgb.empty()) throw std::invalid_argument("blank_capture: the picture is empty");
    // A crop has gaps between its rows, and reshape cannot fold such a picture into one row; the
    // clone packs it.
    const cv::Mat values = rgb.isContinuous() ? rgb : rgb.clone();
    cv::Scalar mean, stddev;
    // One channel and one row put the figures for all values into element 0. The deviation
    // therefore also spans the channels: flat grey 128 has 0 and counts as blank, flat (200, 0, 0)
    // has about 94 and does not.
    cv::meanStdDev(values.reshape(1, 1), mean, stddev);
    return mean[0] < 6 || stddev[0] < 3;
}

std::string checkpoint_reason(bool latched, bool valid, bool safe) {
    if (latched) return "sent";
    if (!valid) return "occluded";
    if (!safe) return "motion_or_position";
    return "waiting_release_frame";
}

cv::Mat preview_picture(const cv::Mat& strip_rgb, const std::optional<Component>& bar,
                        const std::optional<Component>& fish) {
    // cv::Mat copies share pixels, so without the clone the outlines would be drawn into the
    // caller's strip.
    cv::Mat out = strip_rgb.clone();
    auto outline = [&](const std::optional<Component>& c, const cv::Scalar& colour) {
        if (!c) return;
        const Stats& s = c->stats;
        cv::rectangle(out, cv::Point(s.x, s.y), cv::Point(s.x + s.width, s.y + s.height), colour, 2);
    };
    outline(bar, cv::Scalar(0, 255, 0));
    outline(fish, cv::Scalar(255, 50, 50));
    if (out.cols <= PREVIEW_MAX_WIDTH && out.rows <= PREVIEW_MAX_HEIGHT) return out;
    // The tighter side decides: 1144 x 52 gives min(0.656, 2.115), so the result is 750 x 34.
    const double k = std::min(static_cast<double>(PREVIEW_MAX_WIDTH) / out.cols,
                              static_cast<double>(PREVIEW_MAX_HEIGHT) / out.rows);
    // The lower bound matters for very thin pictures: 3000 x 1 scales to a height of 0.25, which
    // rounds to 0, a size cv::resize rejects.
    const int w = std::clamp(core::round_int(out.cols * k), 1, PREVIEW_MAX_WIDTH);
    const int h = std::clamp(core::round_int(out.rows * k), 1, PREVIEW_MAX_HEIGHT);
    cv::Mat shrunk;
    cv::resize(out, shrunk, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
    return shrunk;
}

std::string input_reason(bool preview, bool pending, bool prompt) {
    if (preview) return "preview_no_input";
    if (pending) return "sent";
    if (prompt) return "latched_already_sent";
    return "no_accepted_label";
}

core::Json frame_meta(const FrameFacts& f) {
    // The reader's diagnostics go in first, so a tick field of the same name replaces theirs.
    core::Json m = f.prompt_info && f.prompt_info->is_object() ? *f.prompt_info : core::Json::object();
    auto text_or_null = [](const std::optional<std::string>& s) { return s ? core::Json(*s) : core::Json(nullptr); };
    m["label"] = text_or_null(f.label);
    m["latched"] = text_or_null(f.latched);
    m["input_reason"] = f.input_reason;
    m["rail"] = f.rail;
    m["checkpoint"] = f.checkpoint;
    m["preview"] = f.preview;
    m["mode"] = f.mode;
    m["character"] = f.character;
    m["capture_roi"] = {f.capture_left, f.capture_top, f.capture_width, f.capture_height};
    m["game_client"] = f.game_client ? core::Json{f.game_client->first, f.game_client->second} : core::Json(nullptr);
    m["dpi_scale"] = f.dpi_scale;
    m["dpi_aware"] = f.dpi_aware;
    m["screen_size"] = {f.screen_size.first, f.screen_size.second};
    m["dpi"] = f.dpi ? core::Json(*f.dpi) : core::Json(nullptr);
    m["capture_ms"] = core::round_places(f.capture_seconds * 1000, 2);
    return m;
}

}  // namespace fishing
