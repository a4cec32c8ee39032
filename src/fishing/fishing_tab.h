#pragma once
// The fishing tab (F9 / F10): the start box with its choices, the capture area's entries and
// its full-screen picker, the report box, the status line and the preview. It owns the fishing
// run and is the run's view: the run reads the tab's choices and shows its status, report line,
// preview and capture area here. GUI thread.
//
//   fishing::FishingTab tab(host, page_content, data_dir, window);   // builds, arms the run
//   tab.run().start();
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "app_theme/width_layout.h"
#include "fishing/fishing_run.h"
#include "platform/platform.h"
#include "tk/interp.h"
#include "tk/photo.h"
#include "tk/variable.h"
#include "tk/widget.h"

namespace fishing {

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

// What the tab asks of the main window around it.
struct TabWindow {
    // The tab's page is the notebook's selected one and the window is not iconic.
    std::function<bool()> in_front;
    // The window's commands behind the tab's buttons. `update` empty: no update button.
    std::function<void()> update;
    std::function<void()> report_problem;
    std::function<void()> report_log;
};

class FishingTab final : public RunView {
public:
    // Builds the tab into `parent` (the page's content frame), reads the stored mode from
    // "config.json" in `data_dir`, and builds the run, whose first capture area is the standard
    // strip of the whole screen; the run arms its first round. Errors of the widgets reach the
    // caller.
    FishingTab(FishingHost host, const tk::Widget& parent, std::filesystem::path data_dir, TabWindow window);
    ~FishingTab() override;
    FishingTab(const FishingTab&) = delete;
    FishingTab& operator=(const FishingTab&) = delete;

    FishingRun& run() { return *run_; }
    const FishingRun& run() const { return *run_; }

    // --- the tab's commands ---
    // PLAY and Preview: a fresh run, pressing keys or watching only.
    void play();
    void preview();
    // Stops fishing, hides the main window and lets the user drag the capture area over a
    // dimmed overlay of the desktop; Escape or the overlay's close request cancels. Refused
    // while the standard strip is locked; opens nothing while a key-up stays refused.
    void select();
    // The picker's overlay while it is open (empty otherwise).
    tk::Widget picker() const;
    // The consent box's command: asks before consent is given, then tells the recorder.
    void set_diagnostic_consent();

    // --- the run's view ---
    FishingChoices choices() const override;
    bool preview_shown() const override;
    void show_status(const std::string& text) override;
    void show_report(const std::string& text) override;
    void show_preview(const cv::Mat& picture) override;
    void show_area(const platform::Rect& area) override;

    // --- what the tab shows ---
    // The frame at the top of the tab where the overlays put their fishing boxes.
    tk::Widget options;
    tk::StringVar mode;
    tk::BoolVar preview_only;
    tk::BoolVar auto_start;
    tk::BoolVar protect_quota;
    tk::BoolVar lock_roi;  // the standard strip of the game window, not the user's own area
    // The capture area in screen pixels: Left, Top, Width, Height (read-only entries).
    std::vector<tk::StringVar> roi;
    tk::BoolVar diagnostic_consent;
    tk::StringVar character;
    tk::StringVar diagnostic_status;  // the report box's line
    tk::StringVar status;             // the status line
    tk::Widget preview_label;         // shows the preview picture
    tk::Widget update_button;         // empty without TabWindow::update

private:
    struct Pick;

    void build(const tk::Widget& parent);
    tk::Widget build_start_box(const tk::Widget& body);
    tk::Widget build_area_box(const tk::Widget& body);
    tk::Widget build_report_box(const tk::Widget& body);
    void build_preview_box(const tk::Widget& parent);
    tk::Obj command(std::function<void()> fn, const std::string& name);
    void end_pick();

    FishingHost host_;
    std::filesystem::path data_dir_;
    TabWindow window_;
    std::vector<tk::Command> commands_;
    std::vector<app_theme::WidthLayoutHandle> layouts_;
    std::optional<tk::Photo> photo_;
    std::unique_ptr<Pick> pick_;
    std::unique_ptr<FishingRun> run_;
};

}  // namespace fishing
