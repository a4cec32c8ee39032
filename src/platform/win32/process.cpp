#include "platform/win32/process.h"

#include <cmath>
#include <stdexcept>

#include <windows.h>

#include "platform/win32/command_line.h"
#include "platform/win32/text.h"

namespace platform::win32 {
namespace {

struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE value) : h(value) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h) ::CloseHandle(h);
    }
};

DWORD wait_ms(double seconds) {
    if (!(seconds > 0)) return 0;  // also NaN
    const double ms = std::ceil(seconds * 1000.0);
    // INFINITE is 0xFFFFFFFF: stay just below it, so a huge time-out still ends.
    return ms >= 4294967294.0 ? 4294967294u : static_cast<DWORD>(ms);
}

std::string system_message(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n ? std::wstring(text, n) : L"error " + std::to_wstring(code);
    if (text) ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    return narrow(message);
}

}  // namespace

void start_process(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
    if (argv.empty()) throw std::invalid_argument("start_process: empty argument list");
    std::vector<std::wstring> wide;
    wide.reserve(argv.size());
    for (const auto& a : argv) wide.push_back(widen(a));
    std::wstring line = command_line(wide);
    const std::wstring dir = folder.wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                          CREATE_UNICODE_ENVIRONMENT | CREATE_BREAKAWAY_FROM_JOB, nullptr,
                          dir.empty() ? nullptr : dir.c_str(), &startup, &child) &&
        !::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                          nullptr, dir.empty() ? nullptr : dir.c_str(), &startup, &child)) {
        const DWORD code = ::GetLastError();
        throw Error("cannot start " + argv[0] + ": " + system_message(code));
    }
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
}

ProcessResult run_process(const std::vector<std::string>& argv, double timeout_seconds,
                          const std::filesystem::path& folder) {
    if (argv.empty()) throw std::invalid_argument("run_process: empty argument list");
    std::vector<std::wstring> wide;
    wide.reserve(argv.size());
    for (const auto& a : argv) wide.push_back(widen(a));
    std::wstring line = command_line(wide);

    // Everything the child starts belongs to the job, so a time-out ends all of it. The job
    // does not kill on close: what a child that ended in time left running is its business.
    Handle job(::CreateJobObjectW(nullptr, nullptr));

    const std::wstring dir = folder.wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    // No handle is inherited: the child gets its own (hidden) console and nothing of ours.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                          CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, nullptr,
                          dir.empty() ? nullptr : dir.c_str(), &startup, &child)) {
        const DWORD code = ::GetLastError();
        throw Error("cannot start " + argv[0] + ": " + system_message(code));
    }
    Handle process(child.hProcess);
    Handle thread(child.hThread);
    // Where the job cannot be had (an outer job that forbids it), the child alone is ended.
    const bool in_job = job.h && ::AssignProcessToJobObject(job.h, process.h);
    ::ResumeThread(thread.h);

    ProcessResult result;
    const DWORD waited = ::WaitForSingleObject(process.h, wait_ms(timeout_seconds));
    if (waited == WAIT_OBJECT_0) {
        DWORD code = 0;
        ::GetExitCodeProcess(process.h, &code);
        result.exit_code = static_cast<int>(code);
        return result;
    }
    if (in_job) {
        ::TerminateJobObject(job.h, 1);
    } else {
        ::TerminateProcess(process.h, 1);
    }
    ::WaitForSingleObject(process.h, 10000);
    result.timed_out = true;
    result.exit_code = -1;
    return result;
}

}  // namespace platform::win32
