/*
 * Appends records to log files, opening the file anew for each one, so no handle is held between
 * writes. Stamped text and JSON records both end in append_line, which applies the cap.
 */
#include "core/logs.h"

#include <cmath>
#include <ctime>
#include <fstream>
#include <system_error>

namespace core {
namespace {

void append_line(const std::filesystem::path& path, const std::string& line, std::uintmax_t cap) noexcept {
    try {
        std::error_code ec;
        // The size is checked before writing, so one record may carry the file past the cap. A
        // failed file_size returns the largest number; testing ec after it keeps such an error
        // from emptying the log.
        bool over = cap > 0 && std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) > cap && !ec;
        std::ofstream out(path, std::ios::binary | (over ? std::ios::trunc : std::ios::app));
        if (!out) return;
        out << line;
    } catch (...) {
        // A lost log line must never stop a feature.
    }
}

}  // namespace

std::string local_stamp(double wall_seconds) {
    auto t = static_cast<std::time_t>(std::floor(wall_seconds));
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S ", &tm);
    return buf;
}

std::string stamped_line(const std::string& text, double wall_seconds) {
    return local_stamp(wall_seconds) + text + "\r\n";
}

void append_stamped(const std::filesystem::path& path, const std::string& text, double wall_seconds,
                    std::uintmax_t cap_bytes) {
    append_line(path, stamped_line(text, wall_seconds), cap_bytes);
}

void JsonlLog::write(const Json& record) const noexcept {
    // Building the line can throw before append_line is entered, and an exception leaving a
    // noexcept function would end the program.
    try {
        append_line(path_, dump(record, form_) + line_end_, cap_);
    } catch (...) {
    }
}

}  // namespace core
