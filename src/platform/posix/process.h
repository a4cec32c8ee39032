#pragma once
// Child processes on POSIX systems: started straight from an argument vector, never through a
// shell, so no argument can change what runs.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::posix {

// An empty folder keeps ours as the child's working folder.
ProcessResult run_process(const std::vector<std::string>& argv, double timeout_seconds,
                          const std::filesystem::path& folder = {});

// Starts the child in a session of its own, not waited for (it outlives us).
void start_process(const std::vector<std::string>& argv, const std::filesystem::path& folder);

}  // namespace platform::posix
