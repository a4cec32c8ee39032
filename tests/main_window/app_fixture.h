#pragma once
// The main window on the shared interpreter: each test builds its App on a toplevel of its
// own, over what the fishing tab's own tests stand on (the in-memory platform, scripted question
// boxes, a fake clock, a data folder of its own); the data folder is ROOT and callback
// failures reach its crash log, as in the program.
#include <filesystem>
#include <memory>
#include <string>

#include "core/files.h"
#include "data_folder/crash_log.h"
#include "data_folder/root.h"
#include "fishing/tab_fixture.h"
#include "main_window/app.h"

class AppTest : public TabHostTest {
protected:
    void SetUp() override {
        TabHostTest::SetUp();
        if (!in) return;
        in->set_error_handler([this](const tk::Failure& f) {
            failures.push_back(f);
            data_folder::log_failure(f);
        });
        data_folder::init_root(dir);
    }

    void TearDown() override {
        if (in && app) {
            if (app->fishing->picker()) app->fishing->picker().destroy();
            if (app->root.exists()) app->root.destroy();
            app.reset();
        }
        TabHostTest::TearDown();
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
    void fish_on(main_window::App& a, platform::WindowId game = 7) { TabHostTest::fish_on(*a.fishing, game); }

    std::string log_text() const { return core::read_file(dir / "crash-log.txt").value_or(""); }
    void write_log(const std::string& text) const { core::write_file_atomic(dir / "crash-log.txt", text); }

    std::unique_ptr<main_window::App> app;
};
