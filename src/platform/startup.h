#pragma once
// What the program is started with, as UTF-8 text on every system: its arguments and its
// environment. On Windows the narrow forms the C runtime offers hold the ANSI code page's
// text, which cannot spell every name (Thai ones, say), so both are read from the wide forms.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The arguments, the program first. On Windows, argc and argv are ignored: the arguments
// come from the wide command line, split by the system's rules.
std::vector<std::string> program_arguments(int argc, char** argv);

// The variable's value; none when it is not set.
std::optional<std::string> environment_variable(const char* name);

// An environment to read variables from: the process's own, or one a test makes up.
using Env = std::function<std::optional<std::string>(const char* name)>;
// The process's own, read through environment_variable: UTF-8 on every system, since a Thai
// user name is part of LOCALAPPDATA.
inline Env process_env() {
    return [](const char* name) { return environment_variable(name); };
}

}  // namespace platform
