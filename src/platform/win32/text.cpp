/*
 * Converts between UTF-8 and UTF-16 in two passes: the first call measures, the second fills a
 * string of exactly that size. Widening is strict and throws on bad input, while narrowing
 * replaces what it cannot convert.
 */
#include "platform/win32/text.h"

#include <climits>
#include <stdexcept>

#include <windows.h>

namespace platform::win32 {

std::wstring widen(std::string_view utf8) {
    // Windows refuses a length of zero, so without this an empty text would be reported as bad
    // UTF-8.
    if (utf8.empty()) return {};
    if (utf8.size() > INT_MAX) throw std::invalid_argument("text too long");
    // With an explicit length the input needs no terminating NUL, and none is counted in the
    // result.
    const int n = static_cast<int>(utf8.size());
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, nullptr, 0);
    if (size <= 0) throw std::invalid_argument("text is not UTF-8");
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, out.data(), size);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    // The Windows call takes an int length, so narrow can throw too, though only for a huge text.
    if (utf16.size() > INT_MAX) throw std::invalid_argument("text too long");
    const int n = static_cast<int>(utf16.size());
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), n, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), n, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace platform::win32
