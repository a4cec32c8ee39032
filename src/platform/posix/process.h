#pragma once
// Child processes on POSIX systems: started straight from an argument vector, never through a
// shell, so no argument can change what runs.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::posix {

ProcessResult run_process(const std::vector<std::string>& argv, double timeout_seconds);

}  // namespace platform::posix
