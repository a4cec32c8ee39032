#include "core/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pelq-files-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
        }
        fs::remove_all(dir_);
    }

    void put(const fs::path& path, const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }

    // Every name in the folder with the file's bytes ("/" for a folder).
    std::map<std::string, std::string> listing() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            out[e.path().filename().string()] = e.is_directory() ? "/" : core::read_file(e.path()).value_or("?");
        }
        return out;
    }

    fs::path dir_;
};

TEST_F(FilesTest, AFailedAtomicWriteSaysWhyChangesNothingAndLeavesNoTemporary) {
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path& dir)> target;
        std::string said;  // before the target's path
        std::errc reason;
    };
    const auto old_file = [this](fs::perms perms) {
        return [this, perms](const fs::path& dir) {
            put(dir / "x.json", "old");
            fs::permissions(dir / "x.json", perms);
            return dir / "x.json";
        };
    };
    const Case cases[] = {
        // Root could open and rename over it: the owner's missing write bit is what refuses it.
        {"read-only target", old_file(fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read),
         "cannot replace ", std::errc::permission_denied},
        {"a folder in the way",
         [](const fs::path& dir) {
             fs::create_directory(dir / "x.json");
             return dir / "x.json";
         },
         "cannot replace ", std::errc::is_a_directory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path target = c.target(dir_);
        const auto before = listing();
        try {
            core::write_file_atomic(target, std::string(64, 'n'));
            ADD_FAILURE() << "the write went through";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.said + core::path_utf8(target) + ": " + std::make_error_code(c.reason).message());
        }
        EXPECT_EQ(listing(), before);
    }
}

}  // namespace
