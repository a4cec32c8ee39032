#include "core/new_file.h"

namespace core {

// glibc: "x" is O_EXCL, "e" is O_CLOEXEC.
std::FILE* create_new_file(const std::filesystem::path& path) { return std::fopen(path.c_str(), "wbxe"); }

}  // namespace core
