/*
 * Writes stamped records to a crash log and later reads them back to tell how the session before
 * the newest one ended. Exceptions and failures become text and go through crash_log, which drops
 * a record it cannot write and writes nothing until init_root has set the folder. The reading half
 * cuts the file into sessions at the start lines and looks in the last but one for a fatal marker,
 * a normal end and logged exceptions. The stamp, START_MARK and the word EXCEPTION tie the halves
 * together, so a change in the writer needs the same change in the parser.
 */
#include "bot/crash_log.h"

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <memory>
#include <regex>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "core/clock.h"
#include "core/files.h"
#include "core/logs.h"
#include "core/utf8.h"
#include "platform/startup.h"

namespace bot {
namespace {

// A static inside a function exists by the time it is first asked for, whatever the order in which
// globals are set up. The path is empty until init_root.
std::filesystem::path& root_slot() {
    static std::filesystem::path r;
    return r;
}

// Every line break of a record goes to the file as CRLF.
std::string crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // Takes the LF of a CR LF pair along, so the pair does not become two breaks.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string demangle(const char* name) {
    int status = 0;
    // __cxa_demangle returns malloc memory, hence free as the deleter. A name it cannot read is
    // returned as it came.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && d ? std::string(d.get()) : std::string(name);
}

}  // namespace

// The first variable that is set and not empty wins, in the order tested below; with none, the
// folder lies under the current directory. HOME=/home/u alone gives
// /home/u/.local/share/SorelFishingBot.
std::filesystem::path resolve_root(const EnvLookup& env) {
    auto set = [&](const char* name) -> std::optional<std::string> {
        auto v = env(name);
        if (v && !v->empty()) return v;
        return std::nullopt;
    };
    // The values are UTF-8 text.
    std::filesystem::path base;
    if (auto v = set("LOCALAPPDATA")) {
        base = core::utf8_path(*v);
    } else if (auto x = set("XDG_DATA_HOME")) {
        base = core::utf8_path(*x);
    } else if (auto h = set("HOME")) {
        base = core::utf8_path(*h) / ".local" / "share";
    } else if (auto p = set("USERPROFILE")) {
        base = core::utf8_path(*p);
    } else {
        base = ".";
    }
    return base / "SorelFishingBot";
}

EnvLookup process_env() {
    return [](const char* name) { return platform::environment_variable(name); };
}

void init_root(const std::filesystem::path& r) {
    // Throws if the folder cannot be made, and then the slot keeps its earlier value.
    std::filesystem::create_directories(r);
    root_slot() = r;
}

const std::filesystem::path& root() { return root_slot(); }

// Returns what open_append gives, or -1 when a step before it fails. The size is checked here and
// not in crash_log, so the file may grow past the cap while the program runs. A file of exactly
// CRASH_LOG_CAP bytes is kept; one byte more empties it.
int open_crash_file(platform::Platform& os, const std::filesystem::path& folder) noexcept {
    try {
        auto path = folder / CRASH_LOG_NAME;
        std::error_code ec;
        // On an error file_size returns the largest possible number, so without the test of ec a
        // failed query would empty the log.
        if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) > CRASH_LOG_CAP && !ec) {
            std::filesystem::resize_file(path, 0, ec);
            if (ec) return -1;
        }
        return os.open_append(path);
    } catch (...) {
        return -1;
    }
}

void crash_log(std::string_view text) noexcept {
    // Before ROOT is set there is no log to write to (never the current folder).
    if (root().empty()) return;
    try {
        // Only the first line of a record gets a stamp; exceptions() relies on this to see where a
        // record ends.
        auto line = core::local_stamp(core::system_clock().wall()) + crlf(text) + "\r\n";
        // Opened and closed for each record, so no text waits in a buffer here if the process dies
        // next. Binary mode keeps Windows from adding a second CR to each CR LF.
        std::ofstream out(root() / CRASH_LOG_NAME, std::ios::binary | std::ios::app);
        if (out) out << line;
    } catch (...) {
        // The record is lost; the caller goes on.
    }
}

