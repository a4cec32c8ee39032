/*
 * Boils the crash log and the skill event log down to short report texts. For the crash log,
 * read_lines gives the lines, parse_sessions cuts them into runs, and describe turns a run into
 * one phrase from its outcome, crash frames and logged exceptions. build_summary joins the newest
 * runs with the last event lines and drops the oldest events until the text fits. Position in the
 * file alone tells old from new: time stamps are checked for their shape, never compared.
 */
#include "report_summary/summary.h"

#include <algorithm>
#include <regex>

#include "core/clock.h"
#include "core/files.h"
#include "core/logs.h"
#include "core/utf8.h"
#include "platform/platform.h"

namespace report_summary {
namespace {

// Wider than CR and LF: vertical tab, form feed, 0x1C to 0x1E and the Unicode breaks split lines
// too. 0x1F does not split, though white() trims it.
bool line_break(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E ||
           c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool white(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Works on code points because white() includes characters that take several bytes in UTF-8, such
// as U+00A0 and U+3000. An all-blank string comes back empty, which the callers use as their test
// for a blank line.
std::string trim(const std::string& s) {
    const std::u32string t = core::decode_utf8(s);
    std::size_t b = 0, e = t.size();
    while (b < e && white(t[b])) ++b;
    while (e > b && white(t[e - 1])) --e;
    return core::encode_utf8(t.substr(b, e - b));
}

std::size_t length(const std::string& s) { return core::decode_utf8(s).size(); }

// Cuts between code points, so a Thai letter of three bytes is never split into invalid UTF-8.
std::string head(const std::string& s, std::size_t count) {
    std::u32string t = core::decode_utf8(s);
    if (t.size() > count) t.resize(count);
    return core::encode_utf8(t);
}

std::string tail_from(const std::string& s, std::size_t first) {
    const std::u32string t = core::decode_utf8(s);
    return first >= t.size() ? std::string() : core::encode_utf8(t.substr(first));
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// "YYYY-MM-DD HH:MM:SS " at the start of the line (all ASCII, so bytes are characters).
bool stamped(const std::string& line) {
    // sizeof counts the closing zero byte, hence the - 1: a stamp is 20 characters, and the
    // offsets 19, 20 and 11 used further down rest on that. A '0' stands for any digit, so an
    // impossible date such as 9999-99-99 passes.
    static const char shape[] = "0000-00-00 00:00:00 ";
    if (line.size() < sizeof shape - 1) return false;
    for (std::size_t i = 0; i + 1 < sizeof shape; ++i)
        if (shape[i] == '0' ? !digit(line[i]) : line[i] != shape[i]) return false;
    return true;
}

// With position 0, rfind can match only at the start, so it does not search the rest of the line.
bool starts_with(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }
bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

bool fatal_line(const std::string& line) {
    return starts_with(line, platform::WINDOWS_FAULT_MARKER) || starts_with(line, platform::FATAL_MARKER);
}

std::string join(const std::vector<std::string>& parts, const std::string& between) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += between;
        out += parts[i];
    }
    return out;
}

}  // namespace

std::vector<std::string> read_lines(const std::filesystem::path& path) {
    std::vector<std::string> out;
    std::error_code ec;
    // The error_code overload reports trouble through ec instead of throwing; a path that does not
    // exist simply goes on to read_file.
    if (std::filesystem::is_directory(path, ec)) return out;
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
        // CR LF is one break; without this step each such line would be followed by an empty one.
        if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        out.push_back(core::encode_utf8(line));
        line.clear();
    }
    // Text after the last break is still a line, while a file that ends in a break gets no extra
    // empty one.
    if (!line.empty()) out.push_back(core::encode_utf8(line));
    return out;
}

std::vector<Session> parse_sessions(const std::vector<std::string>& lines) {
    std::vector<Session> out;
    for (const std::string& line : lines) {
        const auto mark = line.find(START);
        // Needs both the stamp and the marker, so the marker quoted in an unstamped line does not
        // open a new run.
        if (stamped(line) && mark != std::string::npos) {
            std::string version = line.substr(mark + std::string_view(START).size());
            // Removes the closing dashes after the version: " 1.2.0 ---" becomes " 1.2.0 ", and
            // trim leaves "1.2.0". The search restarts from the beginning each time, as an erasure
            // can bring other dashes together.
            for (auto at = version.find("---"); at != std::string::npos; at = version.find("---")) version.erase(at, 3);
            out.push_back({line.substr(0, 19) + " v" + trim(version), {}});
        } else if (!out.empty()) {
            // Lines before the first start line belong to no run and are dropped.
            out.back().lines.push_back(line);
        }
    }
    return out;
}

std::optional<std::string> short_frame(const std::string& line) {
    static const std::regex frame(R"re(File "([^"]+)", line ([0-9]+) in (\S+))re");
    std::smatch m;
    if (!std::regex_search(line, m, frame)) return std::nullopt;
    std::string path = m[1].str();
    // With one kind of slash, a single search for the last one finds the file name in either style
    // of path.
    std::replace(path.begin(), path.end(), '\\', '/');
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) path = path.substr(slash + 1);
    return path + ":" + m[2].str() + " " + m[3].str();
}

std::vector<std::string> crash_frames(const std::vector<std::string>& lines, std::size_t limit) {
    std::vector<std::string> frames;
    // The current thread is preferred wherever it stands in the dump; the first other thread or
    // stack heading serves only when there is none.
    auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return starts_with(l, "Current thread"); });
    if (header == lines.end())
        header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return starts_with(l, "Thread ") || starts_with(l, "Stack (most recent");
        });
    if (header == lines.end()) return frames;
    for (auto it = header + 1; it != lines.end(); ++it) {
        if (trim(*it).empty()) break;
        // A frame counts at any indent. Other indented lines are skipped, while an unindented one,
        // like a blank line, ends the stack, so the frames of the next thread are not mixed in.
        if (auto f = short_frame(*it))
            frames.push_back(*f);
        else if (!starts_with(*it, " "))
            break;
        if (frames.size() >= limit) break;
    }
    return frames;
}

