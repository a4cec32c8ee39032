/*
 * Resolves Linux's /proc/self/exe link to the running program's file; failure gives an empty path.
 */
#include "platform/executable.h"

#include <system_error>

namespace platform {

std::filesystem::path executable_path() {
    std::error_code ec;
    auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe;
}

}  // namespace platform
