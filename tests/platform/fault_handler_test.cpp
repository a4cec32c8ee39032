// A fatal fault in any thread leaves the fatal-error line and the faulting thread's frames in
// the crash file, in the form the log summary reads, and the process still ends by the fault.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/posix/fault_handler.h"

namespace {

[[gnu::noinline]] int overflow(int depth) {
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    if (depth > 100000000) return 0;  // never: the stack runs out long before
    return overflow(depth + 1) + pad[0];
}

enum class Fault { SegvMain, SegvThread, Abort, StackOverflow };

struct Case {
    const char* name;
    Fault fault;
    int signal;
    const char* cause;
};

// Runs the fault in a child process and returns the crash file's text and the wait status.
std::string crash_in_child(Fault fault, int* status) {
    char path[] = "/tmp/pelq-fault-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // The crash log is opened for appending and held open for the handler.
        const int log = open(path, O_WRONLY | O_APPEND);
        if (log < 0 || !platform::posix::install_fault_handler(log)) _exit(90);
        const char start[] = "2026-01-01 00:00:00 --- start ---\r\n";
        if (write(log, start, sizeof start - 1) < 0) _exit(91);
        switch (fault) {
            case Fault::SegvMain: raise(SIGSEGV); break;
            case Fault::SegvThread: std::thread([] { raise(SIGSEGV); }).join(); break;
            case Fault::Abort: std::abort();
            case Fault::StackOverflow: overflow(0); break;
        }
        _exit(92);  // not reached: the fault ends the process
    }
    waitpid(pid, status, 0);
    close(fd);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path);
    return text.str();
}

TEST(FaultHandler, WritesTheMarkerAndTheFaultingThreadsFrames) {
    const Case cases[] = {
        {"segfault on the main thread", Fault::SegvMain, SIGSEGV, "Segmentation fault"},
        {"segfault on another thread", Fault::SegvThread, SIGSEGV, "Segmentation fault"},
        {"abort", Fault::Abort, SIGABRT, "Aborted"},
        {"stack overflow", Fault::StackOverflow, SIGSEGV, "Segmentation fault"},
    };
    const std::regex frame(R"(File "[^"]+", line [0-9]+ in \S+)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        const std::string text = crash_in_child(c.fault, &status);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signal);

        std::istringstream lines(text);
        std::string line;
        bool marker = false, header = false;
        int frames = 0;
        while (std::getline(lines, line)) {
            if (line.rfind(std::string(platform::FATAL_MARKER) + ": " + c.cause, 0) == 0) marker = true;
            if (marker && line.rfind("Current thread ", 0) == 0) header = true;
            if (header && line.rfind(" ", 0) == 0 && std::regex_search(line, frame)) ++frames;
        }
        EXPECT_TRUE(marker) << text;
        EXPECT_TRUE(header) << text;
        EXPECT_GE(frames, 1) << text;
        // The start line written before the fault is kept.
        EXPECT_EQ(text.rfind("2026-01-01 00:00:00 --- start ---\r\n", 0), 0u);
    }
}

TEST(FaultHandler, RefusesAClosedDescriptor) {
    EXPECT_FALSE(platform::posix::install_fault_handler(-1));
}

}  // namespace
