// The native fault dump, from child processes that crash in the three ways a process can die
// of a fault: an access violation, a stack overflow and an abort.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include <fcntl.h>
#include <io.h>

#include "platform/platform.h"
#include "platform/win32/fault_handler.h"
#include "platform/win32/process.h"
#include "platform/win32/text.h"
#include "test_window.h"

namespace pw = platform::win32;
using pelq_test::read_utf8_file;
using pelq_test::self_path;
using pelq_test::TempFolder;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

std::string hex8(unsigned long value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08lx", value);
    return buf;
}

TEST(FaultHandler, DumpNamesTheFaultAndEveryThreadsStack) {
    struct Case {
        const char* kind;
        std::string marker;
        // After an access violation the system's own crash handling decides the exit status
        // (under Wine its debugger does); a stack overflow and an abort end with their own.
        std::optional<int> exit_code;
    } cases[] = {
        {"access", std::string(platform::WINDOWS_FAULT_MARKER) + ": access violation", std::nullopt},
        {"null-call", std::string(platform::WINDOWS_FAULT_MARKER) + ": access violation", std::nullopt},
        {"overflow", std::string(platform::WINDOWS_FAULT_MARKER) + ": stack overflow",
         static_cast<int>(EXCEPTION_STACK_OVERFLOW)},
        {"abort", std::string(platform::FATAL_MARKER) + ": Aborted", 3},
    };
    // The frame form the log summary reads.
    const std::regex frame(R"(^ +File "[^"]+", line [0-9]+ in [^ ]+$)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempFolder dir;
        const std::wstring log = dir.file(L"crash-log.txt");
        const auto r = pw::run_process({self_path(), "--child-crash", pw::narrow(log), c.kind}, 120);
        ASSERT_FALSE(r.timed_out);
        if (c.exit_code) {
            EXPECT_EQ(r.exit_code, *c.exit_code);
        }
        const std::vector<std::string> lines = lines_of(read_utf8_file(log));
        ASSERT_GE(lines.size(), 4u) << read_utf8_file(log);
        // What was in the file stays; the dump follows it.
        ASSERT_EQ(lines[0].rfind("before ", 0), 0u);
        const unsigned long crashed = std::stoul(lines[0].substr(7));

        std::size_t i = 1;
        while (i < lines.size() && lines[i].empty()) ++i;
        ASSERT_LT(i, lines.size());
        EXPECT_EQ(lines[i], c.marker);

        int current_headers = 0, other_headers = 0, frames = 0, our_frames = 0;
        bool frames_after_current = false;
        const std::string exe = self_path().substr(self_path().find_last_of('\\') + 1);
        std::string section;
        for (++i; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (line.rfind("Current thread ", 0) == 0) {
                ++current_headers;
                section = "current";
                EXPECT_EQ(line, "Current thread " + hex8(crashed) + " (most recent call first):");
            } else if (line.rfind("Thread ", 0) == 0) {
                ++other_headers;
                section = "other";
            } else if (!line.empty()) {
                EXPECT_TRUE(std::regex_match(line, frame)) << line;
                // An offset past any module's size means an address was put to the wrong module.
                EXPECT_EQ(line.find(" in 0xffff"), std::string::npos) << line;
                ++frames;
                if (section == "current") {
                    frames_after_current = true;
                    if (line.find(exe) != std::string::npos) ++our_frames;
                }
            } else {
                section.clear();
            }
        }
        EXPECT_EQ(current_headers, 1);
        EXPECT_GE(other_headers, 1) << "the second thread is missing";
        EXPECT_TRUE(frames_after_current);
        EXPECT_GE(our_frames, 2) << "the faulting stack is not walked";
    }
}

TEST(FaultHandler, NeedsAnOpenDescriptor) {
    EXPECT_FALSE(pw::install_fault_handler(-1));
    TempFolder dir;
    const int fd = ::_wopen(dir.file(L"x.txt").c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, 0644);
    ASSERT_GE(fd, 0);
    ::_close(fd);
    EXPECT_FALSE(pw::install_fault_handler(fd));
}

void write_text(int fd, const std::string& text) {
    ASSERT_EQ(::_write(fd, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
}

TEST(FaultLog, OpenAppendSharesTheFileWithOtherWriters) {
    TempFolder dir;
    const std::wstring path = dir.file(L"บันทึก crash-log.txt");
    const int first = pw::open_append(path);
    const int second = pw::open_append(path);  // as a second copy of the program would
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    write_text(first, "one\r\n");
    write_text(second, "two\r\n");
    write_text(first, "three\r\n");
    EXPECT_EQ(read_utf8_file(path), "one\r\ntwo\r\nthree\r\n");

    // Another process empties the file at start-up while this one holds it open: the next
    // write lands at the new end, not at the old offset.
    HANDLE other = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, TRUNCATE_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    ::CloseHandle(other);
    write_text(first, "after\r\n");
    EXPECT_EQ(read_utf8_file(path), "after\r\n");
    ::_close(first);
    ::_close(second);
}

TEST(FaultLog, OpenAppendCreatesButNeedsTheFolder) {
    TempFolder dir;
    const int fd = pw::open_append(dir.file(L"new.txt"));
    ASSERT_GE(fd, 0);
    ::_close(fd);
    EXPECT_EQ(pw::open_append(dir.file(L"missing folder\\x.txt")), -1);
}

}  // namespace