std::vector<std::string> exceptions(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // stamped() guarantees 20 characters, so comparing at 20 cannot throw, and a match of the
        // 9 letters makes substr(29) valid.
        if (!stamped(line) || line.compare(20, 9, "EXCEPTION") != 0) continue;
        std::string last = trim(line.substr(29));
        // The block runs to the next stamped line and its last non-blank line wins, since a
        // traceback ends with the error itself. The rest of the EXCEPTION line is used when
        // nothing follows.
        for (std::size_t j = i + 1; j < lines.size() && !stamped(lines[j]); ++j) {
            std::string t = trim(lines[j]);
            if (!t.empty()) last = std::move(t);
        }
        if (!last.empty()) out.push_back(head(last, 160));
    }
    return out;
}

std::pair<Outcome, std::string> outcome(const Session& s) {
    // Looked for first, so a run that has both a fatal marker and a closing line counts as a
    // crash.
    const auto fatal = std::find_if(s.lines.begin(), s.lines.end(), fatal_line);
    if (fatal != s.lines.end()) {
        std::string text = "ล่ม: " + trim(*fatal);
        const std::vector<std::string> frames = crash_frames(s.lines);
        if (!frames.empty()) text += " ที่ " + join(frames, " ← ");
        return {Outcome::Crash, text};
    }
    bool closed = false, ended = false;
    for (const std::string& line : s.lines) {
        // Both flags are gathered over the whole run, because a close call decides the wording
        // even when the main loop's end was logged as well.
        closed = closed || contains(line, "close() ถูกเรียก");
        ended = ended || contains(line, "mainloop จบ");
    }
    if (closed || ended)
        return {Outcome::Ok, std::string("ปิดปกติ (") + (closed ? "กดปิดหน้าต่าง/ระบบสั่งปิด" : "mainloop จบ") + ")"};
    return {Outcome::NoEnd, "ไม่มีบรรทัดจบ (ถูกปิดจากภายนอก เช่น Task Manager/ไฟดับ หรือยังเปิดอยู่)"};
}

std::string describe(const Session& session, bool is_last) {
    auto [kind, text] = outcome(session);
    // The newest run without an end line is taken to be the one still open; a crash or a normal
    // end keeps its own text.
    if (is_last && kind == Outcome::NoEnd) text = "รอบนี้ (ยังเปิดอยู่)";
    const std::vector<std::string> errors = exceptions(session.lines);
    if (!errors.empty()) text += " · error " + std::to_string(errors.size()) + " ครั้ง: " + errors.back();
    return session.start + " → " + text;
}

std::vector<std::string> skill_events(const std::filesystem::path& path, std::size_t count) {
    std::vector<std::string> kept;
    for (const std::string& line : read_lines(path))
        if (!trim(line).empty()) kept.push_back(line);
    if (kept.size() > count) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(count));
    for (std::string& line : kept) {
        // The date and its space take 11 characters, so the line then begins with the time. This
        // comes before the cut, so the 110 characters are not spent on the date.
        if (stamped(line)) line = tail_from(line, 11);
        line = head(line, 110);
    }
    return kept;
}

std::optional<std::string> previous_abnormal(const std::filesystem::path& root) {
    const std::vector<Session> sessions = parse_sessions(read_lines(root / "crash-log.txt"));
    // Also guards the subtraction below, which would wrap round on an unsigned size.
    if (sessions.size() < 2) return std::nullopt;
    const Session& previous = sessions[sessions.size() - 2];
    if (outcome(previous).first == Outcome::Ok) return std::nullopt;
    // Passing false keeps the "no end line" wording; true would call this earlier run still open.
    return describe(previous, false);
}

std::string build_summary(const std::filesystem::path& root, const std::string& version, std::optional<double> now) {
    const std::vector<Session> sessions = parse_sessions(read_lines(root / "crash-log.txt"));
    std::vector<std::string> events = skill_events(root / "skill-events.log");
    const double when = now ? *now : core::system_clock().wall();
    const std::string heading = std::string(HEADING) + " v" + version + " · " + core::local_stamp(when).substr(0, 16);

    std::string session_part = "ไม่มี crash-log.txt";
    if (!sessions.empty()) {
        const std::size_t n = std::min(SESSIONS_SHOWN, sessions.size());
        std::vector<std::string> described;
        for (std::size_t i = 0; i < n; ++i) {
            // With 6 runs and n = 4 this visits 5, 4, 3, 2.
            const std::size_t at = sessions.size() - 1 - i;  // newest first
            described.push_back(describe(sessions[at], at == sessions.size() - 1));
        }
        session_part = "การเปิด-ปิดโปรแกรม (ล่าสุด " + std::to_string(n) + " รอบ): " + join(described, " | ");
    }
    // The text is rebuilt after each dropped event, oldest first. Every repeat removes one, so the
    // loop ends at the latest when none is left.
    for (;;) {
        const std::string event_part =
            events.empty() ? std::string("ไม่มี skill-events.log") : "เหตุการณ์สกิลล่าสุด: " + join(events, " | ");
        const std::string text = heading + " || " + session_part + " || " + event_part;
        if (length(text) > LIMIT && !events.empty()) {
            events.erase(events.begin());
            continue;
        }
        // Cuts something only when the text is still too long with no events left.
        return head(text, LIMIT);
    }
}

}  // namespace report_summary
