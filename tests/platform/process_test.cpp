// Child processes: exit status, time-out, arguments passed as given, and programs that are not
// there.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix/process.h"

namespace {

using platform::posix::run_process;

TEST(RunProcess, GivesTheExitStatus) {
    const struct {
        std::vector<std::string> argv;
        int code;
    } cases[] = {
        {{"true"}, 0},
        {{"false"}, 1},
        {{"/bin/sh", "-c", "exit 7"}, 7},
        {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.back());
        const auto r = run_process(c.argv, 30);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, c.code);
    }
}

TEST(RunProcess, ArgumentsReachTheProgramLiterally) {
    // Blanks, quotes, semicolons and substitutions stay one argument, never shell text.
    const std::string tricky = "a b;$(exit 9) 'q' \"d\" `x` | > *";
    const auto r = run_process({"/bin/sh", "-c", "[ \"$1\" = \"$2\" ] && [ $# -eq 2 ]", "sh", tricky,
                                tricky},
                               30);
    EXPECT_EQ(r.exit_code, 0);
}

TEST(RunProcess, KillsAChildThatOutlivesItsTimeOut) {
    const auto start = std::chrono::steady_clock::now();
    const auto r = run_process({"sleep", "30"}, 0.2);
    EXPECT_TRUE(r.timed_out);
    // Killed, not waited for: well before the sleep would have ended.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(RunProcess, ATimeOutAlsoEndsWhatTheChildStarted) {
    char path[] = "/tmp/pelq-grandchild-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The grandchild writes its pid, then would outlive the child by far.
    const auto r = run_process({"/bin/sh", "-c", "sleep 30 & echo $! > \"$1\"; wait", "sh", path}, 1.0);
    EXPECT_TRUE(r.timed_out);
    std::ifstream in(path);
    pid_t grandchild = 0;
    in >> grandchild;
    std::remove(path);
    ASSERT_GT(grandchild, 0);
    // Killed with the group; it may linger a moment as a zombie of init.
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
        std::string pid_field, name, state;
        gone = !(stat >> pid_field >> name >> state) || state == "Z";
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone);
}

TEST(RunProcess, RunsInTheGivenFolderAndAStartedChildIsNotWaitedFor) {
    char pattern[] = "/tmp/pelq-process-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    EXPECT_EQ(run_process({"/bin/sh", "-c", "pwd > here.txt"}, 30, dir).exit_code, 0);
    std::ifstream here(dir + "/here.txt");
    std::string line;
    std::getline(here, line);
    EXPECT_EQ(line, dir);

    // The child waits for a file made only after start_process returned, so waiting for the
    // child would never end.
    platform::posix::start_process(
        {"/bin/sh", "-c", "while [ ! -e go ]; do sleep 0.05; done; pwd > started.txt"}, dir);
    std::ofstream(dir + "/go").put('1');
    bool written = false;
    for (int i = 0; i < 600 && !written; ++i) {
        written = std::ifstream(dir + "/started.txt").good();
        if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(written);
    EXPECT_THROW(platform::posix::start_process({"/nonexistent/pelq-no-such-program"}, dir), platform::Error);
    std::remove((dir + "/here.txt").c_str());
    std::remove((dir + "/started.txt").c_str());
    std::remove((dir + "/go").c_str());
    ::rmdir(dir.c_str());
}

TEST(RunProcess, AMissingProgramOrEmptyArgvIsAnError) {
    EXPECT_THROW(run_process({"/nonexistent/pelq-no-such-program"}, 5), platform::Error);
    EXPECT_THROW(run_process({}, 5), std::invalid_argument);
}

}  // namespace
