#pragma once
// The fishing run (F9): the hotkeys, the start countdown, one grab of the rail strip and the
// band above it per round, vision, steering with A/D, Space at checkpoints, the W/E/R prompt
// keys, Auto E, the quota stop, the wide re-acquisition, the status line and the preview.
// Every game key goes through key(), so every event is checked and logged.
//
// It reads the main window only through FishingHost: the fishing tab's choices, what the other
// features and the update window hold, and where its status, report text, preview and capture
// area are shown. One run per process, built by the main window; GUI thread only.
//
//   fishing::FishingRun run(host, data_dir, recorder, first_area);   // arms the first round
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <opencv2/core.hpp>

#include "core/clock.h"
#include "feature/feature.h"
#include "fishing/frame_reader.h"
#include "fishing/rail.h"
#include "fishing/tracker.h"
#include "key_prompts/latch.h"
#include "platform/platform.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/widget.h"

namespace diagnostics { class Recorder; }

namespace fishing {

// The fishing tab's choices, as a round reads them.
struct FishingChoices {
    std::string mode = "Auto";    // one of FISH_MODES
    bool preview_only = true;     // watch only, press nothing
    bool auto_start = true;       // Auto E
    bool protect_quota = true;    // one round, then stop
    bool lock_roi = true;         // the standard strip of the game window, not the user's area
    std::string character = "ไม่ระบุ";  // for picture reports
};

// What the run shows and reads of its tab: the fishing tab is it. GUI thread.
class RunView {
public:
    virtual ~RunView() = default;
    virtual FishingChoices choices() const = 0;
    // The preview can be seen: its tab in front, the window not iconic.
    virtual bool preview_shown() const = 0;
    virtual void show_status(const std::string& text) = 0;   // the status line
    virtual void show_report(const std::string& text) = 0;   // the report box's line
    virtual void show_preview(const cv::Mat& picture) = 0;   // the strip with bar and fish outlined
    virtual void show_area(const platform::Rect& area) = 0;  // the capture area changed
};

// What the run uses of the main window, which builds it: the run never sees the window itself.
// Every query is set.
struct FishingHost {
    tk::Widget root;            // owner of the run's timer and of the tab's windows
    platform::Platform& user;   // input, windows and capture
    tk::Dialogs& dialogs;       // the consent question
    const core::Clock& clock;
    bool dpi_ok = true;
    std::pair<int, int> screen_size{};  // for picture reports
    // The picture reports of the minigame; null: none.
    std::shared_ptr<diagnostics::Recorder> recorder;
    std::function<bool()> updating;              // the update window is open: F9 does nothing
    std::function<bool()> skill_blocks_fishing;  // Auto Skill runs or counts down
    std::function<bool()> food_blocks_fishing;   // the food/water tab holds its key or has just used an item
    std::function<bool()> skill_holds_ctrl;      // Auto Skill holds Left Ctrl itself
};

class FishingRun final : public feature::Feature {
public:
    // The run's state, read-only from outside; names as the loop keeps them.
    struct Fields {
        bool running = false;
        double start_at = 0;                      // end of the start countdown; 0 = none
        std::optional<platform::WindowId> game;   // the game window, from the countdown's end
        std::optional<int> held;                  // steering scan code held (A 30 / D 32)
        double space_until = 0;
        double e_until = 0;
        std::optional<int> prompt_held;
        double prompt_until = 0;
        bool check_latched = false;
        int clear_frames = 0;
        std::map<int, bool> keys;                 // last seen state of the polled hotkeys
        double last_preview = 0;
        std::optional<double> missing_since;
        double last_e = 0;
        int start_attempts = 0;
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
        // The capture area in screen pixels: the user's own, or the strip last measured.
        platform::Rect roi{};
        std::string status;        // the status line as last set
        std::string shown_status;  // what show_status last let through
        double shown_at = 0;
    };

    // Arms the first round 30 ms later; `area` is the capture area until the first round
    // measures the game window.
    FishingRun(FishingHost host, RunView& view, std::filesystem::path data_dir, const platform::Rect& area);
    ~FishingRun() override;
    FishingRun(const FishingRun&) = delete;
    FishingRun& operator=(const FishingRun&) = delete;

    // --- the face every feature answers (feature.h) ---
    // Idle: checks what holds the game and the capture area, writes "config.json" and starts
    // the countdown; a refusal shows its reason. A run or countdown on: stops it. Does nothing
    // while the update window is open.
    void start() override;
    // Status "Stopped — keys released", or "Error: " and the refusal.
    void stop() override;
    // One round, then the next armed: 10 ms while busy, else 30 (10 after the quota stop,
    // 20 after the Auto E limit). A failing round ends the run with "Error: " + why.
    void tick() override;
    void release_all() override;
    // The timer stops; the run ends with every key up.
    void close() override;
    feature::FeatureState state() const override;

    // --- the areas the overlays read ---
    // The rail strip for this client rectangle (screen pixels), as the debug frames draw it;
    // the user's own area is taken without the size check of a capture.
    platform::Rect rail(const platform::Rect& client) const;
    // What a round grabs for this client rectangle: the strip and the prompt band above it.
    platform::Rect grabbed(const platform::Rect& client) const;

    // --- asked by the main window and the other features ---
    // Fishing runs or counts down.
    bool active() const { return f_.running || f_.start_at != 0; }
    // A key is held or timed, or a run or countdown is on: the next round comes in 10 ms.
    bool busy() const;
    // The user's own capture area, from the picker.
    void set_area(const platform::Rect& area);
    // A status line written directly, past the throttle.
    void say(const std::string& text);
    const Fields& fields() const { return f_; }
    bool armed() const { return tick_timer_.pending(); }

    // --- the run's steps, open to the window and to tests ---
    // The capture area of this round: the strip of the game window (measured now) or the
    // user's own, checked for its size; core::UserError otherwise.
    platform::Rect bounds();
    // One game key event, told to the recorder and logged when the system takes it; throws
    // feature::InputRefused when it does not.
    void key(int scan, bool down);
    // Holds this steering key (or none), the other one let go first.
    void direction(std::optional<int> value);
    // The throttled status line: the same text or one within 0.1 s of the last is not shown.
    void show_status(const std::string& text);
    // The wide grab of the game window, looking for the bar; logged either way.
    void attempt_recovery();

private:
    struct Frame;
    enum class RoundEnd { Normal, QuotaStop, AutoELimit };

    // stop(), with `text` in the status line once every key went up (else the refusal);
    // whether every key went up.
    bool stop_with(const std::string& text);
    RoundEnd run_round();
    platform::WindowId in_front(Frame& f);
    void poll_hotkeys(Frame& f);
    void end_countdown(platform::WindowId front);
    void release_due(double now);
    void read_frame(Frame& f);
    void press_prompt(Frame& f);
    void found_path(Frame& f);
    RoundEnd lost_path(Frame& f);
    void checkpoint_decision(Frame& f);
    void frame_report(const Frame& f);
    void draw_preview(const Frame& f);
    void put_status(const std::string& text);
    void report(const std::string& text);

    FishingHost host_;
    RunView& view_;
    std::filesystem::path data_dir_;
    std::shared_ptr<diagnostics::Recorder> recorder_;  // host_.recorder
    Fields f_;
    key_prompts::PromptLatch prompt_latch_;
    Tracker tracker_;
    // Kept from round to round: the grab and the vision's buffers.
    cv::Mat grab_buffer_;
    FrameReader vision_;
    bool closed_ = false;
    tk::Timer tick_timer_;
};

}  // namespace fishing
