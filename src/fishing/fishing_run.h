#pragma once
// The fishing run (F9): the hotkeys, the start countdown, one grab of the rail strip and the
// band above it per round, vision, steering with A/D, Space at checkpoints, the W/E/R prompt
// keys, Auto E, the quota stop, the wide re-acquisition, the status line and the preview.
// Every game key goes through key(), so every event is checked and logged.
//
// It reads the main window only through FishingHost (what the other features and the update
// window hold) and its tab only through RunView (the tab's choices, and where its status, report
// text, preview and capture area are shown). One run per process, built by the fishing tab; GUI
// thread only.
//
//   fishing::FishingRun run(host, view, data_dir, first_area);   // arms the first round
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <opencv2/core.hpp>

#include "core/clock.h"
#include "feature/feature.h"
#include "fishing/capture_area.h"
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
    // One round, then the next armed: 10 ms while a key is held or timed or a run or countdown
    // is on, else 30 (10 after the quota stop, 20 after the Auto E limit). A failing round ends
    // the run with "Error: " + why.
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

    // --- asked and told by the main window and the fishing tab ---
    // Fishing runs or counts down.
    bool active() const { return running_ || start_at_ != 0; }
    // A game key is still down: held or timed, or its key-up was refused.
    bool holds_key() const;
    // The user's own capture area, from the picker.
    void set_area(const platform::Rect& area);
    // The status line, set at once, past the throttle of the rounds' own lines.
    void say(const std::string& text);
    // Holds this steering key (A or D; none: neither), the other one let go first; throws
    // feature::InputRefused when the system refuses a key. The window's tests hold a key with it.
    void direction(std::optional<int> value);

    // --- asked by tests ---
    // The next round is armed on the timer.
    bool armed() const { return tick_timer_.pending(); }
    // A re-acquired strip is in use in place of the standard one.
    bool reacquired() const { return geometry_.reacquired.has_value(); }

private:
    struct Frame;
    enum class RoundEnd { Normal, QuotaStop, AutoELimit };

    // A game key held until a time: Space at a checkpoint, E for Auto E, a prompt's letter.
    // Both edges go through the run's key(); a refused one raises and changes nothing here.
    class TimedKey {
    public:
        explicit TimedKey(FishingRun& run) : run_(run) {}
        // Key-down; due `hold` seconds after it went out.
        void press(int scan, double hold);
        bool held() const { return scan_.has_value(); }
        bool due(double now) const { return scan_ && now >= until_; }
        // Key-up when held; marked up only once the key-up went out.
        void release();

    private:
        FishingRun& run_;
        std::optional<int> scan_;
        double until_ = 0;
    };
    struct TimedKeys {
        explicit TimedKeys(FishingRun& run) : prompt(run), space(run), e(run) {}
        TimedKey prompt;  // the W/E/R prompt's letter
        TimedKey space;
        TimedKey e;       // Auto E
    };
    // F9 and F10 as the last round saw them, for their edges.
    struct HotkeyEdges {
        bool f9 = false;
        bool f10 = false;
    };
    struct Steering {
        std::optional<int> held;    // A 30 or D 32
        double released_since = 0;  // the last steering key-up
        double pulse_until = 0;     // short taps over the bar: end of this one; 0 = none
        double pulse_rest = 0;      // end of the rest after it
    };
    struct CheckpointWatch {
        bool latched = false;          // Space went for the marker in view
        int clear_frames = 0;          // rounds without a marker, to tell a new one
        std::optional<double> settle;  // since when the steering rests; none while it steers
        std::optional<std::string> logged_reason;
    };
    // What Auto E and the quota stop watch of the minigame; a start forgets it.
    struct Minigame {
        std::optional<double> missing_since;    // nothing of it shows
        std::optional<double> uncertain_since;  // bar or fish missing once a round was seen
        bool round_seen = false;                // bar and fish both seen in this run
        double last_e = 0;
        int e_presses = 0;                      // Auto E presses that brought no round up
    };
    struct Geometry {
        // The capture area in screen pixels, as the tab shows it: the user's own, or the strip
        // last measured.
        platform::Rect area{};
        std::optional<ClientMeasure> client;  // the game window as last measured
        // The re-acquired strip, relative to the game's client origin so it follows the window.
        std::optional<platform::Rect> reacquired;
        double next_reacquire = 0;
    };
    struct StatusLine {
        std::string text;  // as last set, either way
        // What the throttle last let through, and when.
        std::string throttled;
        double throttled_at = 0;
    };

    // stop(), with `text` in the status line once every key went up (else the refusal);
    // whether every key went up.
    bool stop_with(const std::string& text);
    // A key is held or timed, or a run or countdown is on: the next round comes in 10 ms.
    bool next_round_soon() const;
    // One game key event, told to the recorder and logged when the system takes it; throws
    // feature::InputRefused when it does not.
    void key(int scan, bool down);
    // With the standard position on, measures the game window and keeps its strip as the
    // capture area (shown when it moved); core::UserError when the window cannot be used.
    void follow_game_window(bool lock_roi);
    RoundEnd run_round();
    platform::WindowId in_front(Frame& frame);
    void poll_hotkeys(Frame& frame);
    void end_countdown(platform::WindowId front);
    void release_due(double now);
    void read_frame(Frame& frame);
    void press_prompt(Frame& frame);
    void found_path(Frame& frame);
    RoundEnd lost_path(Frame& frame);
    RoundEnd nothing_shown(Frame& frame);
    void checkpoint_decision(Frame& frame);
    void frame_report(const Frame& frame);
    // The round's status line, throttled: the same text or one within 0.1 s of the last is
    // not shown.
    void round_status(const std::string& text);
    void draw_preview(const Frame& frame);
    void report(const std::string& text);
    // The wide grab of the game window, looking for the bar; logged either way.
    void attempt_recovery();

    FishingHost host_;
    RunView& view_;
    std::filesystem::path data_dir_;

    bool running_ = false;
    double start_at_ = 0;                      // end of the start countdown; 0 = none
    std::optional<platform::WindowId> game_;   // from the countdown's end
    HotkeyEdges hotkeys_;
    TimedKeys timed_{*this};
    Steering steering_;
    CheckpointWatch checkpoint_;
    Minigame minigame_;
    Geometry geometry_;
    StatusLine status_;
    double preview_at_ = 0;  // when the preview was last drawn

    key_prompts::PromptLatch prompt_latch_;
    Tracker tracker_;
    // Kept from round to round: the grab and the vision's buffers. The grab is ours alone:
    // whatever keeps a picture of it (the recorder, the preview) keeps a copy.
    cv::Mat grab_buffer_;
    FrameReader vision_;
    bool closed_ = false;
    tk::Timer tick_timer_;
};

}  // namespace fishing
