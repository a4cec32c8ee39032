#pragma once
// The main window on the shared interpreter: each test builds its App on a toplevel of its
// own, over the in-memory platform, with scripted question boxes and a data folder of its own.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/clock.h"
#include "core/files.h"
#include "data_folder/crash_log.h"
#include "data_folder/root.h"
#include "main_window/app.h"
#include "platform/fake/fake_platform.h"
#include "tk/fake_dialogs.h"
#include "tk/testing.h"

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        in = tk::testing::shared_interp();
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        in->set_error_handler([this](const tk::Failure& f) {
            failures.push_back(f);
            data_folder::log_failure(f);
        });
        dir = std::filesystem::temp_directory_path() /
              ("pelq-app-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        data_folder::init_root(dir);
    }

    void TearDown() override {
        if (!in) return;
        if (app) {
            if (app->fishing->picker()) app->fishing->picker().destroy();
            if (app->root.exists()) app->root.destroy();
            app.reset();
        }
        in->update();
        in->set_error_handler(nullptr);
        std::filesystem::remove_all(dir);
    }

    main_window::App& make(bool food_trial = false) {
        main_window::App::Options o;
        o.root_path = "." + in->unique_name("app");
        o.food_trial = food_trial;
        app = std::make_unique<main_window::App>(os, *in, dialogs, clock, dir, o);
        EXPECT_TRUE(wait_for([this] { return app->root.winfo("viewable").to_bool(); }));
        return *app;
    }

    // Fishing running on the fake's window `game` (the test adds it), as after F9 and the
    // countdown ending with it in front.
    void fish_on(main_window::App& a, platform::WindowId game = 7) {
        os.set_foreground(game);
        a.fishing->run().start();
        clock.advance(3.0);
        a.fishing->run().tick();
        ASSERT_TRUE(a.fishing->run().state().running) << a.fishing->status.get();
    }

    // Generous: only a broken GUI takes this long.
    bool wait_for(const std::function<bool()>& done, double seconds = 10.0) { return in->run_until(done, seconds); }

    std::string log_text() const { return core::read_file(dir / "crash-log.txt").value_or(""); }
    void write_log(const std::string& text) const { core::write_file_atomic(dir / "crash-log.txt", text); }

    tk::Interp* in = nullptr;
    platform::fake::FakePlatform os;
    tk::FakeDialogs dialogs;
    core::FakeClock clock;
    std::filesystem::path dir;
    std::unique_ptr<main_window::App> app;
    std::vector<tk::Failure> failures;
};
