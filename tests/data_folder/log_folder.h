#pragma once
// A data folder of the test's own, set as ROOT, and the crash log's text in it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/files.h"
#include "data_folder/root.h"

class LogFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("pelq-crash-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        data_folder::init_root(dir_ / "SorelFishingBot");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string log_text() { return core::read_file(data_folder::root() / "crash-log.txt").value_or(""); }
    std::filesystem::path dir_;
};
