#pragma once
// Texts cross into Win32 as UTF-16 (the ...W calls), so Thai user names and folders work.
#include <string>
#include <string_view>

namespace platform::win32 {

// Throws std::invalid_argument for bytes that are not UTF-8.
std::wstring widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

}  // namespace platform::win32
