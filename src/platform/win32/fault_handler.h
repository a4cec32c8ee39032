#pragma once
// The native fault dump of Windows: an unhandled exception in any thread, or an abort, writes a
// marker line and the stacks of all threads (the faulting one first, as "Current thread") to
// the file behind an already open C runtime descriptor. Then the system's own handling goes on
// (the process ends as the fault would end it).
namespace platform::win32 {

// True when installed; false for a descriptor with no file behind it. A later call redirects
// the dump to the new descriptor.
bool install_fault_handler(int fd);

}  // namespace platform::win32
