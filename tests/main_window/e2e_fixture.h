#pragma once
// The whole program against a game window of our own on the test display: the shared
// interpreter, the real platform layer, XTest for the player's keys, and a folder of the test's
// own under <build>/e2e/ with the program's data folder in it. `Base` is ::testing::Test or a
// TestWithParam<...>. Tear-down closes the program and lets go of every input it still holds.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/clock.h"
#include "main_window/app.h"
#include "platform/platform.h"
#include "tk/fake_dialogs.h"
#include "tk/testing.h"
// Xlib's macros clash with C++ names: X comes after everything else.
#include "test_window/xtest.h"

template <class Base>
class ProgramEndToEnd : public Base {
protected:
    // `prefix` starts the test's folder name, before the test's own name.
    explicit ProgramEndToEnd(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (DISPLAY unset)";
        in = tk::testing::shared_interp();
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        ASSERT_TRUE(input);
        os = platform::make_platform();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '-';
        dir = std::filesystem::path(PELQ_BINARY_DIR) / "e2e" / (prefix_ + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
    }
    void TearDown() override {
        if (!app) return;
        try {
            app->close();
        } catch (...) {
            // Torn down all the same.
        }
        try {
            app->release();
        } catch (...) {
        }
        app.reset();
    }

    // The program, built on a main window of its own over the data folder.
    main_window::App& start_program(main_window::App::Options options = {}) {
        options.root_path = in->unique_name(".e2e");
        app = std::make_unique<main_window::App>(*os, *in, dialogs, core::system_clock(), dir / "data", options);
        return *app;
    }

    // Runs the program's events until `done` or the time-out.
    bool run_until(const std::function<bool()>& done, double seconds) { return in->run_until(done, seconds); }

    tk::Interp* in = nullptr;
    test_window::XInput input;
    std::unique_ptr<platform::Platform> os;
    tk::FakeDialogs dialogs;
    std::filesystem::path dir;
    std::unique_ptr<main_window::App> app;

private:
    std::string prefix_;
};
