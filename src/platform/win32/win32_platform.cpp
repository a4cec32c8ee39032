/*
 * Implements the Platform interface for Windows by handing its calls to the free functions of the
 * win32 layer. Only the two grabs do work of their own: they check the box, provide an RGB picture
 * of the right size and let grab_into write the pixels. The object also owns the display watch,
 * which ties its creation to the GUI thread. Callers reach it through make_platform and see just
 * the interface.
 */
#include "platform/win32/win32_platform.h"

#include <opencv2/core/mat.hpp>

#include "platform/win32/capture.h"
#include "platform/win32/fault_handler.h"
#include "platform/win32/input.h"
#include "platform/win32/overlay.h"
#include "platform/win32/process.h"
#include "platform/win32/process_setup.h"
#include "platform/win32/window_info.h"

namespace platform::win32 {
namespace {

// Kept in the unnamed namespace, so code outside can get one only through the factory below.
class Win32Platform final : public Platform {
public:
    // The win32:: prefix matters in these forwarders: inside the class the bare name finds the
    // method itself, not the free function.
    bool send_key(int scan, bool down) override { return win32::send_key(scan, down); }
    bool send_left_button(bool down) override { return win32::send_left_button(down); }
    bool key_down(VirtualKey key) override { return win32::key_down(key); }

    WindowId foreground_window() override { return win32::foreground_window(); }
    std::uint32_t window_pid(WindowId window) override { return win32::window_pid(window); }
    std::uint32_t own_pid() override { return win32::own_pid(); }
    bool window_exists(WindowId window) override { return win32::window_exists(window); }
    bool window_minimised(WindowId window) override { return win32::window_minimised(window); }
    std::optional<Rect> client_rect(WindowId window) override { return win32::client_rect(window); }
    std::optional<int> window_dpi(WindowId window) override { return win32::window_dpi(window); }
    std::optional<Point> pointer() override { return win32::pointer(); }
    WindowId window_at(Point screen) override { return win32::window_at(screen); }
    WindowId toplevel_of(std::uint64_t native_id) override { return win32::toplevel_of(native_id); }
    // Windows records the owning process of every window itself.
    bool mark_as_ours(WindowId) override { return false; }

    cv::Mat grab(const Box& box) override {
        // Only an inverted box is an error; equal edges pass and are handled as an empty picture
        // below.
        if (box.x1 < box.x0 || box.y1 < box.y0) throw std::invalid_argument("grab: inverted box");
        if (box.width() == 0 || box.height() == 0) return cv::Mat();
        // cv::Mat takes rows before columns, hence height first. The memory is not initialised;
        // its content comes from grab_into.
        cv::Mat rgb(box.height(), box.width(), CV_8UC3);
        // step[0] is the distance in bytes from one row to the next, which grab_into needs because
        // it gets only a bare pointer. For a picture 100 pixels wide, a row holds 300 bytes of
        // pixels.
        grab_into(box, rgb.data, rgb.step[0]);
        return rgb;
    }
    // Into the caller's buffer, kept from round to round.
    void grab_to(const Box& box, cv::Mat& out) override {
        if (box.x1 < box.x0 || box.y1 < box.y0) throw std::invalid_argument("grab: inverted box");
        if (box.width() == 0 || box.height() == 0) {
            // Lets go of the caller's buffer, so the next grab that is not empty has to allocate
            // again.
            out = cv::Mat();
            return;
        }
        // create keeps the present memory when size and type already match and allocates anew
        // otherwise. So data and step are read only after it, and another cv::Mat sharing a kept
        // buffer sees its pixels change.
        out.create(box.height(), box.width(), CV_8UC3);
        grab_into(box, out.data, out.step[0]);
    }

    void make_overlay(WindowId window, Rgb key) override { win32::make_overlay(window, key); }
    bool is_overlay(WindowId window) override { return win32::is_overlay(window); }
    void place_overlay(WindowId window, const Rect& screen) override {
        win32::place_overlay(window, screen);
    }
    void hide_window(WindowId window) override { win32::hide_window(window); }

    bool set_app_user_model_id(const std::string& id) override {
        return win32::set_app_user_model_id(id);
    }
    bool drop_current_dir_from_library_path() override {
        return win32::drop_current_dir_from_library_path();
    }
    bool make_dpi_aware() override { return win32::make_dpi_aware(); }
    bool set_dark_title_bar(WindowId frame, bool dark) override {
        return win32::set_dark_title_bar(frame, dark);
    }
    bool set_redraw(WindowId window, bool on) override { return win32::set_redraw(window, on); }

    bool install_fault_handler(int fd) override { return win32::install_fault_handler(fd); }
    int open_append(const std::filesystem::path& path) override { return win32::open_append(path); }
    ProcessResult run_process(const std::vector<std::string>& argv, double timeout_seconds) override {
        return win32::run_process(argv, timeout_seconds);
    }
    ProcessResult run_process_in(const std::filesystem::path& folder, const std::vector<std::string>& argv,
                                 double timeout_seconds) override {
        // The same free function as run_process, with the folder as an extra last argument; note
        // that the order differs from this method's own.
        return win32::run_process(argv, timeout_seconds, folder);
    }
    void start_process(const std::filesystem::path& folder, const std::vector<std::string>& argv) override {
        // Here too the folder moves from first to last.
        win32::start_process(argv, folder);
    }

private:
    // Made on the thread that makes the platform, the GUI thread, whose loop handles its
    // messages.
    DisplayWatch displays_;
};

}  // namespace

// Call it on the GUI thread: the display watch is built together with the object and needs that
// thread's message loop.
std::unique_ptr<Platform> make_win32_platform() { return std::make_unique<Win32Platform>(); }

}  // namespace platform::win32

namespace platform {

// The entry point for code that does not know which system it runs on.
std::unique_ptr<Platform> make_platform() { return win32::make_win32_platform(); }

}  // namespace platform
