/*
 * Exercises whole-file reading, atomic replacement, the naming of temporary siblings and exclusive
 * creation against real files. Each fixture test works in a folder of its own under the system's
 * temporary directory. The checks mostly compare a listing of that folder, names and bytes
 * together, so a leftover temporary or a disturbed neighbour shows up as well as wrong content. A
 * scoped limit on file size makes a write fail partway without needing a full disk.
 */
#include "core/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

#include "core/new_file.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart, and the test name keeps
        // the tests of one process apart. A folder left behind under the same name is cleared
        // before use.
        dir_ = fs::temp_directory_path() / ("pelq-files-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // A folder without its owner bits could not be emptied, so they are given back first. The
        // add option leaves the other bits alone.
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
        }
        fs::remove_all(dir_);
    }

    // The default open mode truncates, so putting to an existing path replaces its bytes. The
    // stream is a temporary and closes at the end of the statement, so the next line already sees
    // them.
    void put(const fs::path& path, const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }

    // Every name in the folder with the file's bytes ("/" for a folder).
    std::map<std::string, std::string> listing() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            // A file that cannot be read is listed as "?" and does not stop the listing. The map
            // sorts by name, so two listings compare equal whatever order the directory is walked
            // in.
            out[e.path().filename().string()] = e.is_directory() ? "/" : core::read_file(e.path()).value_or("?");
        }
        return out;
    }

    fs::path dir_;
};

// Files grow no larger than `bytes` while it lives; the write past it fails with EFBIG
// instead of a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        rlimit cut = before_;
        // Only the soft limit is lowered. An unprivileged process cannot raise a hard limit again,
        // so lowering that one too would keep the destructor from restoring it.
        cut.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &cut);
        // The default action of SIGXFSZ ends the process. std::signal returns the handler it
        // replaces, which is kept for the destructor.
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // The limit and the handler belong to the whole process, so both must be back in place before
    // other code writes a file.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*signal_)(int) = nullptr;
};

TEST_F(FilesTest, AtomicWriteReplacesTheWholeFileAndTouchesNoOtherFile) {
    const auto path = dir_ / "x.json";
    // A name the temporary file once took: the user's own file now.
    put(dir_ / "x.json.tmp", "mine");
    core::write_file_atomic(path, "{\"theme\": \"light\"}");
    core::write_file_atomic(path, "{\"theme\": \"dark\"}");
    EXPECT_EQ(listing(), (std::map<std::string, std::string>{{"x.json", "{\"theme\": \"dark\"}"}, {"x.json.tmp", "mine"}}));

    // Empty content is a valid write: the file stays, with zero bytes, and reading it gives an
    // empty string, not an empty optional.
    core::write_file_atomic(path, "");
    EXPECT_EQ(core::read_file(path), "");
    EXPECT_EQ(listing().size(), 2u);
}

TEST_F(FilesTest, AReplacedFileKeepsItsPermissionBits) {
    const auto octal = [](fs::perms bits) {
        // Four octal digits and the terminator fit in eight bytes. Comparing text such as "0640"
        // makes a failure readable as a mode.
        char text[8];
        std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(bits));
        return std::string(text);
    };
    // The last rows are bits a new file never gets under the usual umask of 022.
    const unsigned modes[] = {0600, 0640, 0644, 0700, 0664, 0666};
    const auto path = dir_ / "x.json";
    for (const unsigned mode : modes) {
        const auto bits = static_cast<fs::perms>(mode);
        SCOPED_TRACE(octal(bits));
        put(path, "old");
        fs::permissions(path, bits);
        core::write_file_atomic(path, "new");
        EXPECT_EQ(core::read_file(path), "new");
        EXPECT_EQ(octal(fs::status(path).permissions()), octal(bits));
        EXPECT_EQ(listing().size(), 1u);
        // Each row then starts from a file that put creates, not from one already carrying the
        // last row's bits.
        fs::remove(path);
    }
}

// Padding with zeros keeps every name the same length: 0xab has two digits and gets fourteen zeros
// before them. The sibling stays in the target's own folder, as renaming over the target needs
// both on one filesystem.
TEST(TemporaryName, TheRandomPartIsAlwaysSixteenHexDigits) {
    struct Case {
        std::uint64_t random;
        const char* name;
    };
    const Case cases[] = {
        {0, "x.json.0000000000000000.tmp"},
        {0xab, "x.json.00000000000000ab.tmp"},
        {0x0123456789abcdef, "x.json.0123456789abcdef.tmp"},
        {0xffffffffffffffff, "x.json.ffffffffffffffff.tmp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::temporary_sibling(fs::path("dir") / "x.json", c.random), fs::path("dir") / c.name) << c.random;
    }
}

TEST_F(FilesTest, AFailedAtomicWriteSaysWhyChangesNothingAndLeavesNoTemporary) {
    struct Case {
        const char* what;
        // Sets up the starting state in the emptied folder and returns the path to write to.
        std::function<fs::path(const fs::path& dir)> target;
        bool cut_short;
        std::string said;  // before the target's path
        std::errc reason;
    };
    // The inner lambda runs after this call has returned, so it copies perms; a reference would
    // dangle.
    const auto old_file = [this](fs::perms perms) {
        return [this, perms](const fs::path& dir) {
            put(dir / "x.json", "old");
            fs::permissions(dir / "x.json", perms);
            return dir / "x.json";
        };
    };
    const Case cases[] = {
        // Root could open and rename over it: the owner's missing write bit is what refuses it.
        {"read-only target", old_file(fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read), false,
         "cannot replace ", std::errc::permission_denied},
        {"a folder in the way",
         [](const fs::path& dir) {
             fs::create_directory(dir / "x.json");
             return dir / "x.json";
         },
         false, "cannot replace ", std::errc::is_a_directory},
        {"no such folder", [](const fs::path& dir) { return dir / "nope" / "x.json"; }, false, "cannot write ",
         std::errc::no_such_file_or_directory},
        {"the disk takes only part", old_file(fs::perms::owner_read | fs::perms::owner_write), true, "cannot write ",
         std::errc::file_too_large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path target = c.target(dir_);
        // Taken after the row's setup and before the write, so the last check sees only what the
        // write changed.
        const auto before = listing();
        try {
            std::optional<FileSizeLimit> limit;
            // Two of the 64 bytes fit and the rest fail. The limit lives inside the try block, so
            // unwinding lifts it before the handler and the listing run.
            if (c.cut_short) limit.emplace(2);
            core::write_file_atomic(target, std::string(64, 'n'));
            ADD_FAILURE() << "the write went through";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.said + core::path_utf8(target) + ": " + std::make_error_code(c.reason).message());
        }
        // One comparison covers the old content, the folder in the way and any temporary left
        // behind.
        EXPECT_EQ(listing(), before);
    }
}

TEST_F(FilesTest, ANewFileIsCreatedOnlyWhereNothingOfItsNameExists) {
    std::FILE* file = core::create_new_file(dir_ / "a");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fputs("new", file), 1);
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_EQ(core::read_file(dir_ / "a"), "new");

    fs::create_directory(dir_ / "b");
    for (const char* name : {"a", "b"}) {
        // Cleared so that EEXIST can only come from the call below, not from an earlier failure.
        errno = 0;
        EXPECT_EQ(core::create_new_file(dir_ / name), nullptr) << name;
        EXPECT_EQ(errno, EEXIST) << name;
    }
    // The refused call must not have truncated the file on its way to failing.
    EXPECT_EQ(core::read_file(dir_ / "a"), "new");
}

}  // namespace