std::string format_exception(std::string_view type_name, std::string_view message) {
    std::string out(type_name);
    if (!message.empty()) {
        out += ": ";
        out += message;
    }
    out += "\n";
    return out;
}

// The type can only be reached by throwing the exception again. One not derived from
// std::exception gives its type name and an empty message; a null pointer throws nothing and
// reaches the last line.
std::pair<std::string, std::string> describe_exception(const std::exception_ptr& e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return {demangle(typeid(ex).name()), ex.what()};
    } catch (...) {
        auto* t = abi::__cxa_current_exception_type();
        return {t ? demangle(t->name()) : std::string("unknown"), ""};
    }
    return {"unknown", ""};
}

std::string start_line(std::string_view version) {
    return std::string(START_MARK) + " " + std::string(version) + " ---";
}

void log_exception(std::string_view type_name, std::string_view message, std::string_view where) noexcept {
    try {
        std::string text;
        std::size_t at = 0;
        // Takes where line by line and leaves out empty lines: a, an empty line and b become "in
        // a" and "  b". The type and message go after them, because exceptions() keeps the last
        // non-empty line of a record.
        while (at < where.size()) {
            std::size_t end = where.find_first_of("\r\n", at);
            if (end == std::string_view::npos) end = where.size();
            if (end > at) text += (text.empty() ? "in " : "  ") + std::string(where.substr(at, end - at)) + "\n";
            at = end + 1;
        }
        crash_log("EXCEPTION " + text + format_exception(type_name, message));
    } catch (...) {
    }
}

void log_exception(const std::exception_ptr& e) noexcept {
    try {
        auto [type, message] = describe_exception(e);
        log_exception(type, message);
    } catch (...) {
    }
}

void log_failure(const tk::Failure& failure) noexcept {
    log_exception(failure.type, failure.message, failure.detail);
}

// Counts code points, not bytes, so a cut cannot split a character: a Thai letter of three bytes
// counts as one.
std::string utf8_prefix(std::string_view text, std::size_t count) {
    std::u32string points = core::decode_utf8(text);
    if (points.size() > count) points.resize(count);
    return core::encode_utf8(points);
}

