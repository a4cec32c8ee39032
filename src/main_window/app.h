#pragma once
// The one application object: the main window with its header band and the notebook of the
// three features' pages, the overlays, and the window commands. Everything here runs on the GUI
// thread (the thread that built the tk::Interp).
//
//   main_window::App app(os, in, dialogs, core::system_clock(), root_folder, {});
//   in.mainloop();   // until App::close destroys the window
//
// Each feature is a module of its own (fishing, food_water, skill_macro) with its tab and its
// run; the window builds the three pages alike, hands each feature its host, routes the few
// queries between them and treats them alike through feature::Feature.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app_theme/lazy_box.h"
#include "app_theme/scroll_frame.h"
#include "app_theme/theme.h"
#include "core/clock.h"
#include "feature/feature.h"
#include "fishing/fishing_tab.h"
#include "platform/platform.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/widget.h"

namespace diagnostics { class Recorder; }
namespace service_client { class Client; }
namespace food_water { class FoodPanel; }
namespace skill_macro { class SkillPanel; }
namespace status_overlay { class StatusOverlay; }
namespace region_debug { class RegionDebug; }
namespace updater { struct Setup; class UpdateWindow; }

namespace main_window {

inline constexpr const char* APP_TITLE = "Sorel Fishing Bot";
inline constexpr const char* CLOSE_LINE = "close() ถูกเรียก (กดปุ่มปิดหน้าต่าง/ระบบสั่งปิด)";
inline constexpr const char* FISH_TAB_TITLE = "ตกปลา · F9 / F10";
inline constexpr const char* FOOD_TAB_TITLE = "อาหาร / น้ำ · F11";
inline constexpr const char* SKILL_TAB_TITLE = "สกิลอัตโนมัติ · Ctrl+F9";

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

    // --- the window ---
    bool dpi_ok = true;
    tk::Widget root;
    std::unique_ptr<app_theme::Theme> theme;  // null when it could not be built
    std::unique_ptr<app_theme::LazyBox> holder;
    tk::Widget notebook;
    // The three pages in the notebook's order: fishing, food/water, Auto Skill.
    std::array<std::unique_ptr<app_theme::ScrollFrame>, 3> pages;

    // --- picture reports ---
    std::shared_ptr<diagnostics::Recorder> recorder;  // the fishing minigame's pictures
    std::shared_ptr<service_client::Client> service;  // uploads of both kinds of report

    // --- the three features and the overlays ---
    std::unique_ptr<fishing::FishingTab> fishing;  // the tab and its run
    std::shared_ptr<food_water::FoodPanel> food;
    std::shared_ptr<skill_macro::SkillPanel> skill;
    std::shared_ptr<status_overlay::StatusOverlay> overlay;
    std::shared_ptr<region_debug::RegionDebug> region_debug;

    // --- set by the update button ---
    bool updating = false;
    std::shared_ptr<updater::UpdateWindow> update_dialog;  // while it is open

    // The features in the order the window stops and closes them: food/water, Auto Skill,
    // fishing (the ones built so far).
    std::vector<feature::Feature*> features() const;

    // --- the senders the tabs are handed ---
    // One item key event or left-button event; throws feature::InputRefused when the system
    // refuses it.
    void item_key(int scan, bool down);
    void mouse_left(bool down);
    // Lets go of every input of every feature; each is tried, the first refusal is raised.
    void release();

    // --- window commands ---
    void report_problem();  // the "รายงานปัญหา" button
    void report_log();
    void offer_crash_report();
    // Stops every feature, then opens the update window and waits for it.
    void update_app();
    // Logs the close line, closes the overlays and the features and destroys the window. Each
    // step is tried even when an earlier one failed.
    void close();

private:
    void build_window();
    void build_pages();
    void build_fishing();
    void build_food();
    void build_skill();
    void build_overlays();
    void show_window();
    // Whether the fishing page is in front and the window not iconic.
    bool fishing_in_front() const;

    std::vector<tk::Command> commands_;
    bool closed_ = false;
};

}  // namespace main_window
