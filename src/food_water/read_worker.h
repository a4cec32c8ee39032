#pragma once
// The food/water tab's one background thread: it grabs the two number boxes, reads them, asks
// whether the fishing rail shows, checks before and after that the game is in front, and hands
// back one result per job. It decides nothing and touches no widget; the tab's tick puts jobs
// and drains results without waiting.
//
// The worker owns the only PercentReader of the tab, built on the first job (so starting the
// program loads no model). Every error of a job becomes an error result, so a job once taken is
// always answered. stop() (also run by the destructor) lets the job in hand finish, then joins
// the thread: nothing of the recogniser or of the platform layer runs after it returns.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "core/bounded_queue.h"
#include "food_water/kind.h"
#include "food_water/percent.h"
#include "platform/platform.h"

namespace food_water {

// The game was not the window in front at one of the two focus tests of a job.
class FocusChanged : public std::runtime_error {
public:
    FocusChanged() : std::runtime_error("focus_changed") {}
};

// ReadResult::error of a job that met FocusChanged.
inline constexpr const char* FOCUS_CHANGED = "focus_changed";

struct ReadJob {
    int generation = 0;
    platform::WindowId hwnd = platform::NO_WINDOW;
    // The boxes in screen pixels, grabbed in this order.
    std::vector<std::pair<Kind, platform::Box>> boxes;
    platform::Rect game_rect;  // the game's client area, for the rail probe
};

// What one box gave.
struct KindRead {
    Kind kind = Kind::food;
    cv::Mat image;  // the grab, 8-bit RGB, the box's size
    std::optional<int> value;
    std::string text;  // the reader's raw text
};

struct ReadResult {
    int generation = 0;
    // Monotonic seconds just before the first grab; for an error result, when it was handled.
    double started = 0;
    std::vector<KindRead> reads;  // in the job's box order; empty in an error result
    std::optional<std::string> error;  // none, FOCUS_CHANGED, or the failure's message
    bool rail_visible = true;          // true in every error result
};

// What the worker thread may call. Each must be safe to call from that thread.
struct WorkerAccess {
    std::function<platform::WindowId()> foreground;
    std::function<cv::Mat(const platform::Box&)> grab;
    std::function<bool(const platform::Rect&)> rail_probe;
    std::function<PercentReader()> open_reader;
    std::function<double()> now;  // monotonic seconds
};

class ReadWorker {
public:
    // Starts the thread; it waits for the first job.
    explicit ReadWorker(WorkerAccess access);
    ~ReadWorker();
    ReadWorker(const ReadWorker&) = delete;
    ReadWorker& operator=(const ReadWorker&) = delete;

    // Hands over a job without waiting; false when one is still queued or after stop().
    bool put(ReadJob job) { return jobs_.try_put(std::move(job)); }
    // A result, without waiting.
    std::optional<ReadResult> take() { return results_.try_take(); }
    bool has_result() const { return !results_.empty(); }

    // Ends the thread once the job in hand (if any) is done; idempotent.
    void stop();

    // One job from start to its result, on the calling thread; what the thread runs.
    ReadResult run(const ReadJob& job);

private:
    void loop();

    WorkerAccess access_;
    std::optional<PercentReader> reader_;
    core::BoundedQueue<ReadJob> jobs_{1};
    core::BoundedQueue<ReadResult> results_{2};
    std::thread thread_;
};

}  // namespace food_water
