#pragma once
// The Auto Skill tab (Ctrl+F9): one object per process, built by the main window into its
// third notebook page and kept as App::skill. Every method runs on the GUI thread.
//
// One class whose methods live in several files by concern:
//   skill_panel.cpp   constructor and the widget tree
//   panel_form.cpp    the form's Tk variables read into a Form, and the form readers
//   run_*.cpp         the run: start, tick, step, stop and input ownership, status line;
//                     follow_ups.cpp, counter_reading.cpp and skill_log.cpp beside them
//   ctrl_dialog.cpp, counter_picker.cpp, counter_reference.cpp
//                     the Left Ctrl dialog, its area picker and its reference pictures
//   panel_settings.cpp  the form as saved settings, "skill-macro.json" (load, save)
//   panel_presets.cpp   the four preset places and their commands
//   preset_transfer.cpp preset export and import
// The pure parts are constants.h, form.h, ctrl_setting.h and run_text.h.
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "app_theme/width_layout.h"
#include "core/area.h"
#include "core/clock.h"
#include "feature/feature.h"
#include "platform/platform.h"
#include "skill_core/attack.h"
#include "skill_core/key_event.h"
#include "skill_core/scheduler.h"
#include "skill_core/timed_presses.h"
#include "skill_core/vocabulary.h"
#include "skill_ctrl/ctrl_planner.h"
#include "skill_macro/constants.h"
#include "skill_macro/form.h"
#include "skill_macro/settings_file.h"
#include "skill_presets/saved_settings.h"
#include "skill_macro/area_checks.h"
#include "skill_macro/bar_picker.h"
#include "skill_macro/capture.h"
#include "skill_macro/counter_picker.h"
#include "skill_macro/ctrl_dialog.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/photo.h"
#include "tk/variable.h"
#include "tk/widget.h"

namespace skill_macro {

using skill_core::Group;

// One Tk variable per slot, in SLOTS order.
template <class V>
class PerSlot {
public:
    template <class Init>
    PerSlot(tk::Interp& in, Init initial) {
        vars_.reserve(skill_core::SLOT_COUNT);
        for (Slot s : skill_core::SLOTS) vars_.emplace_back(in, initial(s));
    }
    const V& operator[](Slot s) const { return vars_[skill_core::slot_index(s)]; }

private:
    std::vector<V> vars_;
};

// One Tk variable per skill-bar row, in GROUPS order.
class PerGroup {
public:
    PerGroup(tk::Interp& in, std::string_view initial) {
        for (std::size_t i = 0; i < vars_.size(); ++i) vars_[i].emplace(in, initial);
    }
    const tk::StringVar& operator[](Group g) const { return *vars_[static_cast<std::size_t>(g)]; }

private:
    std::array<std::optional<tk::StringVar>, 2> vars_;
};

// A used skill's follow-up waiting for its owner's Left Ctrl taps or summon panel.
struct FollowWait {
    Slot owner;
    Slot slot;
    int times;
    double since;
};

// What the tab uses of the main window, which builds it: the tab never sees the window itself.
// Every query is set.
struct SkillHost {
    tk::Widget root;  // the main window: timers, dialogs and pickers hang on it
    platform::Platform& user;
    tk::Dialogs& dialogs;
    const core::Clock& clock;
    bool dpi_ok = true;
    std::function<bool()> fishing_active;  // fishing runs or counts down
    std::function<bool()> food_holds_key;  // the food/water tab holds its item key
    // The food/water tab's areas and item keys; none while there is no such tab.
    std::function<std::optional<FoodSide>()> food_side;
};

inline constexpr const char* START_STATUS = "เลือกแถบสกิล แล้วตั้งลำดับก่อนเริ่ม · เริ่ม/หยุดด้วย Ctrl+F9";
inline constexpr const char* STOPPED_STATUS = "หยุดสกิลแล้ว · ปล่อยปุ่ม/เมาส์ทั้งหมดแล้ว";
inline constexpr const char* ROI_NONE_TEXT = "ยังไม่เลือก";
inline constexpr const char* ROI_SET_TEXT = "เลือกแล้ว";
inline constexpr const char* SUMMARY_START = "ยังไม่ได้อ่านแถบสกิล";

class SkillPanel final : public feature::Feature {
public:
    using SendKey = std::function<void(int scan, bool down)>;
    using SendMouse = std::function<void(bool down)>;

