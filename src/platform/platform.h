#pragma once
// The one seam to the operating system: synthetic input, key state, windows, screen capture,
// overlay window styles and the few process-wide calls. Everything above src/platform/ takes a
// Platform& so that tests can hand it the in-memory fake; the program gets the real one from
// make_platform(), whose implementation CMake picks (X11 here, Win32 on Windows).
//
// Unless a call says otherwise it belongs to the GUI thread. Window queries answer like the
// Windows calls they stand for: a stale or zero window is no error but a "none" answer.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace platform {

// A native top-level window (HWND, X Window); 0 = none.
using WindowId = std::uint64_t;
inline constexpr WindowId NO_WINDOW = 0;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// A client rectangle or a screen rectangle: left, top, width, height in physical pixels of the
// virtual desktop.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// A grab box over all monitors: x0, y0 inclusive, x1, y1 exclusive.
struct Box {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool operator==(const Box&) const = default;
};

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// The hotkeys the program polls, by their Windows virtual-key numbers.
enum class VirtualKey : int {
    F9 = 120,
    F10 = 121,
    F11 = 122,
    LeftCtrl = 162,
    RightCtrl = 163,
};

// How a child process ended: its exit status, or killed after its time-out.
struct ProcessResult {
    bool timed_out = false;
    // The exit status; 128 + the signal number when a signal ended it (POSIX).
    int exit_code = 0;
};

// A native call that failed in a way the caller cannot read as a plain "none" answer (no
// display, a grab the system refused, a process that could not be started).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first words of the fault dump's first line for a fatal signal or abort; a Windows
// exception begins with WINDOWS_FAULT_MARKER instead. The log summary matches both.
inline constexpr const char* FATAL_MARKER = "Fatal error";
inline constexpr const char* WINDOWS_FAULT_MARKER = "Windows fatal exception";

class Platform {
public:
    virtual ~Platform() = default;

    // --- input (GUI thread) ---
    // One keyboard event by set-1 scan code, to whichever window has the focus. True when
    // exactly one event was taken.
    virtual bool send_key(int scan, bool down) = 0;
    // One left-button event at the pointer's position, no movement. True when taken.
    virtual bool send_left_button(bool down) = 0;
    // Whether the key is down now, whichever window is in front (injected keys included where
    // the system counts them).
    virtual bool key_down(VirtualKey key) = 0;
    // Several keys from one look, in the order asked. By default one key_down each; where a
    // look costs a round trip to the display, all come from one.
    virtual std::vector<bool> keys_down(const std::vector<VirtualKey>& keys) {
        std::vector<bool> out;
        out.reserve(keys.size());
        for (const VirtualKey k : keys) out.push_back(key_down(k));
        return out;
    }

    // --- windows (GUI thread) ---
    // The window in front, or NO_WINDOW.
    virtual WindowId foreground_window() = 0;
    // The id of the process that owns the window; 0 when none, gone or unknown.
    virtual std::uint32_t window_pid(WindowId window) = 0;
    virtual std::uint32_t own_pid() = 0;
    virtual bool window_exists(WindowId window) = 0;
    virtual bool window_minimised(WindowId window) = 0;
    // The client area on screen in physical pixels as the system reports it (a minimised
    // window reports 0 x 0); none when the window is none or gone.
    virtual std::optional<Rect> client_rect(WindowId window) = 0;
    // The window's DPI; none where the system offers no per-window DPI (callers then use 96).
    virtual std::optional<int> window_dpi(WindowId window) = 0;
    // The pointer in screen pixels; none when the system cannot tell.
    virtual std::optional<Point> pointer() = 0;
    // The top-level window under a screen point (click-through windows are passed over), or
    // NO_WINDOW.
    virtual WindowId window_at(Point screen) = 0;
    // The top-level window that holds one of our toolkit windows, given the toolkit's native
    // window id (Tk's `winfo id`); the id itself when it has no parent.
    virtual WindowId toplevel_of(std::uint64_t native_id) = 0;
    // Makes window_pid() tell one of our own top-level windows where the toolkit does not
    // record the owning process itself (X11: Tk sets no _NET_WM_PID). True when it wrote
    // something; false where the system always knows.
    virtual bool mark_as_ours(WindowId window) = 0;

