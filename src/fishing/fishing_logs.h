#pragma once
// The fishing run's three JSON-lines logs in the data folder. Each is emptied (not rotated)
// before a write once it has grown strictly past its cap; a failed write loses the line and
// nothing else. Nothing in the program reads them back.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/json_text.h"
#include "core/logs.h"

namespace fishing {

inline constexpr const char* INPUT_LOG = "input_events.jsonl";
inline constexpr const char* CHECKPOINT_LOG = "checkpoint_events.jsonl";
inline constexpr const char* RECOVERY_LOG = "recovery_events.jsonl";
inline constexpr std::uintmax_t INPUT_LOG_CAP = 2'000'000;
inline constexpr std::uintmax_t CHECKPOINT_LOG_CAP = 1'000'000;
inline constexpr std::uintmax_t RECOVERY_LOG_CAP = 500'000;

core::JsonlLog input_log(const std::filesystem::path& root);
core::JsonlLog checkpoint_log(const std::filesystem::path& root);
// Thai error texts stay readable in this one.
core::JsonlLog recovery_log(const std::filesystem::path& root);

// {"time", "key" (its name, or the scan code as a number), "down"}.
core::Json key_record(double wall, int scan, bool down);

// {"time", "reason", "preview", "error_px", "capture_ms" (1 decimal), "relative_speed"}.
core::Json checkpoint_record(double wall, const std::string& reason, bool preview, double error_px,
                             double capture_seconds, double relative_speed);

}  // namespace fishing
