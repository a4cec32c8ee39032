/*
 * Starts children with posix_spawnp and, for run_process, polls until the child ends or the
 * deadline passes. Both public calls go through spawn and differ in the flag they pass: a new
 * process group for a child that is waited for, a new session for one left to itself. On a
 * time-out the whole group is killed and the child reaped before the result is returned.
 */
#include "platform/posix/process.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::posix {
namespace {

ProcessResult finished(int status) {
    ProcessResult r;
    if (WIFEXITED(status)) {
        r.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // A child ended by SIGKILL (9) gives 137.
        r.exit_code = 128 + WTERMSIG(status);
    }
    return r;
}

pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& folder, short flags) {
    if (argv.empty()) throw std::invalid_argument("run_process: empty argument list");
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end in a null pointer; the others borrow argv's strings, which
    // outlive the call.
    args.push_back(nullptr);

    posix_spawnattr_t attrs;
    posix_spawnattr_init(&attrs);
    posix_spawnattr_setflags(&attrs, flags);
    // Group 0 means a new group numbered by the child's pid, which kill(-pid) relies on; it counts
    // only with POSIX_SPAWN_SETPGROUP.
    posix_spawnattr_setpgroup(&attrs, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    // posix_spawnp reports a program that cannot be executed as its own error.
    const int rc = ::posix_spawnp(&pid, args[0], &actions, &attrs, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attrs);
    if (rc != 0) {
        throw Error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    return pid;
}

}  // namespace

void start_process(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
    spawn(argv, folder, POSIX_SPAWN_SETSID);
}

ProcessResult run_process(const std::vector<std::string>& argv, double timeout_seconds,
                          const std::filesystem::path& folder) {
    // Its own process group, so that a time-out also ends whatever the child started.
    const pid_t pid = spawn(argv, folder, POSIX_SPAWN_SETPGROUP);

    using clock = std::chrono::steady_clock;
    // A zero or negative time-out puts the deadline at now, yet the child still gets one look.
    const auto deadline =
        clock::now() + std::chrono::duration_cast<clock::duration>(
                           std::chrono::duration<double>(timeout_seconds > 0 ? timeout_seconds : 0));
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        int status = 0;
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) return finished(status);
        if (w < 0 && errno != EINTR) throw Error(std::string("waitpid: ") + std::strerror(errno));
        if (clock::now() >= deadline) break;
        std::this_thread::sleep_for(pause);
        // Doubles from 200 us up to 12.8 ms: short children are noticed quickly, long ones cost
        // little polling.
        if (pause < std::chrono::milliseconds(10)) pause *= 2;
    }
    ::kill(-pid, SIGKILL);
    // Reaps the killed child so that no zombie stays; its status is dropped.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ProcessResult r;
    r.timed_out = true;
    r.exit_code = -1;
    return r;
}

}  // namespace platform::posix
