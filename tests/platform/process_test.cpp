// Child processes: exit status, time-out, arguments passed as given, and programs that are not
// there.
#include <chrono>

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

TEST(RunProcess, AMissingProgramOrEmptyArgvIsAnError) {
    EXPECT_THROW(run_process({"/nonexistent/pelq-no-such-program"}, 5), platform::Error);
    EXPECT_THROW(run_process({}, 5), std::invalid_argument);
}

}  // namespace
