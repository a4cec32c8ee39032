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
//   bot::FishingRun run(host, data_dir, recorder, first_area);   // arms the first round
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <opencv2/core.hpp>

#include "bot/frame_reader.h"
#include "bot/rail.h"
#include "bot/tracker.h"
#include "core/clock.h"
#include "feature/feature.h"
#include "key_prompts/latch.h"
#include "platform/platform.h"
#include "tk/interp.h"
#include "tk/widget.h"

namespace diagnostics { class Recorder; }

namespace bot {

// The fishing tab's choices, as a round reads them.
struct FishingChoices {
    std::string mode = "Auto";    // one of FISH_MODES
    bool preview_only = true;     // watch only, press nothing
    bool auto_start = true;       // Auto E
    bool protect_quota = true;    // one round, then stop
    bool lock_roi = true;         // the standard strip of the game window, not the user's area
    std::string character = "ไม่ระบุ";  // for picture reports
};

// What the run uses of the main window, which builds it: the run never sees the window itself.
// Every query is set.
struct FishingHost {
    tk::Widget root;  // owner of the loop's timer
    platform::Platform& user;
    const core::Clock& clock;
    bool dpi_ok = true;
    std::pair<int, int> screen_size{};  // for picture reports
    std::function<FishingChoices()> choices;
    std::function<bool()> updating;        // the update window is open: F9 does nothing
    std::function<bool()> auto_skill_busy;  // Auto Skill runs or counts down
    std::function<bool()> food_busy;       // the food/water tab holds its key or has just used an item
    std::function<bool()> ctrl_busy;       // Auto Skill holds Left Ctrl itself
    std::function<bool()> preview_shown;   // the preview can be seen (its tab in front, the window open)
    std::function<void(const std::string&)> show_status;  // the tab's status line
    std::function<void(const std::string&)> show_report;  // the report box's line
    std::function<void(const cv::Mat&)> show_preview;     // the strip with bar and fish outlined
    std::function<void(const platform::Rect&)> show_area;  // the capture area changed
};

// The rail probe handed to the food/water tab: whether the rail shows in the standard strip
// of the client rectangle. Keeps no state; any thread.
bool food_rail_probe(platform::Platform& os, const platform::Rect& client);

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

    // Arms the first round 30 ms later. `recorder` may be null (no picture reports).
    FishingRun(FishingHost host, std::filesystem::path data_dir, std::shared_ptr<diagnostics::Recorder> recorder,
               const platform::Rect& area);
    ~FishingRun() override;
    FishingRun(const FishingRun&) = delete;
    FishingRun& operator=(const FishingRun&) = delete;

    // --- the face every feature answers ---
    // Checks what holds the game and the capture area, writes "config.json" and starts the
    // countdown; a refusal shows its reason. Does nothing while the update window is open.
    void start() override;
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

    // --- the loop's steps, open to the window and to tests ---
    // The capture area of this round: the strip of the game window (measured now) or the
    // user's own, checked for its size; core::UserError otherwise.
    platform::Rect bounds();
    // One game key event, told to the recorder and logged when the system takes it; throws
    // InputRefused when it does not.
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
    std::filesystem::path data_dir_;
    std::shared_ptr<diagnostics::Recorder> recorder_;
    Fields f_;
    key_prompts::PromptLatch prompt_latch_;
    Tracker tracker_;
    // Kept from round to round: the grab and the vision's buffers.
    cv::Mat grab_buffer_;
    FrameReader vision_;
    bool closed_ = false;
    tk::Timer tick_timer_;
};

}  // namespace bot
