#pragma once
// Counts the Win32 calls that this test program makes through its import table, for the calls
// that matter to the fishing round's cost: while a CallCount lives, each listed function goes
// through a counting wrapper. Calls a system library makes inside itself, and functions looked
// up at run time (GetProcAddress), are not seen. GUI thread only; one CallCount at a time.
#include <map>
#include <string>

namespace pelq_test {

class CallCount {
public:
    // Throws std::runtime_error when a listed function is not in the import table.
    CallCount();
    ~CallCount();
    CallCount(const CallCount&) = delete;
    CallCount& operator=(const CallCount&) = delete;

    // Every counted function by name, with its calls since construction or the last reset.
    std::map<std::string, int> counts() const;
    void reset();
};

}  // namespace pelq_test
