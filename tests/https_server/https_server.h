#pragma once
// The loopback HTTPS server of serve.py, started and ended by a test (Linux only). It makes its
// own CA and certificates in a fresh folder; see serve.py for its listeners and its plan file,
// and server_folder.h for how a test reads and plans it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "https_server/server_folder.h"

namespace test_https {

// A Python script run as a child with a fresh folder of its own as its one argument. Its
// standard input stays open while the object lives (the script ends when it closes); the
// constructor waits, generously, for the script to write `ready` into the folder.
class PythonChild {
public:
    PythonChild(const std::string& script, const std::string& prefix, const std::string& ready,
                const std::string& what) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[0], 0);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execlp("python3", "python3", script.c_str(), dir_.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[0]);
        stdin_ = fds[1];
        // Making keys and starting listeners takes a second or two.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(dir_ / ready)) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                end();
                throw std::runtime_error(what + " did not start");
            }
            if (std::chrono::steady_clock::now() > until) {
                end();
                throw std::runtime_error(what + " is late");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~PythonChild() { end(); }
    PythonChild(const PythonChild&) = delete;
    PythonChild& operator=(const PythonChild&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

private:
    void end() {
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int stdin_ = -1;
};

// The server of serve.py, started for the object's life, seen through its folder.
class Server : public ServerFolder {
public:
    Server() : Server(std::make_unique<PythonChild>(std::string(PELQ_SOURCE_DIR) + "/tests/https_server/serve.py",
                                                    "pelq-https", "ports.json", "the test HTTPS server")) {}

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

private:
    // The child is started before its folder is read.
    explicit Server(std::unique_ptr<PythonChild> child) : ServerFolder(child->dir()), child_(std::move(child)) {}

    std::unique_ptr<PythonChild> child_;
};

}  // namespace test_https
