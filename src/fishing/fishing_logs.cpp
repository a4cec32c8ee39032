/*
 * Builds the JSON objects for key events and checkpoint decisions, and opens the three logs they
 * and the recovery records go to. Each log joins its file name to the given root and sets its own
 * cap, UTF-8 text and CRLF line ends.
 */
#include "fishing/fishing_logs.h"

#include "core/rounding.h"
#include "fishing/game_input.h"

namespace fishing {

core::JsonlLog input_log(const std::filesystem::path& root) {
    return core::JsonlLog(root / INPUT_LOG, INPUT_LOG_CAP, core::JsonText::Utf8, "\r\n");
}

core::JsonlLog checkpoint_log(const std::filesystem::path& root) {
    return core::JsonlLog(root / CHECKPOINT_LOG, CHECKPOINT_LOG_CAP, core::JsonText::Utf8, "\r\n");
}

core::JsonlLog recovery_log(const std::filesystem::path& root) {
    return core::JsonlLog(root / RECOVERY_LOG, RECOVERY_LOG_CAP, core::JsonText::Utf8, "\r\n");
}

core::Json key_record(double wall, int scan, bool down) {
    core::Json rec = core::Json::object();
    rec["time"] = wall;
    if (const auto name = key_name(scan))
        rec["key"] = std::string(*name);
    else
        rec["key"] = scan;
    rec["down"] = down;
    return rec;
}

core::Json checkpoint_record(double wall, const std::string& reason, bool preview, double error_px,
                             double capture_seconds, double relative_speed) {
    core::Json rec = core::Json::object();
    rec["time"] = wall;
    rec["reason"] = reason;
    rec["preview"] = preview;
    rec["error_px"] = error_px;
    // The seconds become milliseconds with one decimal: a capture of 0.01234 s is 12.34 ms and is
    // written as 12.3.
    rec["capture_ms"] = core::round_places(capture_seconds * 1000, 1);
    rec["relative_speed"] = relative_speed;
    return rec;
}

}  // namespace fishing
