#include "core/new_file.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace core {

std::FILE* create_new_file(const std::filesystem::path& path) {
    const int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    errno = 0;
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        // Out of streams (the mode is fixed): the file just made is ours and would only be
        // litter. Wine's runtime sets no errno for it.
        const int e = errno != 0 ? errno : EMFILE;
        _close(fd);
        _wunlink(path.c_str());
        errno = e;
    }
    return file;
}

bool set_file_permissions(std::FILE*, std::filesystem::perms) { return true; }

// _commit is FlushFileBuffers on the file's handle.
bool flush_to_disk(std::FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

void flush_folder_to_disk(const std::filesystem::path&) {}

}  // namespace core
