#include "core/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

// glibc: "x" is O_EXCL, "e" is O_CLOEXEC.
std::FILE* create_new_file(const std::filesystem::path& path) { return std::fopen(path.c_str(), "wbxe"); }

bool set_file_permissions(std::FILE* file, std::filesystem::perms perms) {
    return ::fchmod(::fileno(file), static_cast<mode_t>(perms & std::filesystem::perms::all)) == 0;
}

bool flush_to_disk(std::FILE* file) { return std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0; }

void flush_folder_to_disk(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace core
