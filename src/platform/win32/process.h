#pragma once
// Child processes: started from an argument vector with no shell and no console window, and
// killed together with whatever they started when their time is up.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::win32 {

// Waits at most timeout_seconds; a child still running then is ended with everything it
// started (timed_out, exit_code -1). Throws Error when the program cannot be started,
// std::invalid_argument for an empty argv, a text that is not UTF-8 or holds a NUL. The
// program is looked up as CreateProcessW does: callers pass a full path.
// An empty folder keeps ours as the child's working folder.
ProcessResult run_process(const std::vector<std::string>& argv, double timeout_seconds,
                          const std::filesystem::path& folder = {});

// Starts the child outside any job of ours and does not wait for it.
void start_process(const std::vector<std::string>& argv, const std::filesystem::path& folder);

}  // namespace platform::win32
