#pragma once
// The X11 implementation: XTest for input, XQueryKeymap for key state, the input focus (or
// _NET_ACTIVE_WINDOW under a window manager) for the foreground, _NET_WM_PID for process ids,
// XShm/XGetImage of the root window for grabs, XShape for overlays (an empty input shape lets
// clicks through; the colour key is cut out of a mirror window that shows the overlay's pixels,
// which Composite keeps off screen). X errors of our own calls are trapped and turned into
// answers or Error; they never end the process.
//
// Grabs run on connections of their own (one per concurrent grab), so a worker thread may grab
// while the GUI thread uses the main connection.
#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform::x11 {

class X11Platform final : public Platform {
public:
    // Opens the display named by `display_name`, or $DISPLAY when empty. Throws Error when the
    // display cannot be opened or lacks the XTest or XShape extension.
    explicit X11Platform(const std::string& display_name = "");
    ~X11Platform() override;
    X11Platform(const X11Platform&) = delete;
    X11Platform& operator=(const X11Platform&) = delete;

    bool send_key(int scan, bool down) override;
    bool send_left_button(bool down) override;
    bool key_down(VirtualKey key) override;
    std::vector<bool> keys_down(const std::vector<VirtualKey>& keys) override;

    WindowId foreground_window() override;
    std::uint32_t window_pid(WindowId window) override;
    std::uint32_t own_pid() override;
    bool window_exists(WindowId window) override;
    bool window_minimised(WindowId window) override;
    std::optional<Rect> client_rect(WindowId window) override;
    std::optional<int> window_dpi(WindowId window) override;
    std::optional<Point> pointer() override;
    WindowId window_at(Point screen) override;
    WindowId toplevel_of(std::uint64_t native_id) override;
    bool mark_as_ours(WindowId window) override;

    cv::Mat grab(const Box& box) override;
    void grab_to(const Box& box, cv::Mat& out) override;

    void make_overlay(WindowId window, Rgb key) override;
    bool is_overlay(WindowId window) override;
    void place_overlay(WindowId window, const Rect& screen) override;
    void hide_window(WindowId window) override;

    bool set_app_user_model_id(const std::string& id) override;
    bool drop_current_dir_from_library_path() override;
    bool make_dpi_aware() override;
    bool set_dark_title_bar(WindowId frame, bool dark) override;
    bool set_redraw(WindowId window, bool on) override;

    bool install_fault_handler(int fd) override;
    int open_append(const std::filesystem::path& path) override;
    ProcessResult run_process(const std::vector<std::string>& argv, double timeout_seconds) override;
    ProcessResult run_process_in(const std::filesystem::path& folder, const std::vector<std::string>& argv,
                                 double timeout_seconds) override;
    void start_process(const std::filesystem::path& folder, const std::vector<std::string>& argv) override;

    // The X keycode a set-1 scan code is sent as (evdev keymap: scan + 8); 0 when the scan code
    // has no keycode.
    static int keycode_for_scan(int scan);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::x11
