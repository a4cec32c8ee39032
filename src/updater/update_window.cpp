/*
 * Drives the update dialog by passing events from worker threads to the GUI thread. open() builds
 * the widgets, starts the check and makes the first poll() call, which re-arms itself by timer. A
 * "checked" event stores the manifest and may enable the button; start() then launches the
 * install, and "installed" leads through handle_installed() to the end of the main window. Widgets
 * are touched on the GUI thread alone, and busy_ keeps the dialog from closing while a worker
 * runs.
 */
#include "updater/update_window.h"

#include <deque>
#include <mutex>
#include <thread>

#include "core/files.h"
#include "updater/manifest.h"
#include "updater/shortcuts.h"

namespace updater {

// Shared by the window and its workers through shared_ptr, so a detached thread can still deliver
// its result after the window object is gone. take() returns nothing on an empty queue instead of
// waiting, which keeps the GUI thread from blocking.
struct UpdateWindow::Queue {
    std::mutex lock;
    std::deque<Event> events;
    void put(Event e) {
        std::lock_guard<std::mutex> g(lock);
        events.push_back(std::move(e));
    }
    std::optional<Event> take() {
        std::lock_guard<std::mutex> g(lock);
        if (events.empty()) return std::nullopt;
        Event e = std::move(events.front());
        events.pop_front();
        return e;
    }
};

std::shared_ptr<UpdateWindow> update_window(tk::Interp& in, const tk::Widget& parent, const Setup& setup,
                                            tk::Dialogs& dialogs, std::function<void(bool)> on_switch) {
    // open() has to follow make_shared: it calls poll(), whose shared_from_this() throws while no
    // shared_ptr owns the object, as during construction.
    auto w = std::make_shared<UpdateWindow>(in, parent, setup, dialogs, std::move(on_switch));
    w->open();
    return w;
}

UpdateWindow::UpdateWindow(tk::Interp& in, const tk::Widget& parent, const Setup& setup, tk::Dialogs& dialogs,
                           std::function<void(bool)> on_switch)
    : in_(in),
      parent_(parent),
      setup_(setup),
      dialogs_(dialogs),
      on_switch_(std::move(on_switch)),
      status_(in, CHECKING),
      events_(std::make_shared<Queue>()) {}

UpdateWindow::~UpdateWindow() = default;

void UpdateWindow::open() {
    window_ = parent_.make("toplevel", in_.unique_name("update"));
    in_.call({"wm", "title", window_.path(), WINDOW_TITLE});
    in_.call({"wm", "geometry", window_.path(), "540x340"});
    in_.call({"wm", "transient", window_.path(), parent_.path()});
    window_.make("ttk::label", "", {"-text", tk::Obj("รุ่นปัจจุบัน " + setup_.running)}).pack({"-pady", 12});
    window_.make("ttk::label", "", {"-textvariable", tk::Obj(status_.name()), "-wraplength", 490}).pack({"-pady", 8});
    notes_ = window_.make("text", "notes", {"-height", 7, "-width", 60, "-wrap", "word"});
    notes_.pack({"-padx", 16});
    // A disabled Tk text widget ignores inserts from the program too, so poll() switches it to
    // normal before it fills in the notes.
    notes_.configure({"-state", "disabled"});
    busy_ = true;
    latest_.reset();
    // The handles are kept in commands_ so that they live as long as this object, not just for
    // this call.
    commands_.push_back(in_.command([this] { start(); }, "update install"));
    button_ = window_.make("ttk::button", "install", {"-text", INSTALL_BUTTON, "-command", commands_.back().script()});
    button_.call({"state", "disabled"});
    button_.pack({"-pady", 12});
    commands_.push_back(in_.command([this] { close(); }, "update close"));
    in_.call({"wm", "protocol", window_.path(), "WM_DELETE_WINDOW", commands_.back().script()});
    // The main window takes no input while the dialog is open; a grab needs a mapped window.
    const std::string path = window_.path();
    commands_.push_back(window_.bind("<Map>", [this, path](const tk::Event& e) {
        // A binding on a toplevel also receives the events of the widgets inside it; the grab is
        // wanted once the dialog itself is mapped.
        if (e.widget != path) return;
        try {
            in_.call({"grab", "set", path});
        } catch (const std::exception&) {
            // Another application holds the grab; the dialog works without one.
        }
    }));
    // The worker gets its own copy and never reaches into this object.
    Setup s = setup_;
    worker([s] { return check(s.https, s.origin, s.key); }, "checked");
    poll();
}

// Runs fn on a detached thread and turns its outcome into one event: the result under the given
// name, or "error" with the exception's text. The lambda captures the queue and not this, so the
// window may be destroyed meanwhile. An exception without text is shown as BAD_SIGNATURE.
void UpdateWindow::worker(std::function<core::Json()> fn, std::string event) {
    std::thread([events = events_, fn = std::move(fn), event = std::move(event)] {
        try {
            events->put({event, fn()});
        } catch (const std::exception& e) {
            const std::string text = e.what();
            events->put({"error", text.empty() ? BAD_SIGNATURE : text});
        } catch (...) {
            events->put({"error", BAD_SIGNATURE});
        }
    }).detach();
}

bool UpdateWindow::done() const {
    // Tested first, so that after the switch no question goes to a toolkit whose main window has
    // been destroyed.
    if (switched_) return true;
    try {
        return !window_.exists();
    } catch (const std::exception&) {
        return true;  // the toolkit's main window is gone with it
    }
}

std::string UpdateWindow::status() const { return status_.get(); }

// "end-1c" leaves out the newline that Tk keeps at the end of a text widget.
std::string UpdateWindow::notes() const { return notes_.call({"get", "1.0", "end-1c"}).str(); }

bool UpdateWindow::button_enabled() const { return !button_.call({"instate", "disabled"}).to_bool(); }

void UpdateWindow::start() {
    const bool yes = dialogs_.ask_yes_no(window_.path(), "ติดตั้งอัปเดต",
                                         "ติดตั้งรุ่นใหม่และเปิดโปรแกรมใหม่?\n"
                                         "ระบบจะปรับทางลัดเดิม (เดสก์ท็อป/เมนู Start/แถบงาน) ให้เปิดรุ่นใหม่ และใส่ไอคอน Pelq");
    // latest_ is empty until a check has succeeded; without a manifest there is nothing to
    // install.
    if (!yes || !latest_) return;
    busy_ = true;
    button_.call({"state", "disabled"});
    Setup s = setup_;
    core::Json manifest = *latest_;
    // The progress callback holds the queue weakly and so does not prolong its life. The share
    // captured in worker() makes lock() succeed while install() is running.
    std::weak_ptr<Queue> events = events_;
    worker(
        [s, manifest, events] {
            const std::filesystem::path exe = install(s, manifest, [events](const std::string& text) {
                if (auto q = events.lock()) q->put({"progress", text});
            });
            return core::Json(core::path_utf8(exe));
        },
        "installed");
}

void UpdateWindow::close() {
    // Covers the check as well as the install: a close request during either is ignored.
    if (busy_) return;
    // Cancelled before the widgets go, so no poll() is left pending for a destroyed window.
    timer_.cancel();
    if (window_.exists()) window_.destroy();
}

void UpdateWindow::handle_installed(const std::string& exe_text) {
    // Built from char8_t because the event carries UTF-8; on Windows a plain char string would be
    // read in the system code page and could garble the path.
    const std::filesystem::path exe(std::u8string(exe_text.begin(), exe_text.end()));
    // Blocks the GUI thread until PowerShell ends. If it throws, on_switch_ has not been called
    // and the new version is not started.
    shortcut(setup_.os, setup_.env, exe, setup_.running);
    if (on_switch_) on_switch_(true);
    try {
        setup_.os.start_process(exe.parent_path(), {exe_text});
    } catch (...) {
        if (on_switch_) on_switch_(false);
        // Passed on to poll(), which reports the failure and leaves the dialog open.
        throw;
    }
}

void UpdateWindow::poll() {
    auto self = shared_from_this();  // a handler below may destroy every widget
    while (std::optional<Event> e = events_->take()) {
        if (e->name == "progress") {
            status_.set(e->value.get<std::string>());
        } else if (e->name == "error") {
            // The dialog can be closed again, but the button stays disabled: another attempt needs
            // a new dialog, as FAILED_TAIL tells the user.
            busy_ = false;
            status_.set(FAILED + e->value.get<std::string>() + FAILED_TAIL);
        } else if (e->name == "checked") {
            busy_ = false;
            latest_ = e->value;
            const core::Json& m = *latest_;
            bool newer = false;
            // A version that is missing or cannot be parsed leaves newer false, so the button
            // stays disabled.
            try {
                newer = version(m.at("version")) > version(setup_.running);
            } catch (const std::exception&) {
            }
            status_.set(newer ? NEWER + m.at("version").get<std::string>() : std::string(UP_TO_DATE));
            notes_.configure({"-state", "normal"});
            notes_.call({"insert", "1.0", m.value("notes", "")});
            notes_.configure({"-state", "disabled"});
            if (newer) button_.call({"state", "!disabled"});
        } else if (e->name == "installed") {
            busy_ = false;
            const std::string exe = e->value.get<std::string>();
            try {
                handle_installed(exe);
            } catch (const std::exception& err) {
                status_.set(NOT_STARTED + std::string(err.what()));
                // Shows where the new version lies so that the user can start it by hand. The loop
                // then goes on and the timer is armed again, since this window stays.
                dialogs_.show_info(window_.path(), "ตำแหน่งโปรแกรมใหม่", exe);
                continue;
            }
            timer_.cancel();
            // Set before the main window is destroyed, so done() is already true for code that
            // runs during the destruction. The return skips arming the timer.
            switched_ = true;
            if (parent_.exists()) parent_.destroy();
            return;
        }
    }
    // The timer fires once, so each pass has to set the next one; a closed window ends the chain
    // here.
    if (window_.exists()) timer_ = in_.after(POLL_MS, [this] { poll(); });
}

}  // namespace updater
