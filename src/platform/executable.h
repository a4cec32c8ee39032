#pragma once
// Where the running program lies, for the files a release ships beside it (icons, the text
// recogniser's models). Any thread.
#include <filesystem>

namespace platform {

// The running executable's full path; empty when the system cannot tell.
std::filesystem::path executable_path();

}  // namespace platform
