#include "platform/win32/fault_handler.h"

#include <csignal>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <tlhelp32.h>

#include "platform/platform.h"

namespace platform::win32 {
namespace {

// Everything below the installer runs inside a crashed process: no heap, no C runtime, no
// locks of ours; static buffers and plain system calls only.
constexpr int kMaxFrames = 64;
constexpr int kMaxThreads = 64;

HANDLE dump_file = INVALID_HANDLE_VALUE;
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
bool filter_installed = false;
DWORD writer_id = 0;  // the thread that writes the dump

struct Stack {
    DWORD thread_id = 0;
    int count = 0;
    DWORD64 pc[kMaxFrames];
};
Stack stacks[kMaxThreads];
int stack_count = 0;
alignas(16) CONTEXT scratch;

// --- output: one static buffer, written at the end of the file ---
char out_buf[4096];
std::size_t out_len = 0;

void flush() {
    if (out_len == 0 || dump_file == INVALID_HANDLE_VALUE) {
        out_len = 0;
        return;
    }
    // Other processes append to the same log: write where the file ends now.
    LARGE_INTEGER zero{};
    ::SetFilePointerEx(dump_file, zero, nullptr, FILE_END);
    const char* p = out_buf;
    while (out_len > 0) {
        DWORD written = 0;
        if (!::WriteFile(dump_file, p, static_cast<DWORD>(out_len), &written, nullptr) || written == 0) break;
        p += written;
        out_len -= written;
    }
    out_len = 0;
}

void put(const char* text, std::size_t n) {
    while (n > 0) {
        if (out_len == sizeof out_buf) flush();
        std::size_t room = sizeof out_buf - out_len;
        std::size_t take = n < room ? n : room;
        std::memcpy(out_buf + out_len, text, take);
        out_len += take;
        text += take;
        n -= take;
    }
}

void put(const char* text) { put(text, std::strlen(text)); }

void put_hex(std::uint64_t value, int min_digits) {
    char buf[2 + 16];
    int i = sizeof buf;
    int digits = 0;
    do {
        buf[--i] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
        ++digits;
    } while ((value != 0 || digits < min_digits) && i > 2);
    buf[--i] = 'x';
    buf[--i] = '0';
    put(buf + i, sizeof buf - i);
}

void put_wide(const wchar_t* text) {
    char buf[4 * MAX_PATH];
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, buf, sizeof buf, nullptr, nullptr);
    if (n > 1) put(buf, static_cast<std::size_t>(n - 1));
}

const char* fault_name(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION: return "access violation";
        case EXCEPTION_IN_PAGE_ERROR: return "page error";
        case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
        case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer divide by zero";
        case EXCEPTION_INT_OVERFLOW: return "integer overflow";
        case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "float divide by zero";
        case EXCEPTION_FLT_INVALID_OPERATION: return "float invalid operation";
        case EXCEPTION_FLT_OVERFLOW: return "float overflow";
        case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
        case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
        case EXCEPTION_DATATYPE_MISALIGNMENT: return "datatype misalignment";
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "array bounds exceeded";
        case EXCEPTION_BREAKPOINT: return "breakpoint";
        case EXCEPTION_NONCONTINUABLE_EXCEPTION: return "noncontinuable exception";
        case EXCEPTION_INVALID_HANDLE: return "invalid handle";
        case 0xC0000374: return "heap corruption";
        default: return nullptr;
    }
}

