#pragma once
// The update dialog: checks for a newer signed release at once, shows its notes, and on the
// user's yes installs it side by side, repoints the shortcuts, starts the new version and
// destroys the main window. The check and the install run on threads of their own that only
// put events on a queue; a 150 ms timer drains it on the GUI thread.
//
//   auto dialog = updater::update_window(in, root, setup, dialogs);
//   in.run_until([&] { return dialog->done(); }, forever);
#include <memory>
#include <string>

#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/variable.h"
#include "tk/widget.h"
#include "updater/install.h"

namespace updater {

inline constexpr const char* WINDOW_TITLE = "อัปเดต Pelq Fishing";
inline constexpr const char* CHECKING = "กำลังตรวจสอบเวอร์ชัน…";
inline constexpr const char* UP_TO_DATE = "คุณใช้เวอร์ชันล่าสุดแล้ว";
inline constexpr const char* NEWER = "มีรุ่นใหม่ ";
inline constexpr const char* FAILED = "อัปเดตไม่สำเร็จ: ";
inline constexpr const char* FAILED_TAIL = "\nยังใช้รุ่นเดิมได้ ปิดหน้าต่างแล้วลองใหม่";
inline constexpr const char* BAD_SIGNATURE = "ตรวจลายเซ็นอัปเดตไม่ผ่าน";
inline constexpr const char* NOT_STARTED = "ติดตั้งแล้ว แต่เปิดอัตโนมัติไม่ได้: ";
inline constexpr const char* INSTALL_BUTTON = "ดาวน์โหลดและติดตั้ง";
inline constexpr int POLL_MS = 150;

class UpdateWindow;

// Builds the dialog over `parent` (transient, grabbing input), starts the check and the first
// poll, and returns at once. `on_switch` is told true just before the new version is started
// (the program writes its crash-log end line then, so the new run is judged on its own), and
// false when that start failed after all. GUI thread.
std::shared_ptr<UpdateWindow> update_window(tk::Interp& in, const tk::Widget& parent, const Setup& setup,
                                            tk::Dialogs& dialogs, std::function<void(bool)> on_switch = {});

class UpdateWindow : public std::enable_shared_from_this<UpdateWindow> {
public:
    struct Event {
        std::string name;   // "checked", "progress", "installed", "error"
        core::Json value;   // the manifest, a text, or the new executable's path
    };
    struct Queue;

    UpdateWindow(tk::Interp& in, const tk::Widget& parent, const Setup& setup, tk::Dialogs& dialogs,
                 std::function<void(bool)> on_switch);
    ~UpdateWindow();

    const tk::Widget& window() const { return window_; }
    std::string status() const;
    std::string notes() const;
    bool button_enabled() const;
    bool busy() const { return busy_; }
    // The dialog is gone: closed, destroyed with the main window, or the program switched to
    // the new version. What the caller waits for.
    bool done() const;

    void open();
    void start();  // the button
    void close();  // the window manager's close request
    void poll();

private:
    void worker(std::function<core::Json()> fn, std::string event);
    void handle_installed(const std::string& exe);

    tk::Interp& in_;
    tk::Widget parent_;
    Setup setup_;
    tk::Dialogs& dialogs_;
    std::function<void(bool)> on_switch_;
    tk::Widget window_;
    tk::StringVar status_;
    tk::Widget notes_;
    tk::Widget button_;
    std::shared_ptr<Queue> events_;
    bool busy_ = true;
    std::optional<core::Json> latest_;
    std::vector<tk::Command> commands_;
    tk::Timer timer_;
    bool switched_ = false;
};

}  // namespace updater
