#include "platform/posix/fault_handler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/platform.h"

namespace platform::posix {
namespace {

std::atomic<int> dump_fd{-1};
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;
constexpr std::size_t kAltStackBytes = 64 * 1024;

// Everything below runs inside the signal handler: write(2) and stack buffers only.
void put(int fd, const char* text, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, text, n);
        if (w <= 0) return;
        text += w;
        n -= static_cast<std::size_t>(w);
    }
}

void put(int fd, const char* text) { put(fd, text, std::strlen(text)); }

void put_hex(int fd, std::uintptr_t value) {
    char buf[2 + 2 * sizeof value];
    int i = sizeof buf;
    do {
        buf[--i] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0 && i > 2);
    buf[--i] = 'x';
    buf[--i] = '0';
    put(fd, buf + i, sizeof buf - i);
}

void put_dec(int fd, long value) {
    char buf[24];
    int i = sizeof buf;
    bool negative = value < 0;
    unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : value;
    do {
        buf[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative) buf[--i] = '-';
    put(fd, buf + i, sizeof buf - i);
}

const char* cause(int sig) {
    switch (sig) {
        case SIGSEGV: return "Segmentation fault";
        case SIGBUS: return "Bus error";
        case SIGILL: return "Illegal instruction";
        case SIGFPE: return "Floating-point exception";
        case SIGABRT: return "Aborted";
        default: return "Fatal signal";
    }
}

// One frame in the form the log summary reads: File "module", line 0 in symbol+0xoffset.
// Native frames carry no source line, hence 0.
void put_frame(int fd, void* address) {
    Dl_info info{};
    const bool known = ::dladdr(address, &info) != 0;
    put(fd, "  File \"");
    put(fd, known && info.dli_fname && *info.dli_fname ? info.dli_fname : "??");
    put(fd, "\", line 0 in ");
    auto at = reinterpret_cast<std::uintptr_t>(address);
    if (known && info.dli_sname && *info.dli_sname) {
        // Symbols hold no blank; the reader takes the name up to the first white space.
        put(fd, info.dli_sname);
        put(fd, "+");
        put_hex(fd, at - reinterpret_cast<std::uintptr_t>(info.dli_saddr));
    } else if (known && info.dli_fbase) {
        put_hex(fd, at - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
    } else {
        put_hex(fd, at);
    }
    put(fd, "\n");
}

void on_fault(int sig, siginfo_t* info, void*) {
    const int saved_errno = errno;
    const int fd = dump_fd.load();
    if (fd >= 0) {
        put(fd, "\n");
        put(fd, FATAL_MARKER);
        put(fd, ": ");
        put(fd, cause(sig));
        if (info && info->si_code > 0 && (sig == SIGSEGV || sig == SIGBUS)) {  // from the kernel, not kill()
            put(fd, " at ");
            put_hex(fd, reinterpret_cast<std::uintptr_t>(info->si_addr));
        }
        put(fd, "\n\nCurrent thread ");
        put_dec(fd, static_cast<long>(::syscall(SYS_gettid)));
        put(fd, " (most recent call first):\n");
        void* frames[kMaxFrames];
        const int n = ::backtrace(frames, kMaxFrames);
        // Frame 0 is this handler and 1 the kernel's signal trampoline.
        for (int i = 2; i < n; ++i) put_frame(fd, frames[i]);
        put(fd, "\n");
        ::fsync(fd);
    }
    errno = saved_errno;
    // Back to the default action, then re-raise so the process ends as the fault would end it
    // (core dump, exit status).
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

}  // namespace

bool install_fault_handler(int fd) {
    if (fd < 0) return false;
    // backtrace() loads its unwinder on first use, which allocates: do that now, not in the
    // handler.
    void* warm[2];
    ::backtrace(warm, 2);

    // One alternate stack for the process's signals; a thread that overflows its own stack
    // still needs somewhere to run the handler. Threads other than the installing one get the
    // handler on their own stack (sigaltstack is per thread).
    static char* alt_stack = nullptr;
    if (alt_stack == nullptr) {
        alt_stack = new char[kAltStackBytes];
        stack_t ss{};
        ss.ss_sp = alt_stack;
        ss.ss_size = kAltStackBytes;
        if (::sigaltstack(&ss, nullptr) != 0) return false;
    }
    dump_fd.store(fd);
    struct sigaction sa{};
    sa.sa_sigaction = on_fault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) {
        if (::sigaction(sig, &sa, nullptr) != 0) return false;
    }
    return true;
}

int open_append(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

}  // namespace platform::posix
