#pragma once
// A window class of ours under test on the shared interpreter: the in-memory platform, scripted
// question boxes, a fake clock, an empty data folder of the test's own and a record of every
// callback failure. Each test builds its windows on toplevels of its own.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/clock.h"
#include "platform/fake/fake_platform.h"
#include "tk/fake_dialogs.h"
#include "tk/testing.h"

class GuiTest : public ::testing::Test {
protected:
    // `prefix` names the data folder, before the process and the test.
    explicit GuiTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        in = tk::testing::shared_interp();
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        in->set_error_handler([this](const tk::Failure& f) { failures.push_back(f); });
        dir = std::filesystem::temp_directory_path() /
              (prefix_ + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    // After the test's windows are gone.
    void TearDown() override {
        if (!in) return;
        in->update();
        in->set_error_handler(nullptr);
        std::filesystem::remove_all(dir);
    }

    // Generous: only a broken GUI takes this long.
    bool wait_for(const std::function<bool()>& done, double seconds = 10.0) { return in->run_until(done, seconds); }

    tk::Interp* in = nullptr;
    platform::fake::FakePlatform os;
    tk::FakeDialogs dialogs;
    core::FakeClock clock;
    std::filesystem::path dir;
    std::vector<tk::Failure> failures;

private:
    std::string prefix_;
};
