#pragma once
// An in-memory Platform for unit tests: windows, key states, the pointer and the screen are
// scripted; every key and button event is recorded in order, held keys are tracked, and events
// can be refused. Grabs may come from any thread; everything else belongs to the test's thread.
//
//     platform::fake::FakePlatform p;
//     p.add_window(7, 4242, {0, 0, 1920, 1080}).dpi = 144;
//     p.set_foreground(7);
//     p.set_desktop(picture);           // grabs crop it, black outside
//     p.refuse_next(1);                 // the next event is refused
//     ...
//     EXPECT_EQ(p.events(), (std::vector<Event>{{Event::Key, 30, true, true}}));
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::fake {

struct Window {
    WindowId id = NO_WINDOW;
    std::uint32_t pid = 0;
    Rect client{};
    bool minimised = false;
    bool exists = true;
    std::optional<int> dpi;
};

// One input event the code under test sent, accepted or not.
struct Event {
    enum Kind { Key, Button };
    Kind kind = Key;
    int scan = 0;  // 0 for the button
    bool down = false;
    bool accepted = true;
    bool operator==(const Event&) const = default;
};

// What became of an overlay window.
struct Overlay {
    Rgb key{};
    std::optional<Rect> placed;  // last placement
    bool visible = false;
};

class FakePlatform final : public Platform {
public:
    FakePlatform();

    // --- scripting -------------------------------------------------------------------------
    // Adds (or replaces) a window; later windows lie above earlier ones for window_at(). The
    // reference stays good until that window is replaced.
    Window& add_window(const Window& w);
    Window& add_window(WindowId id, std::uint32_t pid, const Rect& client) {
        return add_window(Window{id, pid, client, false, true, std::nullopt});
    }
    Window& window(WindowId id);  // throws std::out_of_range for an unknown id
    void close_window(WindowId id);  // exists becomes false
    void set_foreground(WindowId id) { foreground_ = id; }
    // How many times foreground_window() was asked, so tests can see a question asked twice.
    int foreground_asks() const { return foreground_asks_; }
    void set_own_pid(std::uint32_t pid) { own_pid_ = pid; }
    // toplevel_of() answers `top` for this native id (else the id itself).
    void set_toplevel(std::uint64_t native_id, WindowId top) { toplevels_[native_id] = top; }

    void set_pointer(std::optional<Point> at) { pointer_ = at; }
    void set_key(VirtualKey key, bool down);

    // Grabs crop this RGB picture, placed with its top-left pixel at `origin` on the desktop.
    void set_desktop(cv::Mat rgb, Point origin = {0, 0});
    // Grabs call this instead (it must return box-sized CV_8UC3); a thrown error passes on.
    void set_grabber(std::function<cv::Mat(const Box&)> grabber);

    // The next `count` events (keys and button alike) are refused.
    void refuse_next(int count = 1) { refuse_next_ += count; }
    // Every event of this scan code is refused until accept_all().
    void refuse_scan(int scan) { refused_scans_.insert(scan); }
    void refuse_button(bool refuse = true) { refuse_button_ = refuse; }
    void accept_all();

    // The platform's answer to each run_process call, in order; none left means exit code 0.
    void queue_process_result(ProcessResult r) { process_results_.push_back(r); }
    // Process-set-up calls answer this (false like X11 by default, true like Windows).
    void set_setup_result(bool did_something) { setup_result_ = did_something; }

    // --- what the code under test did ------------------------------------------------------
    const std::vector<Event>& events() const { return events_; }
    std::vector<Event> key_events() const;
    void clear_events() { events_.clear(); }
    bool held(int scan) const { return held_.count(scan) != 0; }
    const std::set<int>& held_keys() const { return held_; }
    bool button_held() const { return button_held_; }
    std::vector<Box> grabs() const;
    const Overlay* overlay(WindowId id) const;
    const std::set<WindowId>& marked() const { return marked_; }
    const std::vector<std::vector<std::string>>& processes() const { return processes_; }
    // The working folder of each of those, in the same order (empty: ours).
    const std::vector<std::filesystem::path>& process_folders() const { return process_folders_; }
    // argv of each start_process call, not counted in processes().
    const std::vector<std::vector<std::string>>& started() const { return started_; }
    std::optional<int> fault_fd() const { return fault_fd_; }

    // --- Platform --------------------------------------------------------------------------
    bool send_key(int scan, bool down) override;
    bool send_left_button(bool down) override;
    bool key_down(VirtualKey key) override;

    WindowId foreground_window() override;
    std::uint32_t window_pid(WindowId window) override;
    std::uint32_t own_pid() override { return own_pid_; }
    bool window_exists(WindowId window) override;
    bool window_minimised(WindowId window) override;
    std::optional<Rect> client_rect(WindowId window) override;
    std::optional<int> window_dpi(WindowId window) override;
    std::optional<Point> pointer() override { return pointer_; }
    WindowId window_at(Point screen) override;
    WindowId toplevel_of(std::uint64_t native_id) override;
    bool mark_as_ours(WindowId window) override;

    cv::Mat grab(const Box& box) override;
    void grab_to(const Box& box, cv::Mat& out) override { out = grab(box); }

    void make_overlay(WindowId window, Rgb key) override;
    bool is_overlay(WindowId window) override { return overlays_.count(window) != 0; }
    void place_overlay(WindowId window, const Rect& screen) override;
    void hide_window(WindowId window) override;

    bool set_app_user_model_id(const std::string&) override { return setup_result_; }
    bool drop_current_dir_from_library_path() override { return setup_result_; }
    bool make_dpi_aware() override { return setup_result_; }
    bool set_dark_title_bar(WindowId, bool) override { return setup_result_; }
    bool set_redraw(WindowId, bool) override { return setup_result_; }

    bool install_fault_handler(int fd) override;
    ProcessResult run_process(const std::vector<std::string>& argv, double timeout_seconds) override;
    ProcessResult run_process_in(const std::filesystem::path& folder, const std::vector<std::string>& argv,
                                 double timeout_seconds) override;
    void start_process(const std::filesystem::path& folder, const std::vector<std::string>& argv) override;

private:
    const Window* find(WindowId id) const;
    bool take_refusal(Event::Kind kind, int scan);

    std::list<Window> windows_;  // bottom to top; a list keeps references stable
    WindowId foreground_ = NO_WINDOW;
    int foreground_asks_ = 0;
    std::uint32_t own_pid_;
    std::map<std::uint64_t, WindowId> toplevels_;
    std::optional<Point> pointer_;
    std::set<VirtualKey> keys_down_;

    int refuse_next_ = 0;
    std::set<int> refused_scans_;
    bool refuse_button_ = false;

    std::vector<Event> events_;
    std::set<int> held_;
    bool button_held_ = false;

    mutable std::mutex grab_mutex_;  // grabs may come from a worker thread
    cv::Mat desktop_;
    Point origin_{};
    std::function<cv::Mat(const Box&)> grabber_;
    std::vector<Box> grabs_;

    std::map<WindowId, Overlay> overlays_;
    std::set<WindowId> marked_;
    std::deque<ProcessResult> process_results_;
    std::vector<std::vector<std::string>> processes_;
    std::vector<std::filesystem::path> process_folders_;
    std::vector<std::vector<std::string>> started_;
    bool setup_result_ = false;
    std::optional<int> fault_fd_;
};

}  // namespace platform::fake
