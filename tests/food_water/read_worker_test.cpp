/*
 * Runs ReadWorker against a fake system whose foreground window, screen grabs, rail probe, reader
 * and clock are set by the test. Most tests stop the worker's thread first and call run()
 * directly, which makes the order of steps repeatable. They check that a job gives either all its
 * reads or an error with none. The last test leaves the thread running and passes jobs through
 * put() and take(), holding one inside its grab to see how waiting and stopping behave.
 */
#include "food_water/read_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "food_water/scripted_recogniser.h"

namespace food_water {
namespace {

constexpr platform::WindowId GAME = 7;

// A fixture that counts what the worker asked of the system.
struct Access {
    std::atomic<platform::WindowId> front{GAME};
    // The foreground answers in turn; after the list runs out, `front`.
    std::vector<platform::WindowId> fronts;
    // Moves on with each foreground question and is guarded by the mutex, since the worker's
    // thread may be the one asking.
    std::size_t next_front = 0;
    std::vector<platform::Box> grabs;
    std::atomic<int> opens{0};
    bool fail_open = false;
    bool rail = false;
    std::mutex mutex;

    // The callbacks hold a pointer to this object, so it must outlive the worker; the tests
    // declare it first for that reason.
    WorkerAccess make() {
        WorkerAccess a;
        a.foreground = [this] {
            std::lock_guard lock(mutex);
            return next_front < fronts.size() ? fronts[next_front++] : front.load();
        };
        a.grab = [this](const platform::Box& b) {
            std::lock_guard lock(mutex);
            grabs.push_back(b);
            // The picture takes its size from the box, so a test can tell from the image which box
            // was read: {300, 10, 340, 30} gives 40x20.
            return cv::Mat(b.height(), b.width(), CV_8UC3, cv::Scalar(10, 10, 10));
        };
        a.rail_probe = [this](const platform::Rect&) { return rail; };
        a.open_reader = [this] {
            // Counted before the failure check, so failed attempts to open show up too.
            ++opens;
            if (fail_open) throw std::runtime_error("model file missing: rec.onnx");
            ScriptedRecogniser r;
            // Two boxes at two passes each use four answers per job: the first job reads 54 twice,
            // and the second gets only empty lines.
            for (int i = 0; i < 8; ++i) r.then_line(i < 4 ? "54%" : "", i < 4 ? 0.99 : 0.0);
            return PercentReader(std::make_unique<ScriptedRecogniser>(r));
        };
        a.now = [] { return 50.0; };
        return a;
    }
};

ReadJob job(int generation) {
    ReadJob j;
    j.generation = generation;
    j.hwnd = GAME;
    // Water comes first although it lies to the right of food, so results sorted by position would
    // show up as a wrong order.
    j.boxes = {{Kind::water, {300, 10, 340, 30}}, {Kind::food, {100, 10, 160, 30}}};
    j.game_rect = {0, 0, 1280, 720};
    return j;
}

TEST(ReadWorker, AGoodJobReadsEveryBoxInOrder) {
    Access access;
    access.rail = false;
    ReadWorker w(access.make());
    w.stop();  // the job runs on this thread
    const ReadResult r = w.run(job(4));
    EXPECT_EQ(r.generation, 4);
    EXPECT_EQ(r.error, std::nullopt);
    EXPECT_EQ(r.started, 50.0);
    EXPECT_FALSE(r.rail_visible);
    ASSERT_EQ(r.reads.size(), 2u);
    EXPECT_EQ(r.reads[0].kind, Kind::water);
    EXPECT_EQ(r.reads[0].value, 54);
    EXPECT_EQ(r.reads[0].image.size(), cv::Size(40, 20));
    EXPECT_EQ(r.reads[1].kind, Kind::food);
    EXPECT_EQ(r.reads[1].value, 54);
    EXPECT_EQ(access.grabs, (std::vector<platform::Box>{{300, 10, 340, 30}, {100, 10, 160, 30}}));

    // An unreadable box is still a good result, with its picture and raw text.
    const ReadResult unreadable = w.run(job(5));
    EXPECT_EQ(unreadable.error, std::nullopt);
    ASSERT_EQ(unreadable.reads.size(), 2u);
    EXPECT_EQ(unreadable.reads[0].value, std::nullopt);
    EXPECT_EQ(unreadable.reads[0].text, " (0.00) /  (0.00)");
    EXPECT_FALSE(unreadable.reads[0].image.empty());
}

// The front window is looked at before the first grab and again after the last. With {GAME, 99}
// the first look passes, both boxes are grabbed, and the second look throws the reads away.
TEST(ReadWorker, FocusLostBeforeOrDuringTheJob) {
    struct Case {
        const char* name;
        std::vector<platform::WindowId> fronts;
        std::size_t grabs;
    };
    const Case cases[] = {
        {"another window in front at the start: nothing grabbed", {99}, 0},
        {"no window in front", {platform::NO_WINDOW}, 0},
        {"the game left during the reads", {GAME, 99}, 2},
    };
    for (const Case& c : cases) {
        Access access;
        access.fronts = c.fronts;
        ReadWorker w(access.make());
        w.stop();
        const ReadResult r = w.run(job(1));
        EXPECT_EQ(r.error, std::string(FOCUS_CHANGED)) << c.name;
        EXPECT_TRUE(r.reads.empty()) << c.name;
        // The fake probe would answer false, so true here is what a failed job reports, not
        // something that was measured.
        EXPECT_TRUE(r.rail_visible) << c.name;
        EXPECT_EQ(access.grabs.size(), c.grabs) << c.name;
    }
}

TEST(ReadWorker, EveryFailureBecomesAnErrorResultAndTheReaderIsTriedAgain) {
    Access access;
    access.fail_open = true;
    ReadWorker w(access.make());
    w.stop();
    const ReadResult r = w.run(job(2));
    EXPECT_EQ(r.error, "model file missing: rec.onnx");
    EXPECT_TRUE(r.reads.empty());
    EXPECT_TRUE(r.rail_visible);
    EXPECT_EQ(r.started, 50.0);
    // The reader is opened before the screen is touched, so a missing model costs no grab.
    EXPECT_TRUE(access.grabs.empty());

    access.fail_open = false;
    EXPECT_EQ(w.run(job(3)).error, std::nullopt);
    // One failed attempt and one good one: the failure was not remembered.
    EXPECT_EQ(access.opens, 2);
    w.run(job(3));
    EXPECT_EQ(access.opens, 2);  // built once, then kept

    // A failing grab, or something that is not even an exception.
    WorkerAccess bad = access.make();
    bad.grab = [](const platform::Box&) -> cv::Mat { throw std::runtime_error("grab refused"); };
    ReadWorker g(bad);
    g.stop();
    EXPECT_EQ(g.run(job(1)).error, "grab refused");
    // An int is not a std::exception, so it has no message to pass on and only a catch-all handler
    // can stop it.
    bad.rail_probe = [](const platform::Rect&) -> bool { throw 42; };
    // Puts the working grab back, so that the probe is the only thing left to fail.
    bad.grab = access.make().grab;
    ReadWorker odd(bad);
    odd.stop();
    EXPECT_EQ(odd.run(job(1)).error, "unknown error");
}

TEST(ReadWorker, TheThreadAnswersEveryJobAndStopsWithAJobInHand) {
    Access access;
    // A gate inside the grab: `entered` tells the test that a job is in hand, and `leave` lets it
    // go on. It starts open so the first job runs straight through.
    std::atomic<bool> entered{false}, leave{true};
    WorkerAccess a = access.make();
    auto grab = a.grab;
    a.grab = [&, grab](const platform::Box& b) {
        entered = true;
        while (!leave) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return grab(b);
    };
    ReadWorker w(a);
    EXPECT_FALSE(w.has_result());
    EXPECT_TRUE(w.put(job(9)));
    std::optional<ReadResult> r;
    // Polls for about 20 seconds at least before giving up, so a lost answer fails the test and
    // does not hang it.
    for (int i = 0; i < 20000 && !r; ++i) {
        r = w.take();
        if (!r) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(r);
    EXPECT_EQ(r->generation, 9);
    EXPECT_EQ(r->error, std::nullopt);

    // While one job is being read, one more may wait; stopping then lets the job in hand end.
    leave = false;
    entered = false;
    ASSERT_TRUE(w.put(job(12)));
    while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Waiting for `entered` matters here: until the worker has picked up job 12, that job could
    // still hold the only waiting place and 13 would be refused.
    EXPECT_TRUE(w.put(job(13)));
    EXPECT_FALSE(w.put(job(14)));
    // The gate is opened from a second thread because this one goes straight on into stop() while
    // the grab is still held.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        leave = true;
    });
    w.stop();
    release.join();
    EXPECT_FALSE(w.put(job(15)));
}

}  // namespace
}  // namespace food_water
