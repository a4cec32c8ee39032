/*
 * Plays the desktop from memory: a test scripts windows, keys and the picture, and the Platform
 * calls answer from that state and record what was asked of them. Key and button events pass one
 * refusal check before they are logged and change what counts as held. Questions about a window's
 * pid, state, area or dpi go through one lookup that treats a closed window as absent. The
 * picture, its origin, the grabber and the grab log share a mutex; the other state has no lock.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <stdexcept>

namespace platform::fake {

FakePlatform::FakePlatform() : own_pid_(1000) {}

Window& FakePlatform::add_window(const Window& w) {
    if (w.id == NO_WINDOW) throw std::invalid_argument("a fake window needs an id");
    // Replacing an id also moves it to the top: adding 7, 8 and then 7 again leaves 8 below 7, so
    // window_at() prefers 7 where they overlap.
    windows_.remove_if([&](const Window& o) { return o.id == w.id; });
    windows_.push_back(w);
    return windows_.back();
}

// Unlike find(), this also returns closed windows, so a test can still change one or set exists
// back to true.
Window& FakePlatform::window(WindowId id) {
    for (auto& w : windows_) {
        if (w.id == id) return w;
    }
    throw std::out_of_range("no fake window " + std::to_string(id));
}

void FakePlatform::close_window(WindowId id) { window(id).exists = false; }

void FakePlatform::set_key(VirtualKey key, bool down) {
    if (down) {
        keys_down_.insert(key);
    } else {
        keys_down_.erase(key);
    }
}

void FakePlatform::set_desktop(cv::Mat rgb, Point origin) {
    // An empty picture is accepted and makes later grabs all black.
    if (!rgb.empty() && rgb.type() != CV_8UC3) throw std::invalid_argument("desktop must be CV_8UC3");
    std::lock_guard lock(grab_mutex_);
    desktop_ = std::move(rgb);
    origin_ = origin;
    // grab() prefers a grabber over the picture, so one left in place would hide the new desktop.
    grabber_ = nullptr;
}

void FakePlatform::set_grabber(std::function<cv::Mat(const Box&)> grabber) {
    std::lock_guard lock(grab_mutex_);
    grabber_ = std::move(grabber);
}

// Lifts all three kinds of refusal; recorded events and held keys stay as they are.
void FakePlatform::accept_all() {
    refuse_next_ = 0;
    refused_scans_.clear();
    refuse_button_ = false;
}

std::vector<Event> FakePlatform::key_events() const {
    std::vector<Event> out;
    std::copy_if(events_.begin(), events_.end(), std::back_inserter(out),
                 [](const Event& e) { return e.kind == Event::Key; });
    return out;
}

// Returns a copy made under the lock, because a grab on another thread may be growing the list.
std::vector<Box> FakePlatform::grabs() const {
    std::lock_guard lock(grab_mutex_);
    return grabs_;
}

const Overlay* FakePlatform::overlay(WindowId id) const {
    const auto it = overlays_.find(id);
    return it == overlays_.end() ? nullptr : &it->second;
}

const Window* FakePlatform::find(WindowId id) const {
    if (id == NO_WINDOW) return nullptr;
    for (const auto& w : windows_) {
        if (w.id == id && w.exists) return &w;
    }
    return nullptr;
}

bool FakePlatform::take_refusal(Event::Kind kind, int scan) {
    // A pending "refuse next" is used up by the event it refuses, even one that a standing
    // refusal would have refused anyway.
    bool refused = false;
    if (refuse_next_ > 0) {
        --refuse_next_;
        refused = true;
    }
    if (kind == Event::Key && refused_scans_.count(scan) != 0) refused = true;
    if (kind == Event::Button && refuse_button_) refused = true;
    return refused;
}

bool FakePlatform::send_key(int scan, bool down) {
    // The refusal is settled first so that the log entry carries it, and a refused event leaves
    // the held set alone: 30 down accepted, then 30 up refused, still leaves 30 held.
    const bool accepted = !take_refusal(Event::Key, scan);
    events_.push_back({Event::Key, scan, down, accepted});
    if (accepted) {
        if (down) {
            held_.insert(scan);
        } else {
            held_.erase(scan);
        }
    }
    return accepted;
}

bool FakePlatform::send_left_button(bool down) {
    // The 0 is only a filler: refused scan codes are checked for key events alone, so
    // refuse_scan(0) does not touch the button.
    const bool accepted = !take_refusal(Event::Button, 0);
    events_.push_back({Event::Button, 0, down, accepted});
    if (accepted) button_held_ = down;
    return accepted;
}

bool FakePlatform::key_down(VirtualKey key) { return keys_down_.count(key) != 0; }

WindowId FakePlatform::foreground_window() {
    // Counted before the lookup, so asks that end in NO_WINDOW count too, as when the foreground
    // window has been closed.
    ++foreground_asks_;
    return find(foreground_) ? foreground_ : NO_WINDOW;
}

std::uint32_t FakePlatform::window_pid(WindowId window) {
    const Window* w = find(window);
    return w ? w->pid : 0;
}

bool FakePlatform::window_exists(WindowId window) { return find(window) != nullptr; }

bool FakePlatform::window_minimised(WindowId window) {
    const Window* w = find(window);
    return w && w->minimised;
}

std::optional<Rect> FakePlatform::client_rect(WindowId window) {
    const Window* w = find(window);
    if (!w) return std::nullopt;
    // As on Windows: a minimised window keeps its place but reports an empty client area.
    if (w->minimised) return Rect{w->client.left, w->client.top, 0, 0};
    return w->client;
}

std::optional<int> FakePlatform::window_dpi(WindowId window) {
    const Window* w = find(window);
    return w ? w->dpi : std::nullopt;
}

WindowId FakePlatform::window_at(Point p) {
    // The list runs bottom to top, so walking it backwards meets the topmost window first.
    // Overlays are passed over even while hidden, and the right and bottom edges are exclusive:
    // left 0 with width 1920 covers x from 0 to 1919.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        const Window& w = *it;
        if (!w.exists || w.minimised || overlays_.count(w.id) != 0) continue;
        const Rect& r = w.client;
        if (p.x >= r.left && p.x < r.left + r.width && p.y >= r.top && p.y < r.top + r.height) {
            return w.id;
        }
    }
    return NO_WINDOW;
}

WindowId FakePlatform::toplevel_of(std::uint64_t native_id) {
    const auto it = toplevels_.find(native_id);
    return it == toplevels_.end() ? native_id : it->second;
}

// Also rewrites the window's pid, so window_pid() then matches own_pid(); a later set_own_pid()
// does not reach windows marked before it. An id that was never added is still recorded and
// answers true.
bool FakePlatform::mark_as_ours(WindowId window) {
    if (window == NO_WINDOW) return false;
    marked_.insert(window);
    for (auto& w : windows_) {
        if (w.id == window) w.pid = own_pid_;
    }
    return true;
}

cv::Mat FakePlatform::grab(const Box& box) {
    if (box.x1 < box.x0 || box.y1 < box.y0) throw std::invalid_argument("grab box has a negative size");
    std::function<cv::Mat(const Box&)> grabber;
    cv::Mat desktop;
    Point origin;
    {
        // Only the copying happens under the lock. The grabber runs after it is released, so it
        // may itself call set_desktop() or grabs(), which would otherwise deadlock on this
        // non-recursive mutex. Copying the Mat shares its pixels and keeps them alive if the
        // desktop is replaced meanwhile.
        std::lock_guard lock(grab_mutex_);
        grabs_.push_back(box);
        grabber = grabber_;
        desktop = desktop_;
        origin = origin_;
    }
    if (grabber) {
        cv::Mat out = grabber(box);
        if (out.rows != box.height() || out.cols != box.width() || out.type() != CV_8UC3) {
            throw std::logic_error("fake grabber returned a picture of the wrong size or type");
        }
        return out;
    }
    cv::Mat out = cv::Mat::zeros(box.height(), box.width(), CV_8UC3);
    if (desktop.empty() || out.empty()) return out;
    // Moves the box into picture coordinates and clips it. With a 1920 x 1080 picture at origin 0,
    // 0, a box from x -10 to 90 wants 100 columns and has 90, which land at column 10 of the
    // result; the first 10 stay black.
    const cv::Rect want(box.x0 - origin.x, box.y0 - origin.y, box.width(), box.height());
    const cv::Rect have = want & cv::Rect(0, 0, desktop.cols, desktop.rows);
    if (have.area() > 0) {
        desktop(have).copyTo(out(cv::Rect(have.x - want.x, have.y - want.y, have.width, have.height)));
    }
    return out;
}

void FakePlatform::make_overlay(WindowId window, Rgb key) {
    if (window == NO_WINDOW) throw Error("no window to make an overlay");
    // A new entry starts hidden and unplaced; a repeated call changes just the key and keeps
    // placement and visibility.
    overlays_[window].key = key;
}

void FakePlatform::place_overlay(WindowId window, const Rect& screen) {
    auto& o = overlays_[window];
    o.placed = screen;
    o.visible = true;
}

void FakePlatform::hide_window(WindowId window) {
    // Ids without an overlay entry are ignored, and the last placement is kept for the test to
    // read.
    if (const auto it = overlays_.find(window); it != overlays_.end()) it->second.visible = false;
}

bool FakePlatform::install_fault_handler(int fd) {
    if (fd < 0) return false;
    fault_fd_ = fd;
    return true;
}

ProcessResult FakePlatform::run_process(const std::vector<std::string>& argv, double) {
    if (argv.empty()) throw std::invalid_argument("run_process: empty argument list");
    processes_.push_back(argv);
    // An empty folder goes in with each argv to keep the two lists the same length;
    // run_process_in() then overwrites that last entry. The timeout is ignored.
    process_folders_.emplace_back();
    if (process_results_.empty()) return {};
    ProcessResult r = process_results_.front();
    process_results_.pop_front();
    return r;
}

ProcessResult FakePlatform::run_process_in(const std::filesystem::path& folder,
                                           const std::vector<std::string>& argv, double timeout_seconds) {
    ProcessResult r = run_process(argv, timeout_seconds);
    process_folders_.back() = folder;
    return r;
}

// Keeps the argv but not the folder, and takes nothing from the queued process results.
void FakePlatform::start_process(const std::filesystem::path&, const std::vector<std::string>& argv) {
    if (argv.empty()) throw std::invalid_argument("start_process: empty argument list");
    started_.push_back(argv);
}

}  // namespace platform::fake
