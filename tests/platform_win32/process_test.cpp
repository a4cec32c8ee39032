// Running a child process: exit status, arguments as given, time-out with the child's own
// children ended too, no console window.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include <windows.h>

#include "platform/win32/process.h"
#include "platform/win32/text.h"
#include "test_window.h"

namespace pw = platform::win32;
using pelq_test::read_utf8_file;
using pelq_test::self_path;
using pelq_test::TempFolder;

namespace {

TEST(Process, ExitStatusComesBack) {
    // 1000 does not fit in eight bits: a status cut to one byte would come back as 232 (1000 - 3 *
    // 256).
    for (int code : {0, 7, 255, 1000}) {
        const auto r = pw::run_process({self_path(), "--child-exit", std::to_string(code)}, 60);
        EXPECT_FALSE(r.timed_out) << code;
        EXPECT_EQ(r.exit_code, code);
    }
}

TEST(Process, ChildGetsEveryArgumentAsGiven) {
    TempFolder dir;
    const std::wstring out = dir.file(L"argv.bin");
    // Each argument strains one quoting rule. The empty one must not vanish, and a trailing
    // backslash must not escape the closing quote. The sixth is a, two backslashes, a quote and b,
    // which needs five backslashes before the quote on the command line (2 * 2 + 1). The last two
    // would come back changed if a shell stood in between.
    const std::vector<std::string> args = {
        "plain", "", "two words", "\"quoted\"", "trailing\\", "a\\\\\"b", "tab\there", "ไทย ผู้ใช้",
        "& del *.* | echo", "%USERPROFILE%",
    };
    std::vector<std::string> argv = {self_path(), "--child-argv", pw::narrow(out)};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = pw::run_process(argv, 60);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0);
    std::string expected;
    // A NUL after each argument keeps the boundaries visible, so an empty argument still shows as
    // a NUL of its own.
    for (const auto& a : args) expected += a + '\0';
    EXPECT_EQ(read_utf8_file(out), expected);
}

TEST(Process, ProgramInAThaiFolderStarts) {
    TempFolder dir;
    const std::wstring copy = dir.file(L"โปรแกรม ทดสอบ.exe");
    ASSERT_TRUE(::CopyFileW(pw::widen(self_path()).c_str(), copy.c_str(), FALSE));
    const auto r = pw::run_process({pw::narrow(copy), "--child-exit", "5"}, 60);
    EXPECT_EQ(r.exit_code, 5);
}

TEST(Process, RunsInTheGivenFolderAndAStartedChildIsNotWaitedFor) {
    TempFolder dir;
    const std::wstring folder = dir.file(L"โฟลเดอร์ ทำงาน");
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring out = dir.file(L"cwd.txt");
    const auto r = pw::run_process({self_path(), "--child-cwd", pw::narrow(out)}, 60, folder);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_utf8_file(out), pw::narrow(folder));

    // The child waits for a file made only after start_process returned.
    const std::wstring started = dir.file(L"started.txt");
    const std::wstring go = dir.file(L"go");
    // A start_process that waited for its child would hang here, since the file the child needs is
    // made by the next statement.
    pw::start_process({self_path(), "--child-cwd", pw::narrow(started), pw::narrow(go)}, folder);
    // CREATE_NEW fails if the file is already there, so the assertion also proves that the child
    // had nothing to go on until now.
    HANDLE h = ::CreateFileW(go.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
    bool written = false;
    // 1500 tries with 20 ms between them give the child about 30 s. The whole text is compared, so
    // a missing or half-written file just means another try.
    for (int i = 0; i < 1500 && !written; ++i) {
        written = read_utf8_file(started) == pw::narrow(folder);
        if (!written) ::Sleep(20);
    }
    EXPECT_TRUE(written);
    EXPECT_THROW(pw::start_process({"C:\\no such folder\\nothing.exe"}, folder), platform::Error);
}

TEST(Process, TimeOutEndsTheChildAndWhatItStarted) {
    TempFolder dir;
    const std::wstring pid_file = dir.file(L"grandchild.pid");
    const auto started = std::chrono::steady_clock::now();
    const auto r = pw::run_process({self_path(), "--child-spawn-sleeper", pw::narrow(pid_file)}, 10);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.exit_code, -1);
    // The bound is loose: the 10 s limit and the ending of both processes must fit into a minute.
    EXPECT_LT(took, 60.0);
    const std::string pid = read_utf8_file(pid_file);
    ASSERT_FALSE(pid.empty()) << "the child did not start its own child in time";
    // A null handle is taken to mean that the grandchild is already gone. Otherwise the handle is
    // signalled once the process ends, which needs only the SYNCHRONIZE right.
    HANDLE grandchild = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(pid)));
    if (grandchild != nullptr) {
        EXPECT_EQ(::WaitForSingleObject(grandchild, 30000), WAIT_OBJECT_0) << "the grandchild lives on";
        ::CloseHandle(grandchild);
    }
}

TEST(Process, ZeroTimeOutEndsARunningChild) {
    // Zero is a real limit that has already run out, not a way to ask for no limit.
    const auto r = pw::run_process({self_path(), "--child-sleep", "60"}, 0);
    EXPECT_TRUE(r.timed_out);
}

// Without CREATE_NO_WINDOW a console program started from a windowed one opens a console window.
TEST(Process, ChildHasNoConsoleWindow) {
    if (pelq_test::under_wine()) GTEST_SKIP() << "Wine gives no process a console window to find";
    TempFolder dir;
    const std::wstring out = dir.file(L"console.txt");
    const auto r = pw::run_process({self_path(), "--child-console", pw::narrow(out)}, 60);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_utf8_file(out), "none");
}

TEST(Process, RefusesWhatCannotRun) {
    EXPECT_THROW(pw::run_process({}, 5), std::invalid_argument);
    EXPECT_THROW(pw::run_process({"C:\\no such folder\\nothing.exe"}, 5), platform::Error);
    // The bytes FF and FE never occur in UTF-8, so the argument has no UTF-16 form to pass on.
    EXPECT_THROW(pw::run_process({self_path(), "\xff\xfe"}, 5), std::invalid_argument);
    // The explicit length 3 keeps the NUL inside the string. A command line ends at its first NUL,
    // so the child would otherwise get only "a".
    EXPECT_THROW(pw::run_process({self_path(), std::string("a\0b", 3)}, 5), std::invalid_argument);
}

}  // namespace
