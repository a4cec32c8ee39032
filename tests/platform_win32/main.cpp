// The Win32 platform tests. The same program also serves as the child process of the process
// runner and fault handler tests (its --child-... modes).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <io.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include "platform/win32/fault_handler.h"
#include "platform/win32/text.h"
#include "test_window.h"

namespace {

// The closing line that the test scripts read.
class Tally : public testing::EmptyTestEventListener {
    void OnTestProgramEnd(const testing::UnitTest& unit) override {
        if (unit.skipped_test_count() > 0) {
            std::printf("%d passed, %d failed, %d skipped\n", unit.successful_test_count(), unit.failed_test_count(),
                        unit.skipped_test_count());
        } else {
            std::printf("%d passed, %d failed\n", unit.successful_test_count(), unit.failed_test_count());
        }
        std::fflush(stdout);
    }
};

void write_all(const std::wstring& path, const std::string& bytes) {
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) std::exit(90);
    DWORD written = 0;
    ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(f);
}

// The arguments as the C runtime's rules split the command line, like any child would.
std::vector<std::wstring> wide_args() {
    int n = 0;
    LPWSTR* list = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    std::vector<std::wstring> out(list, list + n);
    ::LocalFree(list);
    return out;
}

__attribute__((noinline)) void write_through_null(volatile int* target) { *target = 1; }

// Deep enough to overflow any stack; the bound only keeps the compiler from calling it endless.
__attribute__((noinline)) int recurse_deeply(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (depth > (1 << 30)) return pad[0];
    return recurse_deeply(depth + 1) + pad[0];
}

using Callback = void (*)();
Callback volatile no_callback = nullptr;
__attribute__((noinline)) void call_through() { no_callback(); }

__attribute__((noinline)) void crash(const std::string& kind) {
    if (kind == "access") write_through_null(nullptr);
    if (kind == "null-call") call_through();
    if (kind == "overflow") std::printf("%d\n", recurse_deeply(0));
    if (kind == "abort") std::abort();
}

int child(const std::vector<std::wstring>& args) {
    const std::wstring& mode = args[1];
    if (mode == L"--child-exit") return std::stoi(args.at(2));
    if (mode == L"--child-sleep") {
        ::Sleep(static_cast<DWORD>(std::stoi(args.at(2)) * 1000));
        return 0;
    }
    if (mode == L"--child-argv") {
        std::string out;
        for (std::size_t i = 3; i < args.size(); ++i) out += platform::win32::narrow(args[i]) + '\0';
        write_all(args.at(2), out);
        return 0;
    }
    if (mode == L"--child-cwd") {
        // Waits for the file named after the output, when one is given, then writes its folder.
        if (args.size() > 3) {
            while (::GetFileAttributesW(args[3].c_str()) == INVALID_FILE_ATTRIBUTES) ::Sleep(20);
        }
        wchar_t here[MAX_PATH * 4];
        const DWORD n = ::GetCurrentDirectoryW(MAX_PATH * 4, here);
        write_all(args.at(2), platform::win32::narrow(std::wstring(here, n)));
        return 0;
    }
    if (mode == L"--child-console") {
        write_all(args.at(2), ::GetConsoleWindow() != nullptr ? "window" : "none");
        return 0;
    }
    if (mode == L"--child-spawn-sleeper") {
        std::wstring line = L"\"" + args[0] + L"\" --child-sleep 120";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                              &si, &pi)) {
            return 91;
        }
        write_all(args.at(2), std::to_string(pi.dwProcessId));
        ::Sleep(120 * 1000);
        return 0;
    }
    if (mode == L"--child-window") {
        // A window of another process: its handle goes to the file, then it lives until closed.
        pelq_test::TestWindow window{platform::Rect{std::stoi(args.at(3)), std::stoi(args.at(4)), 300, 200}};
        write_all(args.at(2), std::to_string(window.id()));
        pelq_test::pump_until([&] { return !::IsWindow(window.hwnd()); }, 120);
        return 0;
    }
    if (mode == L"--child-crash") {
        // No crash dialog: the test waits for the process to end.
        ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        const int fd = platform::win32::open_append(args.at(2));
        if (fd < 0) return 92;
        const std::string before = "before " + std::to_string(::GetCurrentThreadId()) + "\r\n";
        if (::_write(fd, before.data(), static_cast<unsigned>(before.size())) < 0) return 93;
        if (!platform::win32::install_fault_handler(fd)) return 94;
        // A second thread, so the dump has more than the faulting one to show.
        std::thread([] { ::Sleep(INFINITE); }).detach();
        crash(platform::win32::narrow(args.at(3)));
        return 95;
    }
    return 99;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::wstring> args = wide_args();
    if (args.size() > 1 && args[1].rfind(L"--child-", 0) == 0) return child(args);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new Tally);
    return RUN_ALL_TESTS();
}