    // Builds the whole tab in `parent`, loads "skill-macro.json" from `root_folder`, writes
    // the Left Ctrl button texts and arms the first tick 30 ms later. Errors of the widgets
    // reach the caller.
    SkillPanel(SkillHost host, const tk::Widget& parent, const std::filesystem::path& root_folder, SendKey send_key,
               SendMouse send_mouse);
    ~SkillPanel() override;
    SkillPanel(const SkillPanel&) = delete;
    SkillPanel& operator=(const SkillPanel&) = delete;

    // --- handles ---
    SkillHost host;
    SendKey send_key;         // skill keys and Left Ctrl, by scan code
    SendMouse send_mouse;     // attack clicks

    // --- stored areas and presets ---
    std::filesystem::path config_path;  // "skill-macro.json"; "skill-events.log" lies beside it
    std::map<Group, core::Area> rois;          // skill-bar row areas of the rows picked
    PresetPlaces presets;               // each empty or {name, data as stored}
    int preset_index = 0;

    // --- run state ---
    bool running = false;                    // from the countdown's end until stop
    double start_at = 0;                     // end of the start countdown; 0 = none
    std::optional<platform::WindowId> target;   // the game, from the countdown's end
    std::optional<double> paused_at;         // paused because the game left the front
    bool closed = false;                     // set once by close()
    std::map<int, bool> hotkeys;             // virtual key -> down at the previous poll
    std::unique_ptr<skill_core::Scheduler> sched;
    std::unique_ptr<skill_core::AttackDriver> attack;
    std::optional<RunPlan> cfg;              // the plan of the current run
    std::optional<int> key_down;             // scan code of the one skill key held
    double key_until = 0;
    double next_sample = 0;
    double sample_time = -1000000000.0;      // no reading counts as fresh before the first
    std::optional<tk::Photo> photo;          // keeps the shown preview picture alive
    double next_preview = 0;

    // --- Left Ctrl ---
    CtrlRois ctrl_rois;                      // counter or summon-panel area per slot
    CtrlRefs ctrl_refs;                      // remembered counter picture or header per slot
    std::map<Slot, std::optional<cv::Mat>> ref_shapes;  // unpacked counter pictures, per run
    std::unique_ptr<skill_ctrl::CtrlPlanner> planner;
    std::map<Slot, std::string> counter_read;  // last counter/panel reading, for the status line
    tk::Widget dialog;                       // the open Left Ctrl dialog; empty = none
    std::optional<Slot> dialog_slot;         // the slot that dialog edits
    std::unique_ptr<CtrlDialog> ctrl_dialog;  // the last dialog's widgets, until the next opens
    std::unique_ptr<skill_core::TimedPresses> timed;
    std::vector<FollowWait> chain_wait;

    // --- form variables ---
    tk::StringVar status;
    PerSlot<tk::StringVar> orders;
    PerSlot<tk::BoolVar> prios;
    PerSlot<tk::StringVar> slot_text;
    PerGroup roi_text;
    tk::BoolVar attack_on;
    tk::StringVar click_every;
    tk::BoolVar zero_ready;
    PerSlot<tk::StringVar> ctrl_mode;   // the mode's label, never its key
    PerSlot<tk::StringVar> ctrl_times;
    PerSlot<tk::StringVar> ctrl_delay;
    PerSlot<tk::StringVar> ctrl_label;  // text of the slot's Left Ctrl button
    PerSlot<tk::StringVar> ctrl_kind;
    tk::StringVar dialog_msg;
    tk::StringVar gap;
    tk::StringVar round_pause;
    PerSlot<tk::StringVar> fbs;
    PerSlot<tk::StringVar> everys;
    PerSlot<tk::StringVar> holds;
    PerSlot<tk::StringVar> follow_slot;
    PerSlot<tk::StringVar> follow_times;
    PerSlot<tk::StringVar> waits;
    tk::BoolVar preview;                // read-only trial
    tk::StringVar summary;
    tk::StringVar preset_pick;
    tk::StringVar preset_name;