// --- stacks ---
bool readable(DWORD64 address) {
    MEMORY_BASIC_INFORMATION info{};
    if (::VirtualQuery(reinterpret_cast<LPCVOID>(address), &info, sizeof info) != sizeof info) return false;
    if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS))) return false;
    return (info.Protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

// Unwinds with the tables every x64 module carries, so no debug information is needed.
void walk(CONTEXT& ctx, Stack& stack) {
    stack.count = 0;
    while (stack.count < kMaxFrames) {
        const DWORD64 pc = ctx.Rip;
        // A call through a null pointer faults at address 0; its caller is still found below.
        if (pc == 0 && stack.count > 0) break;
        stack.pc[stack.count++] = pc;
        DWORD64 image_base = 0;
        PRUNTIME_FUNCTION function = pc != 0 ? ::RtlLookupFunctionEntry(pc, &image_base, nullptr) : nullptr;
        const DWORD64 sp = ctx.Rsp;
        if (function != nullptr) {
            PVOID handler_data = nullptr;
            DWORD64 establisher = 0;
            ::RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, pc, function, &ctx, &handler_data,
                               &establisher, nullptr);
        } else {
            // A leaf function: the return address is on top of the stack.
            if (!readable(sp) || !readable(sp + 7)) break;
            ctx.Rip = *reinterpret_cast<const DWORD64*>(sp);
            ctx.Rsp = sp + 8;
        }
        if (ctx.Rip == pc && ctx.Rsp == sp) break;  // no progress: a broken stack
    }
}

// The other threads, each stopped only while its stack is read.
void collect_other_threads(DWORD faulting, DWORD writer) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    const DWORD pid = ::GetCurrentProcessId();
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more && stack_count < kMaxThreads;
         more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != pid || entry.th32ThreadID == faulting ||
            entry.th32ThreadID == writer) {
            continue;
        }
        HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION,
                                     FALSE, entry.th32ThreadID);
        if (thread == nullptr) continue;
        if (::SuspendThread(thread) != static_cast<DWORD>(-1)) {
            std::memset(&scratch, 0, sizeof scratch);
            scratch.ContextFlags = CONTEXT_FULL;
            Stack& stack = stacks[stack_count];
            stack.thread_id = entry.th32ThreadID;
            stack.count = 0;
            if (::GetThreadContext(thread, &scratch)) walk(scratch, stack);
            ::ResumeThread(thread);
            ++stack_count;
        }
        ::CloseHandle(thread);
    }
    ::CloseHandle(snapshot);
}

// One frame in the form the log summary reads: File "module", line 0 in 0xoffset. Native
// frames carry no source line, hence 0; the offset is relative to the module's base.
void put_frame(DWORD64 pc) {
    HMODULE module = nullptr;
    wchar_t path[MAX_PATH];
    path[0] = L'\0';
    // Address 0 (a call through a null pointer) would name the program itself.
    if (pc != 0 && ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(pc), &module)) {
        const DWORD n = ::GetModuleFileNameW(module, path, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) path[0] = L'\0';
    }
    put("  File \"");
    if (path[0] != L'\0') {
        put_wide(path);
    } else {
        put("??");
    }
    put("\", line 0 in ");
    put_hex(module ? pc - reinterpret_cast<DWORD64>(module) : pc, 1);
    put("\r\n");
}

void put_stack(const char* header, const Stack& stack) {
    put(header);
    put_hex(stack.thread_id, 8);
    put(" (most recent call first):\r\n");
    for (int i = 0; i < stack.count; ++i) put_frame(stack.pc[i]);
    put("\r\n");
}

// The whole dump: stacks are read first and named afterwards, when no thread is held any more
// (naming a module takes the loader's lock, which a stopped thread might hold).
void dump(const char* marker, const char* cause, DWORD code, DWORD faulting, CONTEXT* context,
          int skip_frames) {
    stack_count = 0;
    Stack& current = stacks[stack_count++];
    current.thread_id = faulting;
    current.count = 0;
    if (context != nullptr) walk(*context, current);
    collect_other_threads(faulting, writer_id != 0 ? writer_id : ::GetCurrentThreadId());

    put("\r\n");
    put(marker);
    put(": ");
    if (cause != nullptr) {
        put(cause);
    } else {
        put("code ");
        put_hex(code, 8);
    }
    put("\r\n\r\n");
    if (skip_frames > current.count) skip_frames = current.count;
    current.count -= skip_frames;
    std::memmove(current.pc, current.pc + skip_frames, sizeof(DWORD64) * current.count);
    put_stack("Current thread ", current);
    for (int i = 1; i < stack_count; ++i) put_stack("Thread ", stacks[i]);
    flush();
    ::FlushFileBuffers(dump_file);
}

