#pragma once
// The food/water tab (F11): the user drags one box over the game's food percentage and one over
// its water percentage; while the watch runs, a worker thread reads both about once a second and
// the tab presses that kind's item key when three readings agree it has fallen to the limit,
// then wants a rise of 3 within 15 s or stops.
//
// Everything here runs on the GUI thread, driven by a 75 ms timer (tick) that re-arms itself;
// the worker (read_worker.h) only grabs and recognises. One tab per process, built by the main
// window after the fishing tab and kept until the process ends; its destructor joins the worker.
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/area.h"
#include "core/clock.h"
#include "feature/feature.h"
#include "food_water/consumption.h"
#include "food_water/food_settings.h"
#include "food_water/kind.h"
#include "food_water/read_worker.h"
#include "platform/platform.h"
#include "tk/interp.h"
#include "tk/photo.h"
#include "tk/variable.h"
#include "tk/widget.h"

namespace app_theme { class WidthLayout; }
namespace game_window { class AreaPicker; }

namespace food_water {

inline constexpr const char* IDLE_TEXT = "เลือกพื้นที่ตัวเลขอาหาร/น้ำก่อนเริ่ม";
inline constexpr const char* STOPPED_TEXT = "หยุดเฉพาะอาหาร/น้ำแล้ว";
inline constexpr const char* COUNTDOWN_TEXT = "อาหาร/น้ำ: สลับกลับเกมภายใน 3 วินาที";
inline constexpr const char* NEED_AREAS_TEXT = "เลือกกรอบตัวเลขอาหารและน้ำก่อน";
inline constexpr const char* PAUSED_TEXT = "อาหาร/น้ำเปิดอยู่ · พักรอ กลับเข้าเกมเดิมแล้วจะอ่านต่ออัตโนมัติ";
inline constexpr const char* RESUMED_TEXT = "กลับเข้าเกมแล้ว · กำลังอ่านอาหาร/น้ำใหม่";
inline constexpr const char* FAILURE_PREFIX = "อาหาร/น้ำ: ";
inline constexpr const char* GAME_CLOSED_TEXT = "อาหาร/น้ำหยุด: หน้าต่างเกมถูกปิด";
inline constexpr const char* LATE_TEXT = "อ่านค่าช้า ข้ามข้อมูลเก่า ไม่กดไอเท็ม";
inline constexpr const char* READ_ONLY_PREFIX = "อ่านอย่างเดียว · ";
inline constexpr const char* UNREADABLE_TEXT = "อ่านไม่ชัด";
inline constexpr const char* AREA_CHANGED_TEXT = "ขนาดพื้นที่เปลี่ยน กรุณาเลือกตัวเลขใหม่";
inline constexpr const char* PICK_WHILE_FISHING_TEXT = "เลือกพื้นที่ได้เมื่อหยุดโหมดตกปลาก่อนเท่านั้น";
inline constexpr const char* PICK_COUNTDOWN_TEXT = "สลับกลับเกมภายใน 3 วินาที แล้วลากครอบเฉพาะตัวเลขและ %";
inline constexpr const char* PICK_HINT_TEXT = "ลากครอบเฉพาะเลขเปอร์เซ็นต์และ % · Esc ยกเลิก";
inline constexpr const char* PICK_SIZE_TEXT = "กรอบควรครอบเฉพาะเลขและ % กว้าง 12–300 สูง 8–100 พิกเซล";
inline constexpr const char* PICK_OVERLAP_TEXT = "กรอบทับกับแถบสกิลอัตโนมัติ · เลือกใหม่ให้ไม่ทับ";
inline constexpr const char* PICKED_TEXT = "เลือกแล้ว";
inline constexpr const char* NOT_PICKED_TEXT = "ยังไม่เลือก";
inline constexpr const char* NOT_READ_TEXT = "ยังไม่อ่าน";

// What the tab uses of the main window.
struct FoodHost {
    tk::Widget root;  // owner of the timers and of the picker windows
    platform::Platform& user;
    const core::Clock& clock;  // read by the worker thread too: must be safe for that
    bool dpi_ok = true;
    std::function<bool()> fishing_active;  // fishing runs or counts down: no item use, no area pick
    std::function<bool()> updating;        // the update window is open
    // Whether an area touches one of the Auto Skill tab's areas; empty while there is no such tab.
    std::function<bool(const core::Area&)> overlaps_skill;
};

// One key event to the game; throws when the system refuses it.
using SendKey = std::function<void(int scan, bool down)>;
// Whether the fishing rail shows in the game's client area; called on the worker thread.
using RailProbe = std::function<bool(const platform::Rect& client)>;
// Builds the tab's percentage reader; called on the worker thread at its first job.
using OpenReader = std::function<PercentReader()>;

class FoodPanel final : public feature::Feature {
public:
    // Builds the tab's widgets into `parent` (packer only: `body` first, then `live`), loads the
    // settings file from `root_folder`, starts the worker and arms the first tick.
    FoodPanel(FoodHost host, const tk::Widget& parent, const std::filesystem::path& root_folder, SendKey send_key,
              RailProbe rail_probe, OpenReader open_reader);
    ~FoodPanel() override;
    FoodPanel(const FoodPanel&) = delete;
    FoodPanel& operator=(const FoodPanel&) = delete;

