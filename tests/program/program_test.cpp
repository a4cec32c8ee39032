// The program as a process: its start and end lines, the self-test run, the close request,
// a run killed from outside and a run that crashes, each judged by what the crash log holds.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/files.h"
#include "data_folder/crash_log.h"

// Xlib's macros clash with C++ names: X comes after everything else.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Gives each test a data folder and an X connection of its own. The program finds the folder
// through LOCALAPPDATA, so its log lands under `root`, where log_text reads it. A test that keeps
// a program running stores its pid in `child`, so TearDown ends it even after a failed assertion.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown still runs after the skip; `dpy` is null and `child` is -1 then, which its
        // checks allow for.
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (DISPLAY unset)";
        base = fs::temp_directory_path() / ("pelq-program-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder of an earlier run may have the same name.
        fs::remove_all(base);
        fs::create_directories(base);
        root = base / "SorelFishingBot";
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
    }
    void TearDown() override {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        if (dpy) XCloseDisplay(dpy);
        fs::remove_all(base);
    }

    // The environment is changed between fork and exec and so only in the child; the test process
    // keeps its own DISPLAY. The pid is only returned: storing it in `child` is up to the caller.
    pid_t spawn(const std::vector<std::string>& args, bool display = true) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("LOCALAPPDATA", base.c_str(), 1);
            if (!display) {
                ::unsetenv("DISPLAY");
                // What a terminal would show.
                const int err = ::open((base / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (err >= 0) ::dup2(err, 2);
            }
            std::vector<char*> argv;
            static std::string exe = PELQ_PROGRAM;
            argv.push_back(exe.data());
            // execv wants writable char pointers. They point into `copy`, which must therefore
            // stay alive and unchanged up to the call.
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            // execv finds the end of the list by this null. It returns only on failure, and _exit
            // then leaves without running the test program's own exit handlers.
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
        return pid;
    }
    // The wait status of the child, or -1 when it has not ended within the time-out.
    int wait_end(pid_t pid, double seconds = 30) {
        // 30 s * 50 gives 1500 looks with 20 ms between them.
        for (int i = 0; i < seconds * 50; ++i) {
            int status = 0;
            // With WNOHANG waitpid answers 0 while the child is still running.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                // A reaped pid may be given to a new process, so TearDown must no longer send it a
                // signal.
                if (pid == child) child = -1;
                return status;
            }
            ::poll(nullptr, 0, 20);
        }
        return -1;
    }
    int smoke_test() {
        const pid_t pid = spawn({"--smoke-test"});
        const int status = wait_end(pid);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        // The time-out value -1 does not count as a normal exit in WIFEXITED, so a hang and a
        // death by signal both end up as -1 here.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The program's main window: titled as it is once shown, and marked as the child's.
    Window main_window(pid_t pid) {
        const Atom pid_atom = XInternAtom(dpy, "_NET_WM_PID", False);
        Window found = 0;
        const bool ok = until([&] {
            Window r, parent, *kids = nullptr;
            unsigned n = 0;
            // Looks only at direct children of the root window, so it counts on no window manager
            // having wrapped the program's window in a frame. A failed query just means another
            // try.
            if (!XQueryTree(dpy, DefaultRootWindow(dpy), &r, &parent, &kids, &n)) return false;
            for (unsigned i = 0; i < n && !found; ++i) {
                char* name = nullptr;
                if (XFetchName(dpy, kids[i], &name) && name) {
                    // The title carries the version, so it must change together with the
                    // program's, as must the log lines expected below.
                    if (std::string(name) == "Pelq Fishing 3.4.2") {
                        Atom type;
                        int format;
                        unsigned long count, after;
                        unsigned char* data = nullptr;
                        // Xlib hands over 32-bit properties as an array of unsigned long, even
                        // where that has 64 bits, hence the cast. The pid tells this child's
                        // window from that of another run with the same title.
                        if (XGetWindowProperty(dpy, kids[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                                               &count, &after, &data) == Success &&
                            data && count == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
                            found = kids[i];
                        if (data) XFree(data);
                    }
                    XFree(name);
                }
            }
            if (kids) XFree(kids);
            return found != 0;
        });
        EXPECT_TRUE(ok) << "the main window never showed";
        return found;
    }

    // Sends what a window manager sends when the close button is pressed, so the program can end
    // in its own way instead of losing its connection.
    void close_request(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, w, False, NoEventMask, &e);
        // Events wait in Xlib's buffer; XSync pushes the request out before the test starts to
        // wait for the program's end.
        XSync(dpy, False);
    }

    bool until(const std::function<bool()>& done, double seconds = 30) {
        for (int i = 0; i < seconds * 50; ++i) {
            if (done()) return true;
            ::poll(nullptr, 0, 20);
        }
        return false;
    }

    // A log that does not exist yet reads as empty, so a test can poll it from the moment the
    // program is started.
    std::string log_text() const { return core::read_file(root / "crash-log.txt").value_or(""); }

    fs::path base;
    fs::path root;
    Display* dpy = nullptr;
    pid_t child = -1;
};

TEST_F(ProgramTest, SmokeTestBuildsTheWindowClosesItAndExitsZero) {
    EXPECT_EQ(smoke_test(), 0);
    const std::string log = log_text();
    const auto start = log.find(" --- เริ่มโปรแกรม 3.4.2 ---\r\n");
    const auto close = log.find(" close() ถูกเรียก (กดปุ่มปิดหน้าต่าง/ระบบสั่งปิด)\r\n");
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_NE(close, std::string::npos) << log;
    EXPECT_LT(start, close);
    // The self-test run writes the close line but not the line for the end of the main loop, which
    // is left to a normal run.
    EXPECT_FALSE(contains(log, "mainloop จบ"));
    EXPECT_FALSE(contains(log, "EXCEPTION"));
}

// A window that cannot be built ends the process with a failure, on record and on the terminal.
TEST_F(ProgramTest, WithoutADisplayTheFailureIsLoggedAndTheStatusIsNotZero) {
    const int status = wait_end(spawn({"--smoke-test"}, false));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::string log = log_text();
    // The start line must be there although no window was built, so it has to be written before
    // the display is opened.
    EXPECT_TRUE(contains(log, " --- เริ่มโปรแกรม 3.4.2 ---\r\n")) << log;
    EXPECT_TRUE(contains(log, " EXCEPTION ")) << log;
    EXPECT_FALSE(contains(log, "close() ถูกเรียก")) << log;
    const std::string told = core::read_file(base / "stderr.txt").value_or("");
    EXPECT_TRUE(contains(told, "SorelFishingBot: ") && contains(told, "display")) << told;
}

TEST_F(ProgramTest, TheLogIsEmptiedAtStartOnlyWhenOverTheCap) {
    // The two sizes sit on either side of the limit: 500,000 bytes are kept and 500,001 are
    // dropped.
    for (std::size_t size : {std::size_t{500'000}, std::size_t{500'001}}) {
        // The first pass runs before any program start, so the folder has to be made here.
        fs::create_directories(root);
        core::write_file_atomic(root / "crash-log.txt", std::string(size, 'x'));
        EXPECT_EQ(smoke_test(), 0);
        const std::string log = log_text();
        if (size == 500'000) {
            // The old bytes must be unchanged, with the new run's lines added behind them.
            EXPECT_EQ(log.substr(0, size), std::string(size, 'x'));
            EXPECT_TRUE(contains(log.substr(size), "--- เริ่มโปรแกรม 3.4.2 ---"));
        } else {
            // The file was nothing but "x", so a dash near the beginning shows that it now starts
            // with a time stamp.
            EXPECT_TRUE(contains(log.substr(0, 20), "-")) << log.substr(0, 40);
            EXPECT_LT(log.size(), 300u);
        }
    }
}

TEST_F(ProgramTest, ClosingTheWindowWritesTheCloseLineThenTheEndLine) {
    child = spawn({});
    close_request(main_window(child));
    const int status = wait_end(child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string log = log_text();
    const auto close = log.find("close() ถูกเรียก");
    const auto end = log.find(" --- mainloop จบ (ปิดโปรแกรม) ---\r\n");
    ASSERT_NE(close, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(close, end);

    // The run that was closed becomes the previous one only after another start. Having both its
    // close and end lines, it must not be reported as abnormal.
    EXPECT_EQ(smoke_test(), 0);
    EXPECT_EQ(data_folder::previous_abnormal(root), std::nullopt);
}

TEST_F(ProgramTest, ARunKilledFromOutsideIsSeenAsAbnormalAtTheNextStart) {
    // SIGKILL cannot be caught, so the run gets no chance to write an end line. main_window is
    // called first to be sure that the program was up.
    child = spawn({"--food-trial"});
    main_window(child);
    ::kill(child, SIGKILL);
    // Reaps the killed child, so the next start comes after it has really ended.
    wait_end(child);
    EXPECT_EQ(smoke_test(), 0);
    EXPECT_FALSE(contains(log_text(), "เสนอส่งบันทึก"));  // the self-test run offers nothing
    const auto found = data_folder::previous_abnormal(root);
    ASSERT_TRUE(found);
    EXPECT_TRUE(contains(*found, " v3.4.2 → ไม่มีบรรทัดจบ")) << *found;
}

// A normal start after such a run writes the offer line, not before 2.5 s after its start.
TEST_F(ProgramTest, TheNextNormalStartOffersTheReport) {
    child = spawn({"--food-trial"});
    main_window(child);
    ::kill(child, SIGKILL);
    wait_end(child);
    // The log grows from run to run; cutting it at this length leaves only the lines of the run
    // started next.
    const std::size_t before = log_text().size();
    child = spawn({});
    ASSERT_TRUE(until([&] { return contains(log_text(), " เสนอส่งบันทึก: "); }));
    const std::string run = log_text().substr(before);
    const auto offer = run.find(" เสนอส่งบันทึก: ");
    // A stamp has 19 characters and stands right before the text found. With fewer in front,
    // `offer - 19` would wrap round to a huge position.
    ASSERT_GE(offer, 19u);
    const std::string offered = run.substr(offer - 19, 19), started = run.substr(0, 19);
    // Stamps have whole seconds: at least 2 s apart.
    auto seconds = [](const std::string& s) {
        // Hours, minutes and seconds begin at characters 11, 14 and 17 of the stamp, after the
        // date and a space.
        return std::stoi(s.substr(11, 2)) * 3600 + std::stoi(s.substr(14, 2)) * 60 + std::stoi(s.substr(17, 2));
    };
    // Adding a day before the remainder carries the difference over midnight: from 23:59:59 to
    // 00:00:02 it is 2 - 86399 + 86400 = 3. A true gap of 2.5 s shows as 2 or 3 in whole seconds.
    EXPECT_GE((seconds(offered) - seconds(started) + 86400) % 86400, 2) << run;
    EXPECT_TRUE(contains(run, " v3.4.2 → ไม่มีบรรทัดจบ")) << run;
}

TEST_F(ProgramTest, ACrashLeavesTheFatalLineAndAStack) {
    child = spawn({"--food-trial"});
    main_window(child);
    ::kill(child, SIGSEGV);
    const int status = wait_end(child);
    // The process must still die of the signal after its report is written. A handler that ended
    // with a plain exit would hide the crash from whoever started the program.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::string log = log_text();
    // The newline in front of each text demands that it begins a line, so the same words in the
    // middle of a message do not count.
    EXPECT_TRUE(contains(log, "\nFatal error")) << log;
    EXPECT_TRUE(contains(log, "\nCurrent thread")) << log;
    EXPECT_TRUE(contains(log, "\n  File \"")) << log;

    EXPECT_EQ(smoke_test(), 0);
    const auto found = data_folder::previous_abnormal(root);
    ASSERT_TRUE(found);
    // A crash report in the log takes precedence over the missing end line: the reason given is
    // the fatal error, not the text expected for a killed run.
    EXPECT_TRUE(contains(*found, " v3.4.2 → ล่ม: Fatal error")) << *found;
}

}  // namespace
