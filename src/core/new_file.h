#pragma once
// Exclusive creation of a file, the one call that differs by OS (CMake picks posix/ or
// windows/): the C runtime that mingw-w64 links by default refuses fopen's "x" mode.
#include <cstdio>
#include <filesystem>

namespace core {

// Creates the file and opens it for binary writing, failing with errno EEXIST when anything
// of that name exists, so a made-up name never lands on a user's file. The handle is not
// inherited by child processes. Null with errno set on failure.
std::FILE* create_new_file(const std::filesystem::path& path);

}  // namespace core