// The dump is written by a thread made at installation, which waits for a fault: a faulting
// thread may have almost no stack left (after a stack overflow only a few hundred bytes), so
// all it does itself is hand over its context and wait.
HANDLE fault_event = nullptr;
HANDLE done_event = nullptr;
volatile LONG state = 0;  // 0 no fault yet, 1 a dump is being written, 2 written

struct Request {
    const char* marker;
    const char* cause;
    DWORD code;
    DWORD thread_id;
    CONTEXT* context;
    int skip_frames;
} request;

DWORD WINAPI writer_main(LPVOID) {
    ::WaitForSingleObject(fault_event, INFINITE);
    dump(request.marker, request.cause, request.code, request.thread_id, request.context, request.skip_frames);
    ::SetEvent(done_event);
    return 0;
}

// Only the first fault is dumped; a later one (another thread, or the same fault seen again on
// its way to the last handler) waits for that dump to be written, then goes on.
void report(const char* marker, DWORD code, CONTEXT* context, int skip_frames) {
    if (dump_file == INVALID_HANDLE_VALUE) return;
    // A fault of the writer itself: its dump is lost, and nobody is left to wait for.
    if (writer_id != 0 && ::GetCurrentThreadId() == writer_id) return;
    if (::InterlockedCompareExchange(&state, 1, 0) != 0) {
        if (done_event != nullptr && state == 1) ::WaitForSingleObject(done_event, 30000);
        return;
    }
    request = Request{marker, code == 0 ? "Aborted" : fault_name(code), code, ::GetCurrentThreadId(), context,
                      skip_frames};
    if (fault_event != nullptr && ::SetEvent(fault_event)) {
        ::WaitForSingleObject(done_event, 30000);
    } else {
        dump(request.marker, request.cause, request.code, request.thread_id, request.context, skip_frames);
        if (done_event != nullptr) ::SetEvent(done_event);
    }
    state = 2;
}

LONG WINAPI on_exception(EXCEPTION_POINTERS* info) {
    report(WINDOWS_FAULT_MARKER, info->ExceptionRecord->ExceptionCode, info->ContextRecord, 0);
    if (previous_filter != nullptr) return previous_filter(info);
    return EXCEPTION_CONTINUE_SEARCH;
}

// A stack overflow is seen first, while the system still has stack to call anyone: the rest of
// its way to the unhandled-exception filter may itself run out. After the dump the process
// ends here, as it would end anyway.
LONG WINAPI on_first_chance(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;
    report(WINDOWS_FAULT_MARKER, EXCEPTION_STACK_OVERFLOW, info->ContextRecord, 0);
    ::TerminateProcess(::GetCurrentProcess(), EXCEPTION_STACK_OVERFLOW);
    return EXCEPTION_CONTINUE_SEARCH;
}

void on_abort(int) {
    alignas(16) static CONTEXT here;
    ::RtlCaptureContext(&here);
    // The first frame is this handler. Returning lets abort() end the process as it would have.
    report(FATAL_MARKER, 0, &here, 1);
}

}  // namespace

int open_append(const std::filesystem::path& path) {
    // Append access alone: Windows then writes every block at the end, whoever wrote last.
    HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_APPEND | _O_BINARY);
    if (fd < 0) ::CloseHandle(file);
    return fd;
}

bool install_fault_handler(int fd) {
    if (fd < 0) return false;
    const intptr_t os = ::_get_osfhandle(fd);
    if (os == -1 || os == -2) return false;
    dump_file = reinterpret_cast<HANDLE>(os);
    if (!filter_installed) {
        fault_event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        done_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (fault_event != nullptr && done_event != nullptr) {
            HANDLE writer = ::CreateThread(nullptr, 256 * 1024, writer_main, nullptr, 0, &writer_id);
            if (writer != nullptr) {
                ::CloseHandle(writer);
            } else {
                ::CloseHandle(fault_event);
                fault_event = nullptr;
            }
        }
        ::AddVectoredExceptionHandler(1, on_first_chance);
        previous_filter = ::SetUnhandledExceptionFilter(on_exception);
        filter_installed = true;
    }
    std::signal(SIGABRT, on_abort);
    return true;
}

}  // namespace platform::win32
