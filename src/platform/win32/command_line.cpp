/*
 * Checks the whole vector before building anything, then wraps the program name as it stands and
 * passes each later argument through quote_argument, with one blank in front.
 */
#include "platform/win32/command_line.h"

#include <stdexcept>

namespace platform::win32 {

std::wstring quote_argument(const std::wstring& arg) {
    // An empty argument still needs its quotes, or it would vanish from the child's list.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    // Backslashes are held back until the next character is known: two before a quote become five,
    // two before a letter stay two.
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes before a quote are escapes: double them, then escape the quote.
            out.append(2 * backslashes + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    // The closing quote follows: backslashes before it must be doubled too.
    out.append(2 * backslashes, L'\\');
    out.push_back(L'"');
    return out;
}

std::wstring command_line(const std::vector<std::wstring>& argv) {
    if (argv.empty()) throw std::invalid_argument("run_process: empty argument list");
    for (const auto& a : argv) {
        // CreateProcessW reads the line up to the first NUL, so later arguments would be lost.
        if (a.find(L'\0') != std::wstring::npos) {
            throw std::invalid_argument("run_process: argument holds a NUL character");
        }
    }
    const std::wstring& program = argv[0];
    if (program.empty() || program.find(L'"') != std::wstring::npos) {
        throw std::invalid_argument("run_process: not a program path");
    }
    std::wstring line = L"\"" + program + L"\"";
    for (std::size_t i = 1; i < argv.size(); ++i) {
        line.push_back(L' ');
        line += quote_argument(argv[i]);
    }
    return line;
}

}  // namespace platform::win32
