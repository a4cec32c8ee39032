#pragma once
// The native fault dump of Windows: an unhandled exception in any thread, or an abort, writes a
// marker line and the stacks of all threads (the faulting one first, as "Current thread") to
// the file behind an already open C runtime descriptor. Then the system's own handling goes on
// (the process ends as the fault would end it); after a stack overflow, which leaves no stack
// for that, the process ends at once with the exception's code as its status.
#include <filesystem>

namespace platform::win32 {

// Opens the file for appending, created when missing, as a C runtime descriptor; -1 when it
// cannot be opened. Every write lands at the end of the file as it is then, and other processes
// may read, append to and empty it meanwhile.
int open_append(const std::filesystem::path& path);

// True when installed; false for a descriptor with no file behind it. A later call redirects
// the dump to the new descriptor.
bool install_fault_handler(int fd);

}  // namespace platform::win32
