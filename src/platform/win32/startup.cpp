/*
 * Reads the command line and the environment through the wide Windows calls and hands both out as
 * UTF-8, converted by narrow and widen.
 */
#include "platform/startup.h"

#include <windows.h>
#include <shellapi.h>

#include <stdexcept>

#include "platform/win32/text.h"

namespace platform {

// The parameters of main are ignored in favour of the UTF-16 command line. The program's name
// stays in the list as its first item.
std::vector<std::string> program_arguments(int, char**) {
    int n = 0;
    LPWSTR* list = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    if (list == nullptr) throw std::runtime_error("the command line cannot be read");
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(win32::narrow(list[i]));
    ::LocalFree(list);
    return out;
}

std::optional<std::string> environment_variable(const char* name) {
    std::wstring wide_name;
    try {
        wide_name = win32::widen(name);
    } catch (const std::invalid_argument&) {
        // A name that is not UTF-8 is treated as a variable that is not set.
        return std::nullopt;
    }
    // The process's own block, not the C runtime's copy of it taken at start.
    std::wstring value(256, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            // Set but empty. The error code was cleared before the call so that an old one cannot
            // be mistaken for "not found".
            return std::string();
        }
        // On success n leaves out the NUL. With 256 units, a value of 255 fits; one of 256 answers
        // 257, and the next round has room. The loop also copes with a value that grows between
        // calls.
        if (n < value.size()) {
            value.resize(n);
            return win32::narrow(value);
        }
        value.assign(n, L'\0');  // n counts the terminating NUL here
    }
}

}  // namespace platform