    tk::Timer tick_timer;  // the tab's next tick

    // --- widgets ---
    tk::Widget preset_box;
    tk::Widget preview_label;

    // --- the form (panel_form.cpp) ---
    // Every form variable's value, and the reverse (presets, stored settings, defaults).
    Form form() const;
    void put_form(const Form& values) const;
    CtrlStore ctrl_store() const { return {ctrl_rois, ctrl_refs}; }

    // --- Left Ctrl button text (panel_form.cpp) ---
    // One slot's button, or every slot's when none; a slot whose follow-up does not read
    // keeps its text.
    void refresh_ctrl_text(std::optional<Slot> slot = std::nullopt);

    // --- screen areas and capture (screen_areas.cpp); select and test are below ---
    // The game window through the shared module, with the host's DPI flag; its errors pass through.
    platform::Rect client_rect(std::optional<platform::WindowId> hwnd) const;
    platform::WindowId foreground_target() const;
    bool cursor_on_game() const;  // reads target
    // Area and key checks (area_checks.h) on the current areas and the food/water tab's.
    std::vector<core::Area> food_rois() const;
    bool overlaps_food(const core::Area& roi) const;
    bool overlaps(const core::Area& roi) const;  // asked by the food/water tab
    std::vector<Slot> food_conflict(std::span<const Slot> plan) const;
    // The requested rows (each with a saved area) as screen boxes inside target's client
    // area, and one reading of them (Away when the game left the front during the grab).
    std::vector<RowBox> pixel_boxes(std::span<const Group> groups) const;
    Captured capture(std::span<const Group> groups) const;
    // The preview: slot texts (slots outside `plan` read "-" while a run is on), the summary
    // line and the picture under the form.
    void show(const Captured& captured, const skill_core::SlotSet& plan);
    // The row picker's countdown end and the detection test's reading.
    void pick(Group group);
    void run_test();
    std::vector<tk::Timer> countdowns;               // pending 3 s waits of pick and test
    std::vector<std::unique_ptr<BarPicker>> pickers;  // row pickers opened so far

    // --- Left Ctrl dialog, area picker and reference (ctrl_dialog.cpp, counter_picker.cpp,
    // counter_reference.cpp); each reports in dialog_msg ---
    // Builds and shows the slot's dialog, destroying an open one unsaved.
    void open_ctrl(Slot slot);
    // Whether the slot's mode label, as it is now, is the summon mode.
    bool summon_slot(Slot slot) const;
    // Step 1: a 3 s countdown, then the picker over the game (pick_region).
    void pick_counter(Slot slot);
    void pick_region(Slot slot);
    // Why a box (client pixels) cannot be the slot's area, or none.
    std::optional<std::string> counter_problem(Slot slot, const core::Area& roi, int width, int height) const;
    // Steps 2 and 3: a 3 s countdown, then run_counter.
    void remember_counter(Slot slot);
    void test_counter(Slot slot);
    void run_counter(Slot slot, bool remember);
    // One grab of the slot's area inside target's client area; Away when the game is not in
    // front after it; core::UserError when the slot has no area.
    cv::Mat grab_counter(Slot slot) const;
    // The slot's counter picture unpacked, cached until the area or reference changes, the
    // settings are loaded or reset, or a run starts; none without a usable one.
    const std::optional<cv::Mat>& ref_shape(Slot slot);
    void wait_then(int ms, std::function<void()> fn);
    std::vector<tk::Timer> ctrl_countdowns;                    // pending 3 s waits of the dialog
    std::vector<std::unique_ptr<CounterPicker>> counter_pickers;  // counter pickers opened so far

