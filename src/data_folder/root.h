#pragma once
// The data folder: where every file the program keeps lives, chosen once at start.
#include <filesystem>

#include "platform/startup.h"

namespace data_folder {

// The program's folder in the local application-data folder: the data folder, which the
// updater's versions folder lies in too.
inline constexpr const char* PROGRAM_FOLDER = "SorelFishingBot";

// The folder PROGRAM_FOLDER in the local application-data folder: LOCALAPPDATA where it
// is set, else $XDG_DATA_HOME, else ~/.local/share, else the home folder itself.
std::filesystem::path resolve_root(const platform::Env& env);

// ROOT: set once at start (created with its parents), read by everything that keeps a file.
// Throws std::filesystem::filesystem_error when the folder cannot be created.
void init_root(const std::filesystem::path& root);
const std::filesystem::path& root();

}  // namespace data_folder
