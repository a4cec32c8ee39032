#pragma once
// GUI tests against the shared interpreter: each gets a fresh toplevel (destroyed afterwards),
// a fresh data folder and a record of every callback failure.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tk/interp.h"
#include "tk/testing.h"
#include "tk/widget.h"

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        in = tk::testing::shared_interp();
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        in->set_error_handler([this](const tk::Failure& f) { failures.push_back(f); });
        top = tk::Widget::root(*in).make("toplevel", "");
        ASSERT_TRUE(wait_for([this] { return top.winfo("viewable").to_bool(); }));
        dir = std::filesystem::temp_directory_path() /
              ("pelq-look-" + std::to_string(std::random_device{}()) + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (!in) return;
        if (top.exists()) top.destroy();
        in->update();
        in->set_error_handler(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        EXPECT_TRUE(failures.empty()) << failures.front().message << "\n" << failures.front().detail;
    }
    // Generous: only a broken GUI takes this long.
    bool wait_for(const std::function<bool()>& done, double seconds = 10.0) { return in->run_until(done, seconds); }
    // Runs the event loop until a timer of `ms` has fired: every timer due earlier has fired
    // by then, so a test can check that something did not happen.
    void pass(int ms) {
        bool fired = false;
        tk::Timer probe = in->after(ms, [&] { fired = true; });
        ASSERT_TRUE(wait_for([&] { return fired; }));
    }
    void resize(const tk::Widget& window, int w, int h) {
        in->call({"wm", "geometry", window.path(), std::to_string(w) + "x" + std::to_string(h)});
    }
    std::string str(std::initializer_list<tk::Obj> argv) { return in->call(argv).str(); }

    tk::Interp* in = nullptr;
    tk::Widget top;
    std::filesystem::path dir;
    std::vector<tk::Failure> failures;
};