    // --- the run (run_start.cpp, run_tick.cpp, run_step.cpp, run_state.cpp) ---
    // The start/stop button, the Start button and Ctrl+F9: checks the form, the areas, the keys
    // and fishing, builds the run and starts the 3 s countdown; every refusal ends in the status
    // line. A run or countdown that is on is stopped instead, and nothing starts.
    void start() override;
    // Ends a run or countdown and lets go of every input; never raises for a refused release.
    // The status line says `message`, or that the run stopped.
    void stop() override;
    void stop(const std::optional<std::string>& message);
    // One 30 ms pass: hotkey, due releases, countdown end, game checks, pause/resume, step.
    void tick() override;
    void poll_hotkey();
    void pause(double now);
    void resume(double now);
    // The tab closes for good; the tick stops re-arming.
    void close() override;
    // One running pass after the game checks: reading, confirmations, clicks, Left Ctrl,
    // follow-ups and at most one skill key. Raises Away when the game left the front.
    void step(double now);
    // Lets go of the held skill key, what the attack driver and the planner hold, and every
    // release still owed from an earlier refusal; tries all of them and raises the first error.
    void release_all() override;
    feature::FeatureState state() const override;
    // The areas the overlays read: the two skill-bar rows by group key ("a", "b"), and the
    // Left Ctrl counter and summon-panel areas by slot name.
    core::AreaMap areas() const;
    core::AreaMap ctrl_areas() const;
    // Logs, then sends one left-button or Left Ctrl event.
    void run_event(skill_core::KeyDevice device, bool down);
    // Auto Skill runs or counts down: fishing may not start.
    bool blocks_fishing() const;
    // The tab holds Left Ctrl itself (its planner has it down).
    bool holds_ctrl() const;
    // The food/water tab holds its item key down.
    bool food_holds_key() const;
    // Sets the status line, noting any release still owed.
    void set_status(const std::string& text);

    // --- follow-ups, counters, status line, event log (follow_ups.cpp, counter_reading.cpp,
    // run_status.cpp, skill_log.cpp) ---
    void start_followup(Slot owner, double now);
    void release_followups(double now);
    // Reads every summon and count slot's area once and tells the planner.
    void read_counters(double now);
    std::string status_line(double now) const;
    std::string counter_summary() const;
    // Appends one stamped line to "skill-events.log" beside the settings file; never fails.
    void log(const std::string& text) const;
    std::filesystem::path log_path() const;

    // Releases the system refused that the drivers already count as done, per device
    // (left button, Left Ctrl); sent again by every release_all until they go through.
    std::array<bool, 2> release_owed{};

    // --- commands of the tab's widgets ---
    void select(Group group);
    void test();
    void load();
    bool save();
    void reset_defaults();
    void refresh_presets();
    void preset_selected();
    void preset_load();
    void preset_save();
    void preset_delete();
    void preset_export();
    void preset_import();

    // --- saved settings and the settings file (panel_settings.cpp) ---
    // A stored record back on the form, as far as it reads; never throws for bad data.
    void apply_settings(const core::Json& data);
    // save() returns false only when the file could not be written; its status line then
    // holds the reason, which the preset commands leave standing.

    // --- preset places, export and import (panel_presets.cpp, preset_transfer.cpp) ---
    // The yes/no question box "พรีเซ็ตสกิล" over the main window.
    bool confirm(const std::string& text);
    // Stores the presets of a file's bytes after the user's yes.
    void import_presets(std::string_view raw);

private:
    // The widget tree (skill_panel.cpp): build() calls the parts' builders top to bottom.
    void build(const tk::Widget& parent);
    void build_heading(const tk::Widget& parent);
    void build_steps(const tk::Widget& parent);
    void build_presets(const tk::Widget& parent);
    void build_slot_tables(const tk::Widget& parent);
    void build_slot_row(const tk::Widget& table, Slot slot, int row);
    void build_help(const tk::Widget& parent);
    void build_settings(const tk::Widget& parent);
    void build_state(const tk::Widget& parent);
    void build_buttons(const tk::Widget& parent);
    // A command kept as long as the tab; its Tcl script.
    tk::Obj command(std::function<void()> fn, const char* what);
    tk::Command& keep(tk::Command c);

    std::vector<tk::Command> commands_;
    std::vector<app_theme::WidthLayoutHandle> layouts_;
};

}  // namespace skill_macro
