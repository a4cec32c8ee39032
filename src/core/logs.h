#pragma once
// The program's own log files in the data folder. Writing a log never fails towards its
// caller: a full disk or a locked file loses the line, not the feature.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/json_text.h"

namespace core {

// "%Y-%m-%d %H:%M:%S " in local time for the given epoch seconds.
std::string local_stamp(double wall_seconds);

// One text record: the local time stamp, the text, then CRLF.
std::string stamped_line(const std::string& text, double wall_seconds);

// Appends stamped_line(text) to path; when the file is already larger than cap_bytes it is
// emptied first (logs are capped, not rotated). A cap of 0 means no cap.
void append_stamped(const std::filesystem::path& path, const std::string& text, double wall_seconds,
                    std::uintmax_t cap_bytes = 0);

// A JSON-lines log: one compact JSON object per line, emptied before a write once the file
// has grown past its cap. Logs that Windows tools read end their lines with "\r\n".
class JsonlLog {
public:
    JsonlLog(std::filesystem::path path, std::uintmax_t cap_bytes, JsonText form = JsonText::Ascii,
             std::string line_end = "\n")
        : path_(std::move(path)), cap_(cap_bytes), form_(form), line_end_(std::move(line_end)) {}
    void write(const Json& record) const noexcept;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::uintmax_t cap_;
    JsonText form_;
    std::string line_end_;
};

}  // namespace core