    // --- the face every feature answers ---
    // Starts the 3 s countdown, or stops when running, paused or counting down. A refused start
    // shows its reason and changes nothing else. Never raises.
    void start() override;
    // Ends the run in any state and lets go of the held item key. Never raises: a refused
    // key-up shows as FAILURE_PREFIX + the sender's text instead of STOPPED_TEXT, and the key
    // stays held, so the tick's retry, release_all and the call at exit send it again.
    void stop() override;
    // The timer's round.
    void tick() override;
    // Tries to let go of every key the tab holds (each tried even after a refusal; a refused one
    // stays held), then raises the first refusal, the key sender's error, once all were tried.
    // The tab holds one key at most: its item key.
    void release_all() override;
    // Stops for good and ends the tick; never raises (a key still held goes at exit).
    void close() override;
    feature::FeatureState state() const override;
    // The two number boxes by kind name ("food", "water"), those that are picked.
    core::AreaMap areas() const;

    // --- run control ---
    // Raises like release_all when the held key's key-up is refused; the tick then stops.
    void pause(double now);
    void resume(double now);
    // While an item key is held, or for 15 s after an item use.
    bool blocks_fishing() const;

    // --- settings ---
    // The form checked; throws core::UserError.
    Settings settings() const;
    // Writes the settings file from a valid form; reports in the status line only.
    void save();
    void load();

    // --- number-area picker and game window ---
    void select(Kind kind);
    void pick(Kind kind);
    platform::Rect client_rect(platform::WindowId hwnd) const;
    platform::WindowId foreground_target() const;
    // The open picker windows (tests).
    std::vector<tk::Widget> pickers() const;

    // --- read by other parts of the program ---
    Areas rois;
    std::array<tk::StringVar, 2> keys;  // by kind index: food, water
    tk::StringVar status;
    tk::BoolVar preview;  // read-only mode
    bool running = false;
    double start_at = 0;
    std::optional<double> paused_at;
    std::optional<platform::WindowId> target;
    std::optional<int> held;
    bool closed = false;

    // --- run state, shown for tests ---
    int generation = 0;
    bool inflight = false;
    double next_read = 0;
    double release_at = 0;
    Consumption control;
    std::map<int, bool> hotkeys;

    std::array<tk::StringVar, 2> limits;
    tk::StringVar cooldown;
    std::array<tk::StringVar, 2> roi_labels;
    std::array<tk::StringVar, 2> readings;
    std::array<tk::Widget, 2> photo_labels;
    tk::Widget body;
    tk::Widget live;

private:
    void build(const tk::Widget& parent);
    void run_tick(double now);
    void handle(const ReadResult& r, double now);
    void hand_over(double now);
    void show(const KindRead& read);
    tk::Command& keep(tk::Command c);

    FoodHost host_;
    tk::Interp& in_;
    SendKey send_key_;
    std::filesystem::path config_path_;
    std::vector<tk::Command> commands_;
    std::vector<std::unique_ptr<app_theme::WidthLayout>> layouts_;
    std::array<std::optional<tk::Photo>, 2> photos_;
    std::vector<std::unique_ptr<game_window::AreaPicker>> pickers_;
    std::vector<tk::Timer> pick_timers_;
    tk::Timer tick_timer_;
    // The window in front as the last tick saw it: what the worker's focus tests compare with,
    // since the platform's window queries belong to the GUI thread.
    std::atomic<platform::WindowId> front_{platform::NO_WINDOW};
    std::unique_ptr<ReadWorker> worker_;
};

}  // namespace food_water
