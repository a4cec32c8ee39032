#pragma once
// The file calls of the atomic write that differ by OS (CMake picks posix/ or windows/): the C
// runtime that mingw-w64 links by default refuses fopen's "x" mode, and each system has its own
// way to put a file on the disk.
#include <cstdio>
#include <filesystem>

namespace core {

// Creates the file and opens it for binary writing, failing with errno EEXIST when anything
// of that name exists, so a made-up name never lands on a user's file. The handle is not
// inherited by child processes. Null with errno set on failure, and then no file is left.
std::FILE* create_new_file(const std::filesystem::path& path);

// Gives the open file the permission bits `perms` (perms::all at most). Windows knows only the
// read-only attribute, which a file the atomic write replaces never has, so there it does
// nothing. False with errno set on failure.
bool set_file_permissions(std::FILE* file, std::filesystem::perms perms);

// Writes out the stream's buffer and waits until the system has the bytes on the disk, so a
// power cut after a later rename finds them there. False with errno set on failure.
bool flush_to_disk(std::FILE* file);

// Puts the folder's entries on the disk, so a rename into it survives a power cut. Best effort:
// some file systems refuse it, and the rename it follows cannot be undone. Nothing on Windows,
// where the file system journals the rename itself.
void flush_folder_to_disk(const std::filesystem::path& folder);

}  // namespace core
