#pragma once
// The crash log "crash-log.txt" in the data folder (data_folder/root.h).
//
// The crash log records every start, every normal end, every unhandled error and every fatal
// native fault of every run; the next start reads it back to tell whether the previous run
// ended normally. Records are "%Y-%m-%d %H:%M:%S " + text + CRLF; line breaks inside a
// record's text are written as CRLF too. GUI thread only, except the fault handler.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "tk/interp.h"

namespace data_folder {

inline constexpr std::uintmax_t CRASH_LOG_CAP = 500'000;
inline constexpr const char* CRASH_LOG_NAME = "crash-log.txt";
inline constexpr const char* START_MARK = "--- เริ่มโปรแกรม";
inline constexpr const char* END_LINE = "--- mainloop จบ (ปิดโปรแกรม) ---";

// Crash-log set-up: empties the file when it is over CRASH_LOG_CAP, then opens it for
// appending and returns the descriptor (kept open for the native fault handler), or -1.
int open_crash_file(platform::Platform& os, const std::filesystem::path& root_folder) noexcept;

// The start line's text for this version.
std::string start_line(std::string_view version);

// Appends one stamped record to ROOT/crash-log.txt; never fails towards the caller.
void crash_log(std::string_view text) noexcept;

// "Type: message" (the type name alone for an empty message) and a line end.
std::string format_exception(std::string_view type_name, std::string_view message);
// The readable type name and message of the exception held by e.
std::pair<std::string, std::string> describe_exception(const std::exception_ptr& e);

// Writes "EXCEPTION " + the formatted error as one record. `where` (Tk's description of the
// callback or Tcl's stack trace) comes first, as "in " + its first line and its other lines
// indented, so that the error line stays the record's last.
void log_exception(std::string_view type_name, std::string_view message, std::string_view where = {}) noexcept;
void log_exception(const std::exception_ptr& e) noexcept;
// The toolkit's error handler: a failure of a callback or a Tcl background error as one
// EXCEPTION record; the event loop goes on.
void log_failure(const tk::Failure& failure) noexcept;

// The first `count` characters (code points) of UTF-8 text.
std::string utf8_prefix(std::string_view text, std::size_t count);

// Reading the log back: the one-line description of the run before the newest one (the
// newest being the current start) when that run crashed or left neither a close line nor an
// end line; none when it ended normally, or when the file holds fewer than two runs.
std::optional<std::string> previous_abnormal(const std::filesystem::path& root_folder);

}  // namespace data_folder
