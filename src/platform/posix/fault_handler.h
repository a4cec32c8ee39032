#pragma once
// The fault dump of POSIX systems: on a fatal signal of any thread, a FATAL_MARKER line and
// the faulting thread's frames go to an already open file, written with async-signal-safe
// calls only; then the signal's default action ends the process.

#include <filesystem>

namespace platform::posix {

// Opens the file write-only for appending, created with mode 0644 when missing; -1 on failure.
int open_append(const std::filesystem::path& path);

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack
// (so a stack overflow is dumped too). A later call redirects the dump to the new descriptor.
bool install_fault_handler(int fd);

}  // namespace platform::posix
