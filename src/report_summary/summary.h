#pragma once
// Short, readable texts about the local logs for problem reports: the summary the report
// window is prefilled with, and the line about a previous run that ended abnormally.
//
// Reads "crash-log.txt" and "skill-events.log" in the data folder afresh on every call; keeps
// nothing and writes nothing. A missing or unreadable log counts as empty. Crash frames keep
// only the file name and line, so no folder (and no user name) reaches the text. Every length
// counts characters (code points), not bytes. Any thread.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace report_summary {

inline constexpr const char* START = "--- เริ่มโปรแกรม";
inline constexpr std::size_t LIMIT = 3800;
inline constexpr std::size_t SESSIONS_SHOWN = 4;
inline constexpr std::size_t EVENT_LINES = 14;
inline constexpr const char* HEADING = "[บันทึกการทำงานอัตโนมัติ]";

// One run of the program: the part of the crash log after one start line.
struct Session {
    std::string start;               // "YYYY-MM-DD HH:MM:SS v" + version
    std::vector<std::string> lines;  // up to the next start line, the start line excluded
};

enum class Outcome { Crash, Ok, NoEnd };

// The file as lines (invalid UTF-8 replaced, split at every Unicode line break); empty when
// it cannot be read.
std::vector<std::string> read_lines(const std::filesystem::path& path);
std::vector<Session> parse_sessions(const std::vector<std::string>& lines);
// "file:line function" of the first frame pattern in the line, or none.
std::optional<std::string> short_frame(const std::string& line);
// The crashed thread's frames, innermost first.
std::vector<std::string> crash_frames(const std::vector<std::string>& lines, std::size_t limit = 4);
// One error text per EXCEPTION block, in file order.
std::vector<std::string> exceptions(const std::vector<std::string>& lines);
std::pair<Outcome, std::string> outcome(const Session& session);
std::string describe(const Session& session, bool is_last);
// The last `count` non-blank lines of the event log, oldest first, without their date.
std::vector<std::string> skill_events(const std::filesystem::path& path, std::size_t count = EVENT_LINES);

// The description of the run before the newest one when it crashed or left no end line;
// none with fewer than two runs or after a normal end. Call after this run's start line.
std::optional<std::string> previous_abnormal(const std::filesystem::path& root);

// The one-line summary, at most LIMIT characters. `now` is epoch seconds (none: the present).
std::string build_summary(const std::filesystem::path& root, const std::string& version,
                          std::optional<double> now = std::nullopt);

}  // namespace report_summary
