#pragma once
// A recorder on a fake clock with a sender the test answers, and helpers to wait for what the
// worker posts.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/recorder.h"

namespace recorder_test {

struct Sender : std::enable_shared_from_this<Sender> {
    std::mutex mutex;
    std::condition_variable released;
    std::vector<core::Json> reports;
    bool hold = false;
    core::Json answer = {{"ok", true}, {"id", "0123456789ab"}};
    std::string fail;

    // Holds the sender alive: a worker may still be in it after its recorder is gone.
    diagnostics::Sender fn() {
        return [self = shared_from_this(), this](const core::Json& report) {
            std::unique_lock<std::mutex> lock(mutex);
            reports.push_back(report);
            released.wait(lock, [&] { return !hold; });
            if (!fail.empty()) throw std::runtime_error(fail);
            return answer;
        };
    }
    std::size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return reports.size();
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            hold = false;
        }
        released.notify_all();
    }
};

// Bounded: a worker that takes this long is broken.
inline bool wait_until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Every text waiting now.
inline std::vector<std::string> drain(diagnostics::Recorder& r) {
    std::vector<std::string> out;
    while (auto t = r.messages().try_take()) out.push_back(*t);
    return out;
}

// Texts until `n` have come (or the wait gives up).
inline std::vector<std::string> wait_texts(diagnostics::Recorder& r, std::size_t n) {
    std::vector<std::string> out;
    wait_until([&] {
        while (auto t = r.messages().try_take()) out.push_back(*t);
        return out.size() >= n;
    });
    return out;
}

inline cv::Mat picture(int w = 1144, int h = 208) { return cv::Mat(h, w, CV_8UC3, cv::Scalar(40, 120, 200)); }

inline core::Json meta(bool rail = true, int candidates = 0, core::Json label = nullptr, core::Json latched = nullptr,
                       bool preview = false) {
    core::Json m = core::Json::object();
    if (rail) m["candidate_count"] = candidates;
    m["label"] = label;
    m["latched"] = latched;
    m["input_reason"] = "sent";
    m["rail"] = rail;
    m["preview"] = preview;
    return m;
}

}  // namespace recorder_test
