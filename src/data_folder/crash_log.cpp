#include "data_folder/crash_log.h"

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <memory>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "core/clock.h"
#include "core/logs.h"
#include "core/utf8.h"
#include "data_folder/root.h"
#include "report_summary/summary.h"

namespace data_folder {
namespace {

// Every line break of a record goes to the file as CRLF.
std::string crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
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
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && d ? std::string(d.get()) : std::string(name);
}

}  // namespace

int open_crash_file(platform::Platform& os, const std::filesystem::path& folder) noexcept {
    try {
        auto path = folder / CRASH_LOG_NAME;
        std::error_code ec;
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
        auto line = core::local_stamp(core::system_clock().wall()) + crlf(text) + "\r\n";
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

std::string utf8_prefix(std::string_view text, std::size_t count) {
    std::u32string points = core::decode_utf8(text);
    if (points.size() > count) points.resize(count);
    return core::encode_utf8(points);
}

std::optional<std::string> previous_abnormal(const std::filesystem::path& folder) {
    return report_summary::previous_abnormal(folder);
}

}  // namespace data_folder
