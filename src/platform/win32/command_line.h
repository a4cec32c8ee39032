#pragma once
// One command line for CreateProcessW from an argument vector. The child splits it back with
// the C runtime's rules, so every argument arrives as given: blanks, quotes and backslashes
// cannot run into a neighbouring argument.
#include <string>
#include <vector>

namespace platform::win32 {

// One argument quoted so that the runtime's parser gives it back unchanged.
std::wstring quote_argument(const std::wstring& arg);

// argv[0] is the program: Windows reads it without backslash escapes, so it is only wrapped
// in quotes. Throws std::invalid_argument for an empty argv, a program name holding a double
// quote (no Windows path can), or any argument holding a NUL.
std::wstring command_line(const std::vector<std::wstring>& argv);

}  // namespace platform::win32
