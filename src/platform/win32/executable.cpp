#include "platform/executable.h"

#include <windows.h>

#include <string>

namespace platform {

std::filesystem::path executable_path() {
    // Long-path aware: a Thai user folder can make the path longer than MAX_PATH in UTF-16.
    std::wstring buf(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0 || n >= buf.size()) return {};
    buf.resize(n);
    return std::filesystem::path(buf);
}

}  // namespace platform