    // --- screen capture (any thread, also concurrently) ---
    // The box of the virtual desktop as CV_8UC3 RGB of exactly box.width() x box.height();
    // parts off every screen are black. An empty box gives an empty picture. Throws Error when
    // the system refuses the grab, std::invalid_argument for a box with x1 < x0 or y1 < y0.
    virtual cv::Mat grab(const Box& box) = 0;
    // As grab, into `out`, whose buffer is reused when it already has the size and type (the
    // caller makes sure no other picture shares it). Throws as grab.
    virtual void grab_to(const Box& box, cv::Mat& out) = 0;

    // --- overlay windows (GUI thread) ---
    // Makes a top-level window an overlay: clicks pass through it, it is never activated, stays
    // above normal windows, has no taskbar button, and its pixels of exactly `key` are not
    // drawn. Throws Error when the window cannot be changed.
    virtual void make_overlay(WindowId window, Rgb key) = 0;
    // Whether clicks pass through the window and it is never activated.
    virtual bool is_overlay(WindowId window) = 0;
    // Moves and sizes the window, shows it above normal windows, does not activate it. (X11
    // shows what the toolkit drew by the time of this call or of the next call on the GUI
    // thread.)
    virtual void place_overlay(WindowId window, const Rect& screen) = 0;
    virtual void hide_window(WindowId window) = 0;

    // --- process set-up that only some systems have; each reports whether it did anything ---
    virtual bool set_app_user_model_id(const std::string& id) = 0;
    // Takes the current directory out of the library search path.
    virtual bool drop_current_dir_from_library_path() = 0;
    // Asks for per-monitor DPI awareness (the newer call, then the older one when the newer
    // fails). False only when neither could be made: client rectangles may then come in
    // scaled pixels, and callers scale them by window_dpi() / 96.
    virtual bool make_dpi_aware() = 0;
    virtual bool set_dark_title_bar(WindowId frame, bool dark) = 0;
    // Turns painting of a window and its children off, or on again with a full repaint.
    virtual bool set_redraw(WindowId window, bool on) = 0;

    // --- process-wide services (any thread) ---
    // From now on a fatal fault of any thread writes a FATAL_MARKER line (or a Windows
    // exception line) and the faulting thread's stack to the already open file descriptor,
    // which must stay open for the life of the process. True when installed.
    virtual bool install_fault_handler(int fd) = 0;
    // Opens the file for appending (created when missing; others may read, append to and
    // empty it meanwhile) and returns its descriptor, or -1. For the fault handler's file,
    // which stays open for the life of the process. The default opens nothing.
    virtual int open_append(const std::filesystem::path& path) {
        (void)path;
        return -1;
    }
    // Runs argv[0] with the arguments as given (no shell, no console window), waits at most
    // timeout_seconds, and kills it when it has not ended by then. Throws Error when it cannot
    // be started, std::invalid_argument for an empty argv.
    virtual ProcessResult run_process(const std::vector<std::string>& argv,
                                      double timeout_seconds) = 0;
    // The same, with `folder` as the child's working folder.
    virtual ProcessResult run_process_in(const std::filesystem::path& folder,
                                         const std::vector<std::string>& argv,
                                         double timeout_seconds) {
        (void)folder;
        (void)argv;
        (void)timeout_seconds;
        throw Error("run_process_in is not offered here");
    }
    // Starts argv[0] in `folder` (no shell, no console window) and returns at once; the child
    // is not waited for and lives on after this process ends. Throws Error when it cannot be
    // started, std::invalid_argument for an empty argv.
    virtual void start_process(const std::filesystem::path& folder, const std::vector<std::string>& argv) {
        (void)folder;
        (void)argv;
        throw Error("start_process is not offered here");
    }
};

// The implementation for this build's system. Throws Error when it cannot start (no display).
std::unique_ptr<Platform> make_platform();

}  // namespace platform
