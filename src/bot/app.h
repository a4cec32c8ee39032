#pragma once
// The one application object: the main window with its header band and three tabs, the state
// of the fishing run, and the window commands. Everything here runs on the GUI thread (the
// thread that built the tk::Interp), except food_rail_probe.
//
//   bot::App app(os, in, dialogs, core::system_clock(), root_folder, {});
//   in.mainloop();   // until App::close destroys the window
//
// The fishing loop's methods (tick ... food_rail_probe) live in fishing_loop.cpp; the
// constructor, the picker and the window commands in app.cpp.
//
// Parts that later work adds (the picture recorder, the food/water and Auto Skill tabs, the
// status overlay and the debug frames) are held as null pointers until they exist; every
// reader takes null as "not there".
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_theme/lazy_box.h"
#include "app_theme/scroll_frame.h"
#include "app_theme/theme.h"
#include "app_theme/width_layout.h"
#include "bot/frame_reader.h"
#include "bot/rail.h"
#include "bot/tracker.h"
#include "core/clock.h"
#include "key_prompts/latch.h"
#include "platform/platform.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/photo.h"
#include "tk/variable.h"
#include "tk/widget.h"

namespace diagnostics { class Recorder; }
namespace service_client { class Client; }
namespace food_water { class FoodPanel; }
namespace skill_macro { class SkillPanel; }
namespace status_overlay { class StatusOverlay; }
namespace region_debug { class RegionDebug; }
namespace updater { struct Setup; class UpdateWindow; }

namespace bot {

inline constexpr const char* APP_TITLE = "Sorel Fishing Bot";
inline constexpr const char* CLOSE_LINE = "close() ถูกเรียก (กดปุ่มปิดหน้าต่าง/ระบบสั่งปิด)";
inline constexpr const char* FISH_TAB_TITLE = "ตกปลา · F9 / F10";
inline constexpr const char* FOOD_TAB_TITLE = "อาหาร / น้ำ · F11";
inline constexpr const char* SKILL_TAB_TITLE = "สกิลอัตโนมัติ · Ctrl+F9";
inline constexpr const char* FISH_HINT_TEXT = "เลือกเฉพาะรางปลายาว ไม่รวมแถบความคืบหน้าด้านล่าง";
inline constexpr const char* ROI_LOCKED_TEXT =
    "ตำแหน่งมาตรฐานถูกล็อกอยู่ หากจำเป็นต้องเลือกเอง ให้เอาติ๊กตำแหน่งมาตรฐานออกก่อน";
inline constexpr const char* CONSENT_OFF_START_TEXT =
    "ภาพปิดอยู่ · ไม่ส่งภาพเต็มจอ · เปิดยินยอมใหม่ทุกครั้งที่เปิดโปรแกรม";
inline constexpr const char* CONSENT_ON_TEXT = "เปิดส่งภาพปัญหา · F10 บันทึกขณะเล่น / Preview";
inline constexpr const char* CONSENT_OFF_TEXT = "ปิดส่งภาพแล้ว";
inline constexpr const char* FISH_MODES[] = {"Auto", "Normal", "Advanced"};

// The stored fishing mode of "config.json"'s text: its "mode" when that is exactly one of
// FISH_MODES, else "Auto" (also for damaged text and for JSON that is not an object).
std::string stored_mode(const std::optional<std::string>& config_text);

// The main window's opening size on a screen of this size: at most 1250 x 890, leaving room
// for the taskbar and the frame.
std::pair<int, int> main_window_size(int screen_width, int screen_height);

// The rail probe handed to the food/water tab: whether the rail shows in the standard strip
// of the client rectangle. Keeps no state; any thread.
bool food_rail_probe(platform::Platform& os, const platform::Rect& client);

class App {
public:
    struct Options {
        // The Tk path of the main window: "." in the program; tests build theirs on a
        // toplevel of their own so that several can live in one interpreter.
        std::string root_path = ".";
        // Started with --food-trial: no update button.
        bool food_trial = false;
        // The maker's service; null: the build's address over the system's HTTPS, with the
        // identity kept in the data folder. Tests hand in a client of their own server.
        std::shared_ptr<service_client::Client> service;
        // What the update button's window checks and installs with; without it the button
        // only stops everything.
        std::shared_ptr<updater::Setup> update;
        // Told true just before the update window starts the new version (this program then
        // ends), false when that start failed after all.
        std::function<void(bool)> on_switch;
    };

