#pragma once
// The loopback HTTPS server of serve.py, started and ended by a test (Linux only). It makes its
// own CA and certificates in a fresh folder; see serve.py for its listeners and its plan file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace test_https {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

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

class Server {
public:
    Server()
        : child_(std::string(PELQ_SOURCE_DIR) + "/tests/https_server/serve.py", "pelq-https", "ports.json",
                 "the test HTTPS server"),
          dir_(child_.dir()),
          ports_(nlohmann::json::parse(slurp(dir_ / "ports.json"))) {}

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port(const std::string& listener) const { return ports_.at(listener).get<int>(); }
    std::string origin(const std::string& listener = "good") const {
        return "https://127.0.0.1:" + std::to_string(port(listener));
    }
    std::string ca_pem() const { return slurp(dir_ / "ca.pem"); }

    // The answer for `path` from now on (see serve.py).
    void plan(const std::string& path, nlohmann::json answer) {
        plan_[path] = std::move(answer);
        const auto tmp = dir_ / "plan.json.tmp";
        std::ofstream(tmp) << plan_.dump();
        std::filesystem::rename(tmp, dir_ / "plan.json");
    }

    // Every request received so far, oldest first.
    std::vector<nlohmann::json> requests() const {
        std::vector<nlohmann::json> out;
        std::istringstream lines(slurp(dir_ / "requests.jsonl"));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) out.push_back(nlohmann::json::parse(line));
        return out;
    }

    // Waits (bounded) until at least n requests arrived; the answer may come after them.
    std::vector<nlohmann::json> wait_for_requests(std::size_t n) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            auto got = requests();
            if (got.size() >= n || std::chrono::steady_clock::now() > until) return got;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    static std::string header(const nlohmann::json& request, const std::string& name) {
        for (const auto& kv : request.at("headers")) {
            std::string k = kv.at(0).get<std::string>();
            for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string want = name;
            for (char& c : want) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (k == want) return kv.at(1).get<std::string>();
        }
        return "<absent>";
    }

private:
    PythonChild child_;
    std::filesystem::path dir_;
    nlohmann::json ports_;
    nlohmann::json plan_ = nlohmann::json::object();
};

}  // namespace test_https
