// The atomic write's Windows calls (core/windows/new_file.cpp) under Wine: _wopen, _fdopen,
// _commit and the rename over an existing file.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include "core/files.h"
#include "core/new_file.h"

namespace fs = std::filesystem;

namespace {

// Runs core's file writing against the real file system, in a temporary folder named after the
// process and the test. SetUp empties and creates that folder, the tests write into it, and
// names() lists what is there, so a leftover from a failed write shows up as an extra entry. One
// test covers replacing a file and refusing a read-only one; the other uses up the C runtime's
// streams to make creation fail halfway.
class WinFiles : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pelq-files-" + std::to_string(::GetCurrentProcessId()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a folder left by a run that died could bear the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The first test leaves x.json read-only, and Windows refuses to delete such a file until
        // the attribute is cleared.
        for (const auto& e : fs::directory_iterator(dir_)) ::SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(dir_);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        return out;
    }

    fs::path dir_;
};

TEST_F(WinFiles, AnAtomicWriteReplacesTheFileAndLeavesAReadOnlyOneAlone) {
    const fs::path path = dir_ / "x.json";
    core::write_file_atomic(path, "first");
    core::write_file_atomic(path, "second");
    EXPECT_EQ(core::read_file(path), "second");
    EXPECT_EQ(names(), std::vector<std::string>{"x.json"});

    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_THROW(core::write_file_atomic(path, "third"), std::runtime_error);
    EXPECT_EQ(core::read_file(path), "second");
    EXPECT_EQ(names(), std::vector<std::string>{"x.json"});
}

// With every stream of the C runtime taken, the exclusive open still gets a descriptor but
// _fdopen has no stream to give it.
TEST_F(WinFiles, ANewFileThatGetsNoStreamIsNotLeftBehind) {
    const fs::path filler = dir_ / "filler";
    {
        std::FILE* f = core::create_new_file(filler);
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::vector<std::FILE*> taken;
    // The bound ends the loop if streams never run out; the size check further down then fails the
    // test.
    while (taken.size() < 10000) {
        std::FILE* f = _wfopen(filler.c_str(), L"rb");
        if (!f) break;
        taken.push_back(f);
    }
    // A descriptor needs no stream, so getting one here shows that only the streams are used up.
    const int fd = _wopen(filler.c_str(), _O_RDONLY);
    // The failed _wfopen may have left EMFILE behind, which would pass for the error of
    // create_new_file.
    errno = 0;
    std::FILE* made = core::create_new_file(dir_ / "new");
    const int error = errno;
    const bool left = fs::exists(dir_ / "new");
    std::string said = "written";
    try {
        core::write_file_atomic(dir_ / "x.json", "new");
    } catch (const std::runtime_error& e) {
        said = e.what();
    }
    // Results are kept in locals and the streams given back before the first check, because a
    // failing ASSERT returns at once and would leave later tests without streams.
    const std::vector<std::string> after = names();
    if (fd >= 0) _close(fd);
    if (made) std::fclose(made);
    for (std::FILE* f : taken) std::fclose(f);

    ASSERT_LT(taken.size(), 10000u) << "the streams never ran out";
    ASSERT_GE(fd, 0) << "the descriptors ran out before the streams";
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(error, EMFILE);
    EXPECT_FALSE(left);
    EXPECT_EQ(said, "cannot write " + core::path_utf8(dir_ / "x.json") + ": " +
                        std::make_error_code(std::errc::too_many_files_open).message());
    EXPECT_EQ(after, std::vector<std::string>{"filler"});
}

}  // namespace