    // Builds and shows the main window and arms the first fishing round 30 ms later; does not
    // run the event loop. `data_dir` is ROOT. Errors of unguarded steps reach the caller.
    App(platform::Platform& os, tk::Interp& in, tk::Dialogs& dialogs, const core::Clock& clock,
        std::filesystem::path data_dir, Options options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // --- what the program is given ---
    platform::Platform& user;  // input, windows and capture
    tk::Interp& in;
    tk::Dialogs& dialogs;
    const core::Clock& clock;
    const std::filesystem::path data_dir;  // ROOT
    const Options options;

    // --- platform and window ---
    bool dpi_ok = true;
    tk::Widget root;

    // --- fishing run state ---
    bool running = false;
    std::optional<int> held;                     // steering scan code held (A 30 / D 32)
    std::optional<platform::WindowId> game;      // the game window, from the countdown's end
    std::shared_ptr<diagnostics::Recorder> recorder;  // picture reports
    std::shared_ptr<service_client::Client> service;  // uploads of both kinds of report
    double space_until = 0;
    bool check_latched = false;
    int clear_frames = 0;
    std::map<int, bool> keys;                    // last seen state of the polled hotkeys
    double last_preview = 0;
    double start_at = 0;                         // end of the start countdown; 0 = none
    double e_until = 0;
    std::optional<double> missing_since;
    double last_e = 0;
    int start_attempts = 0;
    key_prompts::PromptLatch prompt_latch;
    std::optional<int> prompt_held;
    double prompt_until = 0;
    Tracker tracker;
    // Kept from round to round: the grab and the vision's buffers.
    cv::Mat grab_buffer;
    FrameReader vision;
    bool round_seen = false;
    std::optional<double> uncertain_since;
    std::optional<double> check_settle;
    double pulse_until = 0;
    double pulse_rest = 0;
    double released_since = 0;
    std::optional<std::string> check_diagnostic;
    std::optional<std::pair<int, int>> last_client_rect;
    double dpi_scale = 1.0;
    std::optional<platform::Rect> window_abs;
    // The re-acquired rail strip, relative to the game's client origin so it follows the window.
    std::optional<platform::Rect> recovered_roi;
    double next_recovery_attempt = 0;
    std::array<int, 2> screen_dimensions{};

    // --- capture area (absolute screen pixels as text: Left, Top, Width, Height) ---
    std::vector<tk::StringVar> roi;
    tk::BoolVar lock_roi;

    // --- owned parts ---
    std::shared_ptr<food_water::FoodPanel> food;
    std::shared_ptr<skill_macro::SkillPanel> skill;
    std::unique_ptr<app_theme::Theme> theme;  // null when it could not be built
    std::unique_ptr<app_theme::LazyBox> holder;
    tk::Widget notebook;
    std::array<std::unique_ptr<app_theme::ScrollFrame>, 3> pages;
    tk::Widget fish_page;    // pages[0]->frame(), as the notebook names it
    tk::Widget controls;     // content frames of the three pages
    tk::Widget food_frame;
    tk::Widget skill_frame;
    std::shared_ptr<status_overlay::StatusOverlay> overlay;
    std::shared_ptr<region_debug::RegionDebug> region_debug;

    // --- fishing tab ---
    tk::Widget fish_options;  // where the overlays put their fishing-tab controls
    tk::StringVar mode;
    tk::BoolVar preview_only;
    tk::BoolVar auto_start;
    tk::BoolVar protect_quota;
    tk::BoolVar diagnostic_consent;
    tk::StringVar character;
    tk::StringVar diagnostic_status;
    tk::StringVar status;
    tk::Widget canvas;  // the label that shows the preview picture
    tk::Widget update_button;  // absent (empty) with --food-trial

    // --- set by methods later ---
    bool updating = false;
    std::shared_ptr<updater::UpdateWindow> update_dialog;  // while it is open
    std::optional<tk::Photo> photo;
    std::string shown_status;
    double shown_at = 0;
    tk::Timer tick_timer;  // the fishing loop's next round

    // --- fishing loop (fishing_loop.cpp) ---
    void tick();
    void start();
    void stop();
    void play();
    void preview();
    void key(int scan, bool down);
    void item_key(int scan, bool down);
    void mouse_left(bool down);
    void direction(std::optional<int> value);
    void release();
    platform::Rect bounds();
    void attempt_recovery();
    platform::Rect debug_rail(const platform::Rect& client) const;
    bool busy() const;
    void show_status(const std::string& text);
    bool preview_visible() const;

    // --- capture-area picker ---
    // Hides the main window and lets the user drag the capture area over a dimmed overlay
    // of the desktop; Escape or the overlay's close request cancels.
    void select();
    // The picker's overlay while it is open (empty otherwise), for tests.
    tk::Widget picker() const;

    // --- window commands ---
    void set_diagnostic_consent();
    void report_problem();  // the "รายงานปัญหา" button
    void report_log();
    void offer_crash_report();
    void update_app();
    // Logs the close line, closes the overlays and tabs, stops fishing and destroys the
    // window. Each step is tried even when an earlier one failed.
    void close();

private:
    struct Pick;

    void build_fishing_tab();
    tk::Command& keep(tk::Command c);
    void end_pick();

    std::vector<tk::Command> commands_;
    std::vector<app_theme::WidthLayoutHandle> layouts_;
    std::unique_ptr<Pick> pick_;
    bool closed_ = false;
};

}  // namespace bot
