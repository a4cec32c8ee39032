#pragma once
// The food/water tab on the shared interpreter over the in-memory platform. The "recogniser"
// reads the red level of a box as its percentage (255: nothing legible), so a test sets the
// game's values by painting the fake desktop; it can also hold a read until told to go on.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <unistd.h>

#include "core/area.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/user_error.h"
#include "food_water/food_panel.h"
#include "platform/fake/fake_platform.h"
#include "tk/testing.h"

namespace food_water::testing {

// One clock for the tab and its worker thread, moved by the test.
class SharedClock final : public core::Clock {
public:
    double monotonic() const override { return now_.load(); }
    double wall() const override { return 1.7e9 + now_.load(); }
    void advance(double s) { now_.store(now_.load() + s); }

private:
    std::atomic<double> now_{1000.0};
};

// Reads a box's red level as its value; waits at `gate` while the test holds it.
class LevelRecogniser final : public Recogniser {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool closed = false;
        bool waiting = false;
    };
    explicit LevelRecogniser(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    std::vector<TextLine> recognise(const cv::Mat& bgr) override {
        {
            std::unique_lock lock(gate_->mutex);
            gate_->waiting = gate_->closed;
            gate_->cv.notify_all();
            gate_->cv.wait(lock, [&] { return !gate_->closed; });
            gate_->waiting = false;
        }
        const int level = bgr.at<cv::Vec3b>(bgr.rows / 2, bgr.cols / 2)[2];
        if (level == 255) return {{"", 0.0}};
        return {{std::to_string(level) + "%", 0.99}};
    }

private:
    std::shared_ptr<Gate> gate_;
};

inline constexpr platform::WindowId GAME = 7;
inline constexpr platform::WindowId OTHER = 8;
inline const platform::Rect CLIENT{100, 50, 1280, 720};
// Food at 64 x 22 px, water at 64 x 22 px on that client area.
inline const core::Area FOOD_AREA{0.1, 0.1, 0.05, 0.03};
inline const core::Area WATER_AREA{0.3, 0.1, 0.05, 0.03};

class PanelTest : public ::testing::Test {
public:
    void SetUp() override {
        in = tk::testing::shared_interp();
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        in->set_error_handler([this](const tk::Failure& f) { failures.push_back(f.message); });
        dir = std::filesystem::temp_directory_path() /
              ("pelq-food-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        os.add_window(GAME, 4242, CLIENT);
        os.add_window(OTHER, 4343, {0, 0, 800, 600});
        os.add_window(99, os.own_pid(), {0, 0, 800, 600});  // a window of ours
        desktop = cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(40, 60, 80));
        paint(60, 60);
        gate = std::make_shared<LevelRecogniser::Gate>();
    }
    void TearDown() override {
        if (!in) return;
        open_gate();
        panel.reset();
        if (top.exists()) top.destroy();
        in->update();
        in->set_error_handler(nullptr);
        std::filesystem::remove_all(dir);
    }

    // The values the game shows now.
    void paint(int food, int water) {
        auto box = [&](const core::Area& a, int level) {
            const cv::Rect r(CLIENT.left + static_cast<int>(a[0] * CLIENT.width),
                             CLIENT.top + static_cast<int>(a[1] * CLIENT.height), static_cast<int>(a[2] * CLIENT.width) + 1,
                             static_cast<int>(a[3] * CLIENT.height) + 1);
            desktop(r).setTo(cv::Scalar(level, 0, 0));
        };
        box(FOOD_AREA, food);
        box(WATER_AREA, water);
        os.set_desktop(desktop.clone());
    }
    void front(platform::WindowId w) { os.set_foreground(w); }
    void hold_reads() {
        std::lock_guard lock(gate->mutex);
        gate->closed = true;
    }
    void open_gate() {
        if (!gate) return;
        std::lock_guard lock(gate->mutex);
        gate->closed = false;
        gate->cv.notify_all();
    }
    bool read_held() {
        std::lock_guard lock(gate->mutex);
        return gate->waiting;
    }

    void write_settings(const std::string& text) { core::write_file_atomic(dir / SETTINGS_FILE, text); }
    void write_both_areas() {
        write_settings(R"({"rois": {"food": [0.1, 0.1, 0.05, 0.03], "water": [0.3, 0.1, 0.05, 0.03]}, )"
                       R"("keys": {"food": "V", "water": "G"}, "limits": {"food": 40, "water": 40}, "cooldown": 20})");
    }

    FoodPanel& make() {
        top = tk::Widget(*in, "." + in->unique_name("food"));
        in->call({"toplevel", top.path()});
        in->call({"wm", "geometry", top.path(), "1000x700"});
        FoodHost host{.root = top,
                      .user = os,
                      .clock = clock,
                      .dpi_ok = true,
                      .fishing_active = [this] { return fishing; },
                      .updating = [this] { return updating; },
                      .overlaps_skill = [this](const core::Area&) { return skill_overlap; }};
        panel = std::make_unique<FoodPanel>(
            host, top, dir,
            [this](int scan, bool down) {
                if (!os.send_key(scan, down)) throw core::UserError("Windows ปฏิเสธการกดไอเท็ม");
            },
            [this](const platform::Rect&) { return rail.load(); },
            [this] {
                ++opens;
                if (fail_open) throw std::runtime_error("recogniser files missing");
                return PercentReader(std::make_unique<LevelRecogniser>(gate));
            });
        return *panel;
    }

    bool wait_for(const std::function<bool()>& done, double seconds = 10.0) { return in->run_until(done, seconds); }

    // Starts a run with the game in front and waits until it reads.
    void run_game() {
        panel->start();
        ASSERT_NE(panel->start_at, 0.0) << panel->status.get();
        front(GAME);
        clock.advance(3.0);
        ASSERT_TRUE(wait_for([&] { return panel->running && panel->inflight; })) << panel->status.get();
    }
    // Waits until the read in flight has been handled.
    void drain() {
        ASSERT_TRUE(wait_for([&] { return !panel->inflight; })) << panel->status.get();
        in->update();
    }
    // Once the read in flight is handled, the game shows these values and the next read is
    // handed over (a second later) and handled.
    void read_values(int food, int water) {
        drain();
        paint(food, water);
        clock.advance(1.0);
        ASSERT_TRUE(wait_for([&] { return panel->inflight || !panel->running; })) << panel->status.get();
        drain();
    }
    std::vector<platform::fake::Event> keys() const { return os.key_events(); }

    tk::Interp* in = nullptr;
    platform::fake::FakePlatform os;
    SharedClock clock;
    std::filesystem::path dir;
    cv::Mat desktop;
    tk::Widget top;
    std::unique_ptr<FoodPanel> panel;
    std::shared_ptr<LevelRecogniser::Gate> gate;
    std::atomic<bool> rail{false};
    std::atomic<int> opens{0};
    std::atomic<bool> fail_open{false};
    bool fishing = false;
    bool updating = false;
    bool skill_overlap = false;
    std::vector<std::string> failures;
};

}  // namespace food_water::testing
