#pragma once
// The folder through which a test talks to serve.py: the ports it listens on, the plan it
// answers by and its record of every request. No operating-system call of its own, so the
// Windows tests read the same folder under Wine (as Z:\...) while the server runs on Linux.
#include <chrono>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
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

class ServerFolder {
public:
    // The server must have written its ports.json into `dir` already.
    explicit ServerFolder(std::filesystem::path dir)
        : dir_(std::move(dir)), ports_(nlohmann::json::parse(slurp(dir_ / "ports.json"))) {}

    int port(const std::string& listener) const { return ports_.at(listener).get<int>(); }
    std::string origin(const std::string& listener = "good") const {
        return "https://127.0.0.1:" + std::to_string(port(listener));
    }
    std::string ca_pem() const { return slurp(dir_ / "ca.pem"); }

    // The answer for `path` from now on (see serve.py). The plan is replaced whole, by a rename,
    // so the server never reads half of it.
    void plan(const std::string& path, nlohmann::json answer) {
        plan_[path] = std::move(answer);
        const auto tmp = dir_ / "plan.json.tmp";
        std::ofstream(tmp, std::ios::binary) << plan_.dump();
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

    // A header of a recorded request by its name in any case; "<absent>" when it was not sent.
    static std::string header(const nlohmann::json& request, const std::string& name) {
        const auto lower = [](std::string s) {
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        for (const auto& kv : request.at("headers"))
            if (lower(kv.at(0).get<std::string>()) == lower(name)) return kv.at(1).get<std::string>();
        return "<absent>";
    }

private:
    std::filesystem::path dir_;
    nlohmann::json ports_;
    nlohmann::json plan_ = nlohmann::json::object();
};

}  // namespace test_https
