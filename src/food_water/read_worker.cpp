/*
 * Takes read jobs from one bounded queue, runs each through the injected platform calls and puts
 * the outcome in a second queue. The worker thread does this in loop(), and closing the queues is
 * what ends it.
 */
#include "food_water/read_worker.h"

#include "core/attempts.h"

namespace food_water {

ReadWorker::ReadWorker(WorkerAccess access) : access_(std::move(access)) {
    // Started only here, once access_ and both queues are built, because loop() uses them at once.
    thread_ = std::thread([this] { loop(); });
}

ReadWorker::~ReadWorker() { stop(); }

void ReadWorker::stop() {
    // Both queues close before the join, so that the loop cannot stay waiting on either of them.
    jobs_.close();
    results_.close();
    if (thread_.joinable()) thread_.join();
}

void ReadWorker::loop() {
    while (std::optional<ReadJob> job = jobs_.take()) {
        if (!results_.put(run(*job))) break;
    }
    // The recogniser goes with the thread that used it.
    reader_.reset();
}

ReadResult ReadWorker::run(const ReadJob& job) {
    ReadResult r;
    r.generation = job.generation;
    auto failed = [&](std::string message) {
        r.started = 0;
        try {
            // The clock itself may be what failed; started then stays 0 and the error is still
            // reported.
            r.started = access_.now();
        } catch (...) {
        }
        r.reads.clear();
        r.error = std::move(message);
        r.rail_visible = true;
    };
    try {
        if (!reader_) reader_.emplace(access_.open_reader());
        if (access_.foreground() != job.hwnd) throw FocusChanged();
        r.started = access_.now();
        for (const auto& [kind, box] : job.boxes) {
            KindRead read;
            read.kind = kind;
            read.image = access_.grab(box);
            Reading seen = reader_->read(read.image);
            read.value = seen.value;
            read.text = std::move(seen.raw);
            r.reads.push_back(std::move(read));
        }
        r.rail_visible = access_.rail_probe(job.game_rect);
        // Another window may have come in front during the grabs, so the reads made so far are
        // dropped.
        if (access_.foreground() != job.hwnd) throw FocusChanged();
    } catch (const FocusChanged&) {
        failed(FOCUS_CHANGED);
    } catch (...) {
        // Whatever it was, the tick must hear of it, or its read would stay in flight.
        failed(core::message_of(std::current_exception()));
    }
    return r;
}

}  // namespace food_water
