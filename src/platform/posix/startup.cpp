/*
 * Copies arguments and environment values into owned strings byte for byte; a null argument
 * becomes an empty string.
 */
#include "platform/startup.h"

#include <cstdlib>

namespace platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
    std::vector<std::string> out;
    for (int i = 0; i < argc; ++i) out.emplace_back(argv[i] ? argv[i] : "");
    return out;
}

std::optional<std::string> environment_variable(const char* name) {
    // A variable set to empty text still yields a value.
    if (const char* v = std::getenv(name)) return std::string(v);
    return std::nullopt;
}

}  // namespace platform
