/*
 * Plays the fishing minigame from a timer: each tick runs one round and then arms the next tick. A
 * round polls the hotkeys, ends a due countdown and lifts keys whose time is up; while the run is
 * on it then grabs the screen, reads it, presses a prompt, steers, decides on the checkpoint and
 * reports. A Frame carries what one round saw from step to step, while the member structs keep
 * what must outlast it: held keys, pulse times, latches and missing-since times. All key events
 * pass through key(), which throws on a refusal, and tick() turns any exception into a stopped
 * run.
 */
#include "fishing/fishing_run.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/attempts.h"
#include "core/files.h"
#include "core/json_text.h"
#include "diagnostics/recorder.h"
#include "fishing/checkpoint.h"
#include "fishing/fishing_logs.h"
#include "fishing/fishing_text.h"
#include "fishing/frame.h"
#include "fishing/game_input.h"
#include "fishing/reacquire.h"
#include "key_prompts/badges.h"
#include "key_prompts/glyphs.h"
#include "skill_core/f9.h"

namespace fishing {

namespace {

constexpr double COUNTDOWN_SECONDS = 3.0;
constexpr double PROMPT_HOLD = 0.06;
constexpr double SPACE_HOLD = 0.04;
constexpr double E_HOLD = 0.15;
constexpr double STALE_DECISION = 0.08;
constexpr double PULSE_ON = 0.02;
constexpr double PULSE_REST = 0.025;
constexpr double PREVIEW_EVERY = 0.12;
constexpr double STATUS_EVERY = 0.1;
// This many rounds in a row without a checkpoint reopen the latch; one round that shows it sets
// the count back to 0.
constexpr int CHECKPOINT_CLEAR_FRAMES = 5;
constexpr double AUTO_E_WAIT = 1.0;
constexpr double AUTO_E_EVERY = 3.0;
constexpr double RECOVERY_AFTER = 4.0;
constexpr double RECOVERY_EVERY = 6.0;

// A label that is not in the table gives no scan code, and press_prompt then sends no key for it.
std::optional<int> scan_of(const std::string& label) {
    for (const auto& s : key_prompts::SCANS)
        if (s.label == label) return s.scan;
    return std::nullopt;
}

}  // namespace

// What one round saw and decided.
struct FishingRun::Frame {
    // Copied once at the start of the round, so the steps that take the frame all act on the same
    // choices.
    FishingChoices choices;
    double now = 0;
    double capture_start = 0;
    double decision_time = 0;
    platform::Rect area{};
    // Shares its pixels with grab_buffer_, and `im` is a range of rows within it, so both are good
    // only until the next grab.
    cv::Mat capture;
    cv::Mat im;
    bool blank = false;
    bool rail = false;
    std::optional<Component> bar;
    std::optional<Component> fish;
    bool checkpoint = false;
    std::optional<platform::WindowId> front;  // the window in front, once a step asked
    std::optional<std::string> prompt;
    std::optional<key_prompts::Diagnostic> prompt_info;  // when the prompt reader ran
    std::optional<std::string> pending;
    std::optional<int> direction;
    bool safe = false;
    double error = 0.0;
    bool valid = false;
    std::string action;
};

FishingRun::FishingRun(FishingHost host, RunView& view, std::filesystem::path data_dir, const platform::Rect& area)
    : host_(std::move(host)), view_(view), data_dir_(std::move(data_dir)) {
    geometry_.area = area;
    // Gives the settle time a starting point before any direction key has been let go.
    steering_.released_since = host_.clock.monotonic();
    tick_timer_ = host_.root.interp().after(30, [this] { tick(); });
}

FishingRun::~FishingRun() = default;

// --- the face ---

void FishingRun::tick() {
    // A tick that fires after close() arms no successor, which ends the loop.
    if (closed_) return;
    int delay = 30;
    // Nothing may escape from here: the next tick is armed after this block, and without it the
    // hotkeys and the timed key-ups would stop working too.
    try {
        switch (run_round()) {
            case RoundEnd::QuotaStop: delay = 10; break;
            case RoundEnd::AutoELimit: delay = 20; break;
            case RoundEnd::Normal: delay = next_round_soon() ? 10 : 30; break;
        }
    } catch (...) {
        const std::string message = core::message_of(std::current_exception());
        running_ = false;
        start_at_ = 0;
        try {
            release_all();
        } catch (...) {
            // The keys still held are tried again by the next stop or timed release.
        }
        say(ERROR_PREFIX + message);
        // A stale handle would make the next start measure a window that may be gone.
        game_.reset();
        if (host_.recorder) host_.recorder->end_round();
        delay = next_round_soon() ? 10 : 30;
    }
    tick_timer_ = host_.root.interp().after(delay, [this] { tick(); });
}

void FishingRun::start() {
    // While the update window is open a start changes nothing, not even the status line.
    if (host_.updating()) return;
    // Start is a toggle. This test comes before the skill and food checks, so neither of them can
    // refuse a stop.
    if (active()) {
        stop();
        return;
    }
    if (host_.skill_blocks_fishing()) {
        say(SKILL_BLOCKS_TEXT);
        return;
    }
    if (host_.food_blocks_fishing()) {
        say(FOOD_BLOCKS_TEXT);
        return;
    }
    try {
        const FishingChoices c = view_.choices();
        follow_game_window(c.lock_roi);
        const platform::Rect area = checked_area(geometry_.area);
        // A key that will not go up keeps the run from starting; the stop says why.
        if (!stop_with(STOPPED_TEXT)) return;
        // stop_with leaves this state alone. An old round_seen would let the quota timeout stop
        // the new run before it had seen a round, and old E presses would count against its limit.
        minigame_ = {};
        const core::Json config = {{"roi", {area.left, area.top, area.width, area.height}}, {"mode", c.mode}};
        core::write_file_atomic(data_dir_ / "config.json", core::dump(config));
        FrameReader::prepare();
        // Read after the file write and prepare(), so their time does not shorten the countdown.
        // If either throws, start_at_ keeps the 0 that stop_with gave it and no countdown begins.
        start_at_ = host_.clock.monotonic() + COUNTDOWN_SECONDS;
        say(std::string(c.preview_only ? PREVIEW_TEXT : PLAY_TEXT) + COUNTDOWN_SUFFIX);
    } catch (const std::exception& e) {
        say(e.what());
    }
}

void FishingRun::stop() { stop_with(STOPPED_TEXT); }

// Clears the run's state first and lifts the keys last, so a refused key-up still leaves the run
// stopped. The result is false in that case, and the status shows the error instead of `text`.
// Keys that did not go up stay marked as held for a later try.
bool FishingRun::stop_with(const std::string& text) {
    prompt_latch_ = key_prompts::PromptLatch();
    running_ = false;
    start_at_ = 0;
    game_.reset();
    tracker_.reset();
    geometry_.reacquired.reset();
    geometry_.next_reacquire = 0;
    checkpoint_.settle.reset();
    steering_.pulse_until = 0;
    steering_.pulse_rest = 0;
    bool released = true;
    try {
        release_all();
    } catch (...) {
        // The keys still held go up at the next stop or timed release.
        released = false;
        say(ERROR_PREFIX + core::message_of(std::current_exception()));
    }
    if (released) say(text);
    if (host_.recorder) host_.recorder->end_round();
    return released;
}

void FishingRun::release_all() {
    // Every key-up is tried even after a refusal, so one stuck key never keeps the others
    // down; a key is marked up only once its key-up went out, and the first error is raised.
    core::Attempts steps;
    steps.attempt([&] { timed_.prompt.release(); });
    steps.attempt([&] { direction(std::nullopt); });
    steps.attempt([&] { timed_.space.release(); });
    steps.attempt([&] { timed_.e.release(); });
    steps.rethrow_first();
}

void FishingRun::close() {
    closed_ = true;
    // Cancelled before the stop, because the timer's callback holds a plain pointer to this
    // object.
    tick_timer_.cancel();
    stop();
}

feature::FeatureState FishingRun::state() const {
    feature::FeatureState s;
    s.target = game_;
    s.start_at = start_at_;
    s.running = running_;
    s.preview = view_.choices().preview_only;
    s.status = status_.text;
    return s;
}

// --- areas ---

platform::Rect FishingRun::rail(const platform::Rect& client) const {
    // A re-acquired strip wins even with the lock off. With neither, the stored area is used and
    // `client` has no effect.
    if (geometry_.reacquired || view_.choices().lock_roi) return strip_in(client, geometry_.reacquired);
    return geometry_.area;
}

platform::Rect FishingRun::grabbed(const platform::Rect& client) const {
    const platform::Box box = grab_box(rail(client));
    return {box.x0, box.y0, box.width(), box.height()};
}

void FishingRun::follow_game_window(bool lock_roi) {
    // Without the lock or a game window the area stays as it was last set.
    if (!lock_roi || !game_ || *game_ == platform::NO_WINDOW) return;
    platform::Platform& os = host_.user;
    const auto reported = os.client_rect(*game_);
    std::optional<int> dpi;
    // The window's DPI is asked for only when dpi_ok is false and a client rectangle was reported.
    if (!host_.dpi_ok && reported) dpi = os.window_dpi(*game_);
    const ClientMeasure m = measure_client(reported, host_.dpi_ok, dpi);
    geometry_.client = m;
    const platform::Rect strip = strip_in(m.window_abs, geometry_.reacquired);
    // Only when it moved: showing it lays out and redraws the entries, 100 times a second
    // while fishing.
    if (strip != geometry_.area) {
        geometry_.area = strip;
        view_.show_area(strip);
    }
}

void FishingRun::set_area(const platform::Rect& area) {
    geometry_.area = area;
    view_.show_area(area);
}

// --- status ---

bool FishingRun::holds_key() const {
    return steering_.held || timed_.prompt.held() || timed_.space.held() || timed_.e.held();
}

bool FishingRun::next_round_soon() const {
    // Anything with a deadline needs the short delay. With 30 ms ticks a 40 ms Space hold would
    // last until the second tick, at about 60 ms; with 10 ms ticks it ends soon after 40. Held
    // keys count even when the run is off, so one left over from a failed stop is also looked at
    // quickly.
    return running_ || start_at_ != 0 || steering_.pulse_until != 0 || holds_key();
}

// A status written directly: the throttle must not take its own last text as still shown.
void FishingRun::say(const std::string& text) {
    status_.text = text;
    status_.throttled.clear();
    view_.show_status(text);
}

void FishingRun::round_status(const std::string& text) {
    const double now = host_.clock.monotonic();
    // A text that comes too early is dropped, not queued, since a later round brings the current
    // one. After a change at 5.00 s, a new text at 5.05 is skipped and one at 5.12 is shown.
    if (text == status_.throttled || now - status_.throttled_at < STATUS_EVERY) return;
    status_.throttled = text;
    status_.throttled_at = now;
    status_.text = text;
    view_.show_status(text);
}

void FishingRun::report(const std::string& text) { view_.show_report(text); }

// --- game input ---

void FishingRun::key(int scan, bool down) {
    const bool accepted = host_.user.send_key(scan, down);
    // The recorder learns of refused events too.
    if (host_.recorder) host_.recorder->key(scan, down, accepted);
    // Callers change their held state only after this returns. A refused key-down is therefore not
    // marked as held, a refused key-up stays marked, and neither reaches the input log.
    if (!accepted) throw feature::InputRefused(KEY_REFUSED);
    input_log(data_dir_).write(key_record(host_.clock.wall(), scan, down));
}

void FishingRun::direction(std::optional<int> value) {
    // Only changes send events, so this can be called every round with the wanted direction.
    if (value == steering_.held) return;
    if (steering_.held) {
        // The old key goes up before the new one goes down, so the two directions are not held
        // together. If the new key is refused, none is marked as held.
        key(*steering_.held, false);
        steering_.held.reset();
        steering_.released_since = host_.clock.monotonic();
    }
    if (value) {
        key(*value, true);
        steering_.held = value;
    }
}

void FishingRun::TimedKey::press(int scan, double hold) {
    run_.key(scan, true);
    // Overwrites the last scan code, so a different key still held here would lose its key-up.
    // That is why press_prompt releases first; the Space and E timers each use a single code.
    scan_ = scan;
    until_ = run_.host_.clock.monotonic() + hold;
}

void FishingRun::TimedKey::release() {
    if (!scan_) return;
    run_.key(*scan_, false);
    // Cleared only after the key-up went out; a throw above leaves the key marked, so it can be
    // released again.
    scan_.reset();
    until_ = 0;
}

// --- one round ---

FishingRun::RoundEnd FishingRun::run_round() {
    Frame frame;
    frame.now = host_.clock.monotonic();
    frame.choices = view_.choices();

    // The picture reports: a collected report leaves once due, and the recorder's texts show.
    if (host_.recorder) {
        host_.recorder->flush();
        while (auto text = host_.recorder->messages().try_take()) report(*text);
    }

    poll_hotkeys(frame);
    // An F9 start in this round sets a start_at_ later than frame.now, so its countdown cannot end
    // before a later round.
    if (start_at_ != 0 && frame.now >= start_at_) end_countdown(in_front(frame));
    // Comes before the running check, so timed keys still go up when the run is off.
    release_due(frame.now);

    if (!running_) return RoundEnd::Normal;
    if (!game_ || in_front(frame) != *game_) {
        stop();
        return RoundEnd::Normal;
    }

    read_frame(frame);
    press_prompt(frame);

    // Taken after the grab, the reading and the prompt press, so the age below covers all of them.
    frame.decision_time = host_.clock.monotonic();
    const double age = frame.decision_time - frame.capture_start;
    // The tracker gets every frame that was read, even one without a bar or fish or one that is
    // too old to steer by.
    const SteeringResult steering =
        tracker_.update(frame.bar, frame.fish, frame.capture_start, age, frame.choices.mode, frame.area.width);
    // Past 80 ms the picture no longer tells where the bar is now: at an age of 0.09 s the
    // direction is dropped, and found_path lets a held key go.
    frame.direction = age > STALE_DECISION ? std::nullopt : steering.direction;
    frame.safe = steering.safe;
    frame.error = steering.error;

    frame.valid = frame.bar && frame.fish;
    frame.action = missing_text(frame.blank, !frame.bar, !frame.fish);
    if (frame.valid) {
        found_path(frame);
    } else if (const RoundEnd end = lost_path(frame); end != RoundEnd::Normal) {
        // The stop has already shown its own text; going on could replace it with a round status.
        return end;
    }
    // Must follow the path step, which sets the settle time and the held key it reads, and precede
    // the status line, because it may add to the action text.
    checkpoint_decision(frame);

    frame_report(frame);
    round_status(status_line(frame.choices.preview_only, frame.action, frame.checkpoint, frame.prompt, reacquired()));
    draw_preview(frame);
    return RoundEnd::Normal;
}

// The round's hotkeys from one look at the keyboard: F10 asks for a picture report, F9 starts
// or stops (Ctrl+F9 is Auto Skill's).
void FishingRun::poll_hotkeys(Frame& frame) {
    using platform::VirtualKey;
    const std::vector<bool> down =
        host_.user.keys_down({VirtualKey::F10, VirtualKey::F9, VirtualKey::LeftCtrl, VirtualKey::RightCtrl});

    const bool manual = down[0];
    // Acts on the press, not on the hold: hotkeys_.f10 is the key's state in the last round. The
    // window is asked for only once the cheaper tests have passed.
    if (manual && !hotkeys_.f10 && running_ && game_ && in_front(frame) == *game_) {
        if (host_.recorder && host_.recorder->enabled())
            host_.recorder->trigger("manual");
        else
            report(F10_NO_CONSENT_TEXT);
    }
    hotkeys_.f10 = manual;

    const bool pressed = down[1];
    // With F9 up the answer is none whatever Ctrl does.
    const auto meaning = pressed ? skill_core::classify_f9(true, down[2], down[3], host_.skill_holds_ctrl()) : std::nullopt;
    // hotkeys_.f9 is left as it is, so the press still counts as new in the round that can decide
    // it.
    if (pressed && !meaning) {
        // Left Ctrl is our own tap: decide once it is up.
    } else if (meaning == skill_core::F9Meaning::Skill) {
        // Marks F9 as already down. Otherwise letting go of Ctrl before F9 would look like a fresh
        // F9 and toggle fishing.
        hotkeys_.f9 = true;
    } else {
        if (pressed && !hotkeys_.f9) {
            if (active())
                stop();
            else
                start();
        }
        hotkeys_.f9 = pressed;
    }
}

// The window in front, asked at most once a round, by the first step that needs it.
platform::WindowId FishingRun::in_front(Frame& frame) {
    if (!frame.front) frame.front = host_.user.foreground_window();
    return *frame.front;
}

// The window in front when the countdown ends is the game, unless it is one of ours.
void FishingRun::end_countdown(platform::WindowId front) {
    start_at_ = 0;
    if (front == platform::NO_WINDOW || host_.user.window_pid(front) == host_.user.own_pid()) {
        say(OWN_WINDOW_TEXT);
        game_.reset();
        return;
    }
    game_ = front;
    running_ = true;
    // stop_with does not reopen the latch; one left closed by an earlier run would hold back the
    // first Space of this run.
    checkpoint_.latched = false;
    checkpoint_.clear_frames = 0;
}

// Keys whose hold time has ended go up.
void FishingRun::release_due(double now) {
    for (TimedKey* timed : {&timed_.space, &timed_.e, &timed_.prompt})
        if (timed->due(now)) timed->release();
}

// One grab of the strip and the band above it, and what the vision reads in them.
void FishingRun::read_frame(Frame& frame) {
    // Comes before the area is read, so the grab follows a window that has moved since the last
    // round.
    follow_game_window(frame.choices.lock_roi);
    frame.area = checked_area(geometry_.area);
    frame.capture_start = host_.clock.monotonic();
    const int band = PROMPT_BANDS * frame.area.height;
    host_.user.grab_to(grab_box(frame.area), grab_buffer_);
    frame.capture = grab_buffer_;
    // The grab holds the band first and the strip below it: with a band of 120 rows and a strip of
    // 40, the strip is rows 120 to 159.
    frame.im = frame.capture.rowRange(band, band + frame.area.height);
    frame.blank = blank_capture(frame.im);

    frame.rail = vision_.read_strip(frame.im);
    // Without a rail the bar, fish, checkpoint and prompt stay empty, so the round goes on to
    // nothing_shown.
    if (!frame.rail) return;
    const Detection& d = vision_.detection();
    frame.bar = d.bar;
    frame.fish = d.target;
    frame.checkpoint = d.checkpoint;
    frame.prompt_info.emplace();
    const cv::Mat above = frame.capture.rowRange(0, band);
    if (vision_.read_band(above))
        frame.prompt = key_prompts::detect_prompt_in(above, vision_.gold(), frame.area.width, &*frame.prompt_info);
}

// A prompt seen for the first time: its key for 60 ms, after the one still held and E.
void FishingRun::press_prompt(Frame& frame) {
    // The latch is updated in preview too, so the report can still tell that a press was due.
    frame.pending = prompt_latch_.update(frame.prompt, host_.clock.monotonic());
    if (!frame.pending || frame.choices.preview_only) return;
    timed_.prompt.release();
    timed_.e.release();
    if (const auto scan = scan_of(*frame.pending)) timed_.prompt.press(*scan, PROMPT_HOLD);
}

void FishingRun::found_path(Frame& frame) {
    // Arms the quota protection in lost_path, which stays off until a bar and a fish have been
    // seen together.
    minigame_.round_seen = true;
    minigame_.uncertain_since.reset();
    minigame_.missing_since.reset();
    minigame_.e_presses = 0;

    frame.action = steering_text(frame.choices.mode, frame.bar->stats.width, frame.area.width, frame.direction, frame.error);

    // Ends a tap and begins its rest. A tap begun at 10.000 s runs until the first round at or
    // after 10.020; if that is 10.021, no direction is held before 10.046, and then the next tap
    // may begin.
    if (steering_.pulse_until != 0 && frame.decision_time >= steering_.pulse_until) {
        steering_.pulse_until = 0;
        steering_.pulse_rest = frame.decision_time + PULSE_REST;
    }
    std::optional<int> steer = frame.direction;
    // The rest applies even if the fish has moved far away in the meantime.
    if (frame.decision_time < steering_.pulse_rest) {
        // Half the bar's width is the limit: with a bar 40 wide, an error of 19 is tapped and one
        // of 20 is held without a break.
        steer.reset();
    } else if (steer && std::abs(frame.error) < 0.5 * frame.bar->stats.width) {
        // Over the bar already: short taps, so the bar does not overshoot the fish.
        if (steering_.pulse_until == 0) steering_.pulse_until = frame.decision_time + PULSE_ON;
    } else {
        steering_.pulse_until = 0;
    }
    // At a checkpoint the bar is left alone until Space has been decided; once the latch is
    // closed, steering resumes even while the checkpoint still shows.
    if (checkpoint_brake(frame.bar, frame.fish, frame.checkpoint) && !checkpoint_.latched) steer.reset();
    direction(frame.choices.preview_only ? std::nullopt : steer);
    // The settle time runs from the last key-up, so there is none while a direction key is down.
    if (steering_.held)
        checkpoint_.settle.reset();
    else
        checkpoint_.settle = steering_.released_since;
}

FishingRun::RoundEnd FishingRun::lost_path(Frame& frame) {
    checkpoint_.settle.reset();
    steering_.pulse_until = 0;
    steering_.pulse_rest = 0;
    // Lifted before anything else is decided, so no direction is held while the bar or the fish is
    // out of sight.
    direction(std::nullopt);
    timed_.space.release();
    if (minigame_.round_seen && frame.choices.protect_quota) {
        // Keeps the time of the first doubtful round; only a round with both bar and fish, or a
        // new start, clears it.
        if (!minigame_.uncertain_since) minigame_.uncertain_since = frame.now;
        if (frame.now - *minigame_.uncertain_since >= detection_timeout(frame.bar, frame.fish, frame.checkpoint)) {
            stop_with(QUOTA_STOP_TEXT);
            return RoundEnd::QuotaStop;
        }
    }
    if (!frame.bar && !frame.fish && !frame.checkpoint) return nothing_shown(frame);
    // A single visible part restarts the waits for Auto E and re-acquisition, but does not clear
    // the count of E presses.
    minigame_.missing_since.reset();
    if (frame.checkpoint && frame.bar && !frame.fish) frame.action = HIDDEN_FISH_TEXT;
    return RoundEnd::Normal;
}

// Nothing of the minigame shows: the wide re-acquisition after a while, and Auto E to open a
// round, up to its limit.
FishingRun::RoundEnd FishingRun::nothing_shown(Frame& frame) {
    const FishingChoices& c = frame.choices;
    if (!minigame_.missing_since) minigame_.missing_since = frame.now;
    const double missing = frame.now - *minigame_.missing_since;
    // Once a strip has been found, this does not search again until a stop clears it. With nothing
    // shown from 100 s on, the first try comes at about 104 s and, if it fails, the next at about
    // 110 s.
    if (!frame.blank && c.lock_roi && !geometry_.reacquired && frame.now >= geometry_.next_reacquire &&
        missing >= RECOVERY_AFTER) {
        geometry_.next_reacquire = frame.now + RECOVERY_EVERY;
        attempt_recovery();
    }
    if (frame.blank || !c.auto_start || c.preview_only) return RoundEnd::Normal;
    const int limit = c.protect_quota ? 1 : 3;
    if (missing >= AUTO_E_WAIT && frame.now - minigame_.last_e >= AUTO_E_EVERY) {
        // Checked only when another press is due, so the last E gets its full three seconds to
        // open a round. With a limit of 3, presses at about 1, 4 and 7 s are followed by the stop
        // at about 10 s.
        if (minigame_.e_presses >= limit) {
            stop_with(auto_e_limit_text(limit));
            return RoundEnd::AutoELimit;
        }
        timed_.e.press(SCAN_E, E_HOLD);
        minigame_.last_e = host_.clock.monotonic();
        ++minigame_.e_presses;
    }
    frame.action = minigame_.e_presses > 0 ? auto_e_sent_text(minigame_.e_presses, limit) : AUTO_E_WAITING_TEXT;
    return RoundEnd::Normal;
}

void FishingRun::checkpoint_decision(Frame& frame) {
    if (!frame.checkpoint) {
        // Forgotten here so that the next checkpoint logs its first reason even if it equals the
        // last one.
        checkpoint_.logged_reason.reset();
        checkpoint_.settle.reset();
        // Several clear rounds are needed so that one missed reading of the same checkpoint does
        // not lead to a second Space.
        if (++checkpoint_.clear_frames >= CHECKPOINT_CLEAR_FRAMES) checkpoint_.latched = false;
        return;
    }
    checkpoint_.clear_frames = 0;
    const bool settled = checkpoint_ready(frame.valid, frame.safe, checkpoint_.settle, frame.capture_start, steering_.held);
    const bool preview = frame.choices.preview_only;
    if (settled && !checkpoint_.latched) {
        if (!preview) timed_.space.press(SCAN_SPACE, SPACE_HOLD);
        // Closed in preview as well, so each checkpoint is decided once there too, just without
        // the key.
        checkpoint_.latched = true;
    } else if (!checkpoint_.latched) {
        frame.action += WAIT_SPACE_TEXT;
    }
    const std::string reason = checkpoint_reason(checkpoint_.latched, frame.valid, frame.safe);
    // One line for each change of reason; the same checkpoint seen round after round would
    // otherwise fill the log.
    if (reason != checkpoint_.logged_reason) {
        checkpoint_.logged_reason = reason;
        checkpoint_log(data_dir_)
            .write(checkpoint_record(host_.clock.wall(), reason, preview, frame.error,
                                     frame.decision_time - frame.capture_start, tracker_.velocity));
    }
}

// With consent, the grab and its record go to the recorder, which keeps a copy of its own;
// its failure never ends the round.
void FishingRun::frame_report(const Frame& frame) {
    if (!host_.recorder || !host_.recorder->enabled()) return;
    FrameFacts facts;
    try {
        if (frame.prompt_info) {
            const key_prompts::Diagnostic& d = *frame.prompt_info;
            facts.prompt_info =
                core::Json{{"candidate_count", d.candidate_count},
                           {"best_score", d.best_score},
                           {"margin", d.margin},
                           {"best_label", d.best_label ? core::Json(*d.best_label) : core::Json(nullptr)}};
        }
        facts.label = frame.prompt;
        facts.latched = prompt_latch_.sent;
        facts.preview = frame.choices.preview_only;
        facts.input_reason = input_reason(facts.preview, frame.pending.has_value(), frame.prompt.has_value());
        facts.rail = frame.rail;
        facts.checkpoint = frame.checkpoint;
        facts.mode = frame.choices.mode;
        facts.character = frame.choices.character;
        const int band = PROMPT_BANDS * frame.area.height;
        facts.capture_left = frame.area.left;
        // The grab starts above the strip: with a strip at top 300 and 40 high under a band of
        // 120, it starts at 180 and is 160 high.
        facts.capture_top = frame.area.top - band;
        facts.capture_width = frame.area.width;
        facts.capture_height = frame.area.height + band;
        if (const auto& client = geometry_.client) {
            facts.game_client = std::pair{client->client_width, client->client_height};
            facts.dpi_scale = client->scale;
        }
        facts.dpi_aware = host_.dpi_ok;
        facts.screen_size = host_.screen_size;
        // 96 DPI is the 100 % scale, used when the window reports none.
        if (game_) facts.dpi = host_.user.window_dpi(*game_).value_or(96);
        facts.capture_seconds = frame.decision_time - frame.capture_start;
        host_.recorder->observe(frame.capture, frame_meta(facts));
    } catch (const std::exception& e) {
        report(REPORT_FAILED_PREFIX + std::string(e.what()));
    }
}

void FishingRun::draw_preview(const Frame& frame) {
    // The time is tested first, so the view is asked only when a picture is due. preview_at_ moves
    // only when one is drawn, so a preview opened later gets its picture without an extra wait.
    if (!(frame.now - preview_at_ > PREVIEW_EVERY) || !view_.preview_shown()) return;
    view_.show_preview(preview_picture(frame.im, frame.bar, frame.fish));
    preview_at_ = frame.now;
}

void FishingRun::attempt_recovery() {
    core::Json record = {{"time", host_.clock.wall()}};
    // The search needs a measured client area; without one it ends with no record written.
    if (!geometry_.client) return;
    const platform::Rect w = geometry_.client->window_abs;
    try {
        const cv::Mat picture = host_.user.grab({w.left, w.top, w.left + w.width, w.top + w.height});
        record["window_wh"] = {w.width, w.height};
        const Reacquired found = reacquire(picture);
        if (!found.bar) {
            record["found_bar_xywh"] = nullptr;
        } else {
            const Box& b = *found.bar;
            const platform::Rect abs = strip_in(w, found.strip);
            // Kept relative to the client area, so follow_game_window places it on the screen anew
            // in the next round, even after the window has moved.
            geometry_.reacquired = *found.strip;
            record["found_bar_xywh"] = {b.x, b.y, b.width, b.height};
            record["new_roi"] = {abs.left, abs.top, abs.width, abs.height};
        }
    } catch (const std::exception& e) {
        // The error goes into the record and not up to tick(), so a failed search does not end the
        // run and can be tried again later.
        record["error"] = e.what();
    }
    recovery_log(data_dir_).write(record);
}

}  // namespace fishing