namespace {

// One run of the program: its start line in short form, and the lines after it up to the next
// start line.
struct Session {
    std::string start;
    std::vector<std::string> lines;
};

bool line_break(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E ||
           c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The file as lines: undecodable bytes become U+FFFD; CR LF, LF, CR and the other Unicode
// line breaks all split; a missing or unreadable file gives no lines.
std::vector<std::string> read_lines(const std::filesystem::path& path) {
    std::vector<std::string> out;
    const auto bytes = core::read_file(path);
    if (!bytes) return out;
    const std::u32string text = core::decode_utf8(*bytes);
    std::u32string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (!line_break(c)) {
            line += c;
            continue;
        }
        if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        // Empty lines are kept, since crash_frames takes one as the end of a stack.
        out.push_back(core::encode_utf8(line));
        line.clear();
    }
    if (!line.empty()) out.push_back(core::encode_utf8(line));
    return out;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// "YYYY-MM-DD HH:MM:SS " at the start of the line.
bool stamped(const std::string& line) {
    static const char shape[] = "0000-00-00 00:00:00 ";
    if (line.size() < sizeof shape - 1) return false;
    // A 0 in the shape accepts any digit and other characters must match exactly. Only the form is
    // tested, so a month of 13 passes.
    for (std::size_t i = 0; i + 1 < sizeof shape; ++i) {
        if (shape[i] == '0' ? !digit(line[i]) : line[i] != shape[i]) return false;
    }
    return true;
}

bool starts_with(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

std::string trim(std::string s) {
    const char* blanks = " \t\r\n\f\v";
    const auto b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

// Lines before the first start line belong to no session and are dropped. A start line needs both
// stamp and mark; the version is the rest after the mark, without its dashes.
std::vector<Session> parse_sessions(const std::vector<std::string>& lines) {
    std::vector<Session> out;
    for (const std::string& line : lines) {
        const auto mark = line.find(START_MARK);
        if (stamped(line) && mark != std::string::npos) {
            std::string version = line.substr(mark + std::string_view(START_MARK).size());
            for (auto at = version.find("---"); at != std::string::npos; at = version.find("---"))
                version.erase(at, 3);
            // 19 characters are the date and time without the blank that follows them.
            out.push_back({line.substr(0, 19) + " v" + trim(version), {}});
        } else if (!out.empty()) {
            out.back().lines.push_back(line);
        }
    }
    return out;
}

bool fatal_line(const std::string& line) {
    return starts_with(line, platform::WINDOWS_FAULT_MARKER) || starts_with(line, platform::FATAL_MARKER);
}

std::optional<std::string> short_frame(const std::string& line) {
    static const std::regex frame(R"re(File "([^"]*)", line (\d+),? in (\S+))re");
    std::smatch m;
    if (!std::regex_search(line, m, frame)) return std::nullopt;
    std::string path = m[1].str();
    for (char& c : path)
        if (c == '\\') c = '/';
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) path = path.substr(slash + 1);
    return path + ":" + m[2].str() + " " + m[3].str();
}

// The crashing thread need not be listed first, so its "Current thread" header is looked for
// before other headers. An indented line that is no frame is skipped; an empty line, or an
// unindented one that is no frame, ends the stack.
std::vector<std::string> crash_frames(const std::vector<std::string>& lines, std::size_t limit) {
    std::vector<std::string> frames;
    auto header = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return starts_with(l, "Current thread"); });
    if (header == lines.end())
        header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return starts_with(l, "Thread ") || starts_with(l, "Stack (most recent");
        });
    if (header == lines.end()) return frames;
    for (auto it = header + 1; it != lines.end(); ++it) {
        if (trim(*it).empty()) break;
        if (auto f = short_frame(*it)) {
            frames.push_back(*f);
        } else if (!starts_with(*it, " ")) {
            break;
        }
        if (frames.size() >= limit) break;
    }
    return frames;
}

std::vector<std::string> exceptions(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A stamped line has at least 20 characters, so compare cannot throw. EXCEPTION begins at
        // 20, right after the stamp, and its text at 29.
        if (!stamped(line) || line.compare(20, 9, "EXCEPTION") != 0) continue;
        std::string last = trim(line.substr(29));
        for (std::size_t j = i + 1; j < lines.size() && !stamped(lines[j]); ++j) {
            std::string t = trim(lines[j]);
            if (!t.empty()) last = std::move(t);
        }
        if (!last.empty()) out.push_back(utf8_prefix(last, 160));
    }
    return out;
}

}  // namespace

// Takes the last session as the present run, so the caller must have logged its own start line
// first. A fatal marker outweighs a normal end line; without one, a normal end gives no report,
// even if exceptions were logged.
std::optional<std::string> previous_abnormal(const std::filesystem::path& folder) {
    const std::vector<Session> sessions = parse_sessions(read_lines(folder / CRASH_LOG_NAME));
    if (sessions.size() < 2) return std::nullopt;
    const Session& s = sessions[sessions.size() - 2];
    std::string text;
    const auto fatal = std::find_if(s.lines.begin(), s.lines.end(), fatal_line);
    if (fatal != s.lines.end()) {
        text = "ล่ม: " + trim(*fatal);
        const std::vector<std::string> frames = crash_frames(s.lines, 4);
        for (std::size_t i = 0; i < frames.size(); ++i) text += (i == 0 ? " ที่ " : " ← ") + frames[i];
    } else {
        for (const std::string& line : s.lines)
            if (line.find("mainloop จบ") != std::string::npos || line.find("close() ถูกเรียก") != std::string::npos)
                return std::nullopt;
        text = "ไม่มีบรรทัดจบ (ถูกปิดจากภายนอก เช่น Task Manager/ไฟดับ หรือยังเปิดอยู่)";
    }
    const std::vector<std::string> errors = exceptions(s.lines);
    if (!errors.empty()) text += " · error " + std::to_string(errors.size()) + " ครั้ง: " + errors.back();
    return s.start + " → " + text;
}

}  // namespace bot
