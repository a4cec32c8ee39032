#pragma once
// The one application object: the main window with its header band and three tabs, the
// features it builds, and the window commands. Everything here runs on the GUI thread (the
// thread that built the tk::Interp), except food_rail_probe.
//
//   bot::App app(os, in, dialogs, core::system_clock(), root_folder, {});
//   in.mainloop();   // until App::close destroys the window
//
// The fishing run is a part of its own (fishing_run.h), like the food/water and Auto Skill tabs;
// the window builds the three, routes the few queries between them and shows the fishing tab.
//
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
#include "bot/fishing_run.h"
#include "core/clock.h"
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

    // Builds and shows the main window; the fishing run arms its first round 30 ms later. Does not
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

    // --- picture reports ---
    std::shared_ptr<diagnostics::Recorder> recorder;  // the fishing minigame's pictures
    std::shared_ptr<service_client::Client> service;  // uploads of both kinds of report

    // --- capture area, as the fishing tab shows it (screen pixels: Left, Top, Width, Height) ---
    std::vector<tk::StringVar> roi;
    tk::BoolVar lock_roi;

    // --- owned parts ---
    std::unique_ptr<FishingRun> fishing;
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
    std::optional<tk::Photo> photo;  // the fishing preview shown

    // --- the fishing tab's commands ---
    void play();
    void preview();
    // The tab's choices as the fishing run reads them.
    FishingChoices choices() const;
    // Whether the fishing preview can be seen: the fishing tab in front, the window not iconic.
    bool preview_visible() const;

    // --- the senders the tabs are handed ---
    // One item key event or left-button event; throws InputRefused when the system refuses it.
    void item_key(int scan, bool down);
    void mouse_left(bool down);
    // Lets go of every input of every feature; each is tried, the first refusal is raised.
    void release();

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
    void show_area(const platform::Rect& area);
    void show_preview(const cv::Mat& picture);
    tk::Command& keep(tk::Command c);
    void end_pick();

    std::vector<tk::Command> commands_;
    std::vector<app_theme::WidthLayoutHandle> layouts_;
    std::unique_ptr<Pick> pick_;
    bool closed_ = false;
};

}  // namespace bot
