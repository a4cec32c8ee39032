#pragma once
// Repointing the program's shortcuts (desktops, Start menus, the pinned taskbar) at one
// executable, by a PowerShell script built here as text and run hidden; a marker file in the
// version folder records that a version's shortcuts were repointed.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "updater/install.h"

namespace updater {

inline constexpr const char* SHORTCUT_NAME = "Pelq Fishing.lnk";
inline constexpr const char* SHORTCUT_MARKER = "shortcuts.done";
inline constexpr double SHORTCUT_TIMEOUT_SECONDS = 30.0;

// `text` as a single-quoted PowerShell literal. PowerShell takes the typographic quotes
// U+2018, U+2019, U+201A and U+201B for "'" as well, so each of them is doubled too.
std::string literal(std::string_view text);

// The whole script for `exe` (UTF-8). Pure.
std::string shortcut_script(const std::filesystem::path& exe);

// The script's text as UTF-16LE without byte-order mark, then standard Base64: what
// -EncodedCommand takes.
std::string encode_command(std::string_view script);

// SystemRoot/System32/WindowsPowerShell/v1.0/powershell.exe. Throws MissingVariable.
std::filesystem::path powershell(const Env& env);

// version folder/shortcuts.done when exe is ".../sorelfishingbot/versions/<any>/<any>/
// SorelFishingBot.exe" (letter case ignored), else none. Looks at nothing on disk.
std::optional<std::filesystem::path> shortcut_marker(const std::filesystem::path& exe);

// Writes `version` into exe's marker when it has one; a file-system error is ignored.
void mark_shortcuts(const std::filesystem::path& exe, std::string_view version);

// Runs the script for exe (hidden, at most 30 s), then writes the marker. Throws
// MissingVariable, platform::Error, std::runtime_error for a time-out or a non-zero exit.
// Blocks its caller.
void shortcut(platform::Platform& os, const Env& env, const std::filesystem::path& exe, std::string_view version);

// The start-up repair: when exe (the running executable when empty) is an installed version
// whose marker is missing and exe exists, starts one detached thread that runs shortcut() and
// swallows its errors, and returns true; false in every other case. Never throws or blocks.
// `os` must outlive the thread (the program's platform lives until the process ends).
bool ensure_shortcuts(platform::Platform& os, const Env& env, std::string_view version,
                      const std::filesystem::path& exe = {});

}  // namespace updater
