#pragma once
// A test window of ours (minigame, skill bar, food/water game) run as a child process: it
// prints "window <id> [<id>]" as its first line once its window is up and keeps its score in
// a JSON file that it rewrites atomically. Ended with SIGTERM when the test is done with it.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/files.h"

namespace test_window {

struct TestWindow {
    pid_t pid = -1;
    unsigned long window = 0;  // the first id printed
    unsigned long other = 0;   // the second, for a window that opens two
    std::filesystem::path file;

    // The file's JSON; empty while it is missing or half written.
    nlohmann::json read() const {
        const auto text = core::read_file(file);
        if (!text) return {};
        const auto j = nlohmann::json::parse(*text, nullptr, false);
        return j.is_discarded() ? nlohmann::json{} : j;
    }
    void end() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
    ~TestWindow() { end(); }
};

// Starts args[0] with `args` and waits up to 10 s for its first line. False when it never
// said which window it opened (or said fewer than `ids` of them).
inline bool spawn(TestWindow& w, const std::vector<std::string>& args, int ids = 1) {
    int out[2];
    if (pipe(out) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    w.pid = pid;
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
        char buf[64];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    std::istringstream words(line);
    std::string tag;
    words >> tag >> w.window;
    if (ids > 1) words >> w.other;
    return tag == "window" && !words.fail() && w.window != 0 && (ids < 2 || w.other != 0);
}

}  // namespace test_window
