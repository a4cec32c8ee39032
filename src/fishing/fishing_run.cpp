#include "fishing/fishing_run.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/attempts.h"
#include "core/files.h"
#include "core/json_text.h"
#include "diagnostics/recorder.h"
#include "fishing/capture_area.h"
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
constexpr int CHECKPOINT_CLEAR_FRAMES = 5;
constexpr double AUTO_E_WAIT = 1.0;
constexpr double AUTO_E_EVERY = 3.0;
constexpr double RECOVERY_AFTER = 4.0;
constexpr double RECOVERY_EVERY = 6.0;
constexpr int F9 = 120;
constexpr int F10 = 121;

std::optional<int> scan_of(const std::string& label) {
    for (const auto& s : key_prompts::SCANS)
        if (s.label == label) return s.scan;
    return std::nullopt;
}

// The re-acquired strip is kept relative to the client origin, so it moves with the window.
platform::Rect placed(const platform::Rect& relative, int origin_x, int origin_y) {
    return {origin_x + relative.left, origin_y + relative.top, relative.width, relative.height};
}

}  // namespace

// What one round saw and decided.
struct FishingRun::Frame {
    FishingChoices choices;
    double now = 0;
    double capture_start = 0;
    double decision_time = 0;
    platform::Rect area{};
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
    : host_(std::move(host)), view_(view), data_dir_(std::move(data_dir)), recorder_(host_.recorder) {
    f_.roi = area;
    f_.released_since = host_.clock.monotonic();
    tick_timer_ = host_.root.interp().after(30, [this] { tick(); });
}

FishingRun::~FishingRun() = default;

// --- the face ---

void FishingRun::tick() {
    if (closed_) return;
    int delay = 30;
    try {
        switch (run_round()) {
            case RoundEnd::QuotaStop: delay = 10; break;
            case RoundEnd::AutoELimit: delay = 20; break;
            case RoundEnd::Normal: delay = busy() ? 10 : 30; break;
        }
    } catch (...) {
        std::string message = "unknown error";
        try {
            throw;
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
        }
        f_.running = false;
        f_.start_at = 0;
        try {
            release_all();
        } catch (...) {
            // The keys still held are tried again by the next stop or timed release.
        }
        put_status(ERROR_PREFIX + message);
        // A stale handle would make the next start measure a window that may be gone.
        f_.game.reset();
        if (recorder_) recorder_->end_round();
        delay = busy() ? 10 : 30;
    }
    tick_timer_ = host_.root.interp().after(delay, [this] { tick(); });
}

void FishingRun::start() {
    // While the update window is open a start changes nothing, not even the status line.
    if (host_.updating()) return;
    if (active()) {
        stop();
        return;
    }
    if (host_.skill_blocks_fishing()) {
        put_status(SKILL_BLOCKS_TEXT);
        return;
    }
    if (host_.food_blocks_fishing()) {
        put_status(FOOD_BLOCKS_TEXT);
        return;
    }
    try {
        const platform::Rect area = bounds();
        // A key that will not go up keeps the run from starting; the stop says why.
        if (!stop_with(STOPPED_TEXT)) return;
        f_.missing_since.reset();
        f_.last_e = 0;
        f_.start_attempts = 0;
        f_.round_seen = false;
        f_.uncertain_since.reset();
        const FishingChoices c = view_.choices();
        const core::Json config = {{"roi", {area.left, area.top, area.width, area.height}}, {"mode", c.mode}};
        core::write_file_atomic(data_dir_ / "config.json", core::dump(config));
        FrameReader::prepare();
        f_.start_at = host_.clock.monotonic() + COUNTDOWN_SECONDS;
        put_status(std::string(c.preview_only ? PREVIEW_TEXT : PLAY_TEXT) + COUNTDOWN_SUFFIX);
    } catch (const std::exception& e) {
        put_status(e.what());
    }
}

void FishingRun::stop() { stop_with(STOPPED_TEXT); }

bool FishingRun::stop_with(const std::string& text) {
    prompt_latch_ = key_prompts::PromptLatch();
    f_.running = false;
    f_.start_at = 0;
    f_.game.reset();
    tracker_.reset();
    f_.recovered_roi.reset();
    f_.next_recovery_attempt = 0;
    f_.check_settle.reset();
    f_.pulse_until = 0;
    f_.pulse_rest = 0;
    bool released = true;
    try {
        release_all();
    } catch (...) {
        // The keys still held go up at the next stop or timed release.
        released = false;
        put_status(ERROR_PREFIX + core::message_of(std::current_exception()));
    }
    if (released) put_status(text);
    if (recorder_) recorder_->end_round();
    return released;
}

void FishingRun::release_all() {
    // Every key-up is tried even after a refusal, so one stuck key never keeps the others
    // down; a field is cleared only once its key-up went out, and the first error is raised.
    std::exception_ptr first;
    auto attempt = [&](auto&& up) {
        try {
            up();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    };
    attempt([&] {
        if (!f_.prompt_held) return;
        key(*f_.prompt_held, false);
        f_.prompt_held.reset();
        f_.prompt_until = 0;
    });
    attempt([&] { direction(std::nullopt); });
    attempt([&] {
        if (f_.space_until == 0) return;
        key(SCAN_SPACE, false);
        f_.space_until = 0;
    });
    attempt([&] {
        if (f_.e_until == 0) return;
        key(SCAN_E, false);
        f_.e_until = 0;
    });
    if (first) std::rethrow_exception(first);
}

void FishingRun::close() {
    closed_ = true;
    tick_timer_.cancel();
    stop();
}

feature::FeatureState FishingRun::state() const {
    feature::FeatureState s;
    s.target = f_.game;
    s.start_at = f_.start_at;
    s.running = f_.running;
    s.preview = view_.choices().preview_only;
    s.status = f_.status;
    return s;
}

// --- areas ---

platform::Rect FishingRun::rail(const platform::Rect& client) const {
    if (f_.recovered_roi) return placed(*f_.recovered_roi, client.left, client.top);
    if (view_.choices().lock_roi) return standard_strip(client);
    return f_.roi;
}

platform::Rect FishingRun::grabbed(const platform::Rect& client) const {
    const platform::Box box = grab_box(rail(client));
    return {box.x0, box.y0, box.width(), box.height()};
}

platform::Rect FishingRun::bounds() {
    if (view_.choices().lock_roi && f_.game && *f_.game != platform::NO_WINDOW) {
        platform::Platform& os = host_.user;
        const auto reported = os.client_rect(*f_.game);
        std::optional<int> dpi;
        if (!host_.dpi_ok && reported) dpi = os.window_dpi(*f_.game);
        const ClientMeasure m = measure_client(reported, host_.dpi_ok, dpi);
        f_.dpi_scale = m.scale;
        f_.last_client_rect = std::pair{m.client_width, m.client_height};
        f_.window_abs = m.window_abs;
        const platform::Rect strip = f_.recovered_roi ? placed(*f_.recovered_roi, m.window_abs.left, m.window_abs.top)
                                                      : standard_strip(m.window_abs);
        // Only when it moved: showing it lays out and redraws the entries, 100 times a second
        // while fishing.
        if (strip != f_.roi) {
            f_.roi = strip;
            view_.show_area(strip);
        }
    }
    return checked_area(f_.roi);
}

void FishingRun::set_area(const platform::Rect& area) {
    f_.roi = area;
    view_.show_area(area);
}

// --- queries and status ---

bool FishingRun::busy() const {
    return f_.running || f_.start_at != 0 || f_.space_until != 0 || f_.e_until != 0 || f_.pulse_until != 0 ||
           f_.held || f_.prompt_held;
}

void FishingRun::say(const std::string& text) { put_status(text); }

// A status written directly: show_status must not take its own last text as still shown.
void FishingRun::put_status(const std::string& text) {
    f_.status = text;
    f_.shown_status.clear();
    view_.show_status(text);
}

void FishingRun::show_status(const std::string& text) {
    const double now = host_.clock.monotonic();
    if (text == f_.shown_status || now - f_.shown_at < STATUS_EVERY) return;
    f_.shown_status = text;
    f_.shown_at = now;
    f_.status = text;
    view_.show_status(text);
}

void FishingRun::report(const std::string& text) { view_.show_report(text); }

// --- game input ---

void FishingRun::key(int scan, bool down) {
    const bool accepted = host_.user.send_key(scan, down);
    // The recorder learns of refused events too.
    if (recorder_) recorder_->key(scan, down, accepted);
    if (!accepted) throw feature::InputRefused(KEY_REFUSED);
    input_log(data_dir_).write(key_record(host_.clock.wall(), scan, down));
}

void FishingRun::direction(std::optional<int> value) {
    if (value == f_.held) return;
    if (f_.held) {
        key(*f_.held, false);
        f_.held.reset();
        f_.released_since = host_.clock.monotonic();
    }
    if (value) {
        key(*value, true);
        f_.held = value;
    }
}

// --- one round ---

FishingRun::RoundEnd FishingRun::run_round() {
    Frame f;
    f.now = host_.clock.monotonic();
    f.choices = view_.choices();

    // The picture reports: a collected report leaves once due, and the recorder's texts show.
    if (recorder_) {
        recorder_->flush();
        while (auto text = recorder_->messages().try_take()) report(*text);
    }

    poll_hotkeys(f);
    if (f_.start_at != 0 && f.now >= f_.start_at) end_countdown(in_front(f));
    release_due(f.now);

    if (!f_.running) return RoundEnd::Normal;
    if (!f_.game || in_front(f) != *f_.game) {
        stop();
        return RoundEnd::Normal;
    }

    read_frame(f);
    press_prompt(f);

    f.decision_time = host_.clock.monotonic();
    const double age = f.decision_time - f.capture_start;
    const SteeringResult steering =
        tracker_.update(f.bar, f.fish, f.capture_start, age, f.choices.mode, f.area.width);
    f.direction = age > STALE_DECISION ? std::nullopt : steering.direction;
    f.safe = steering.safe;
    f.error = steering.error;

    f.valid = f.bar && f.fish;
    f.action = missing_text(f.blank, !f.bar, !f.fish);
    if (f.valid) {
        found_path(f);
    } else if (const RoundEnd end = lost_path(f); end != RoundEnd::Normal) {
        return end;
    }
    checkpoint_decision(f);

    frame_report(f);
    show_status(status_line(f.choices.preview_only, f.action, f.checkpoint, f.prompt, f_.recovered_roi.has_value()));
    draw_preview(f);
    return RoundEnd::Normal;
}

// The round's hotkeys from one look at the keyboard: F10 asks for a picture report, F9 starts
// or stops (Ctrl+F9 is Auto Skill's).
void FishingRun::poll_hotkeys(Frame& f) {
    using platform::VirtualKey;
    const std::vector<bool> down =
        host_.user.keys_down({VirtualKey::F10, VirtualKey::F9, VirtualKey::LeftCtrl, VirtualKey::RightCtrl});

    const bool manual = down[0];
    if (manual && !f_.keys[F10] && f_.running && f_.game && in_front(f) == *f_.game) {
        if (recorder_ && recorder_->enabled())
            recorder_->trigger("manual");
        else
            report(F10_NO_CONSENT_TEXT);
    }
    f_.keys[F10] = manual;

    const bool pressed = down[1];
    // With F9 up the answer is none whatever Ctrl does.
    const auto meaning = pressed ? skill_core::classify_f9(true, down[2], down[3], host_.skill_holds_ctrl()) : std::nullopt;
    if (pressed && !meaning) {
        // Left Ctrl is our own tap: decide once it is up.
    } else if (meaning == skill_core::F9Meaning::Skill) {
        f_.keys[F9] = true;
    } else {
        if (pressed && !f_.keys[F9]) {
            if (active())
                stop();
            else
                start();
        }
        f_.keys[F9] = pressed;
    }
}

// The window in front, asked at most once a round, by the first step that needs it.
platform::WindowId FishingRun::in_front(Frame& f) {
    if (!f.front) f.front = host_.user.foreground_window();
    return *f.front;
}

// The window in front when the countdown ends is the game, unless it is one of ours.
void FishingRun::end_countdown(platform::WindowId front) {
    f_.start_at = 0;
    if (front == platform::NO_WINDOW || host_.user.window_pid(front) == host_.user.own_pid()) {
        put_status(OWN_WINDOW_TEXT);
        f_.game.reset();
        return;
    }
    f_.game = front;
    f_.running = true;
    f_.check_latched = false;
    f_.clear_frames = 0;
}

// Keys whose hold time has ended go up.
void FishingRun::release_due(double now) {
    if (f_.space_until != 0 && now >= f_.space_until) {
        key(SCAN_SPACE, false);
        f_.space_until = 0;
    }
    if (f_.e_until != 0 && now >= f_.e_until) {
        key(SCAN_E, false);
        f_.e_until = 0;
    }
    if (f_.prompt_held && now >= f_.prompt_until) {
        key(*f_.prompt_held, false);
        f_.prompt_held.reset();
        f_.prompt_until = 0;
    }
}

// One grab of the strip and the band above it, and what the vision reads in them.
void FishingRun::read_frame(Frame& f) {
    f.area = bounds();
    f.capture_start = host_.clock.monotonic();
    const int band = PROMPT_BANDS * f.area.height;
    // A grab still shared (a problem report may keep the picture) is left to its holder.
    if (grab_buffer_.u && grab_buffer_.u->refcount > 1) grab_buffer_.release();
    host_.user.grab_to(grab_box(f.area), grab_buffer_);
    f.capture = grab_buffer_;
    f.im = f.capture.rowRange(band, band + f.area.height);
    f.blank = blank_capture(f.im);

    f.rail = vision_.read_strip(f.im);
    if (!f.rail) return;
    const Detection& d = vision_.detection();
    f.bar = d.bar;
    f.fish = d.target;
    f.checkpoint = d.checkpoint;
    f.prompt_info.emplace();
    const cv::Mat above = f.capture.rowRange(0, band);
    if (vision_.read_band(above))
        f.prompt = key_prompts::detect_prompt_in(above, vision_.gold(), f.area.width, &*f.prompt_info);
}

// A prompt seen for the first time: its key for 60 ms, after the one still held and E.
void FishingRun::press_prompt(Frame& f) {
    f.pending = prompt_latch_.update(f.prompt, host_.clock.monotonic());
    if (!f.pending || f.choices.preview_only) return;
    if (f_.prompt_held) {
        key(*f_.prompt_held, false);
        f_.prompt_held.reset();
        f_.prompt_until = 0;
    }
    if (f_.e_until != 0) {
        key(SCAN_E, false);
        f_.e_until = 0;
    }
    if (const auto scan = scan_of(*f.pending)) {
        key(*scan, true);
        f_.prompt_held = scan;
        f_.prompt_until = host_.clock.monotonic() + PROMPT_HOLD;
    }
}

void FishingRun::found_path(Frame& f) {
    f_.round_seen = true;
    f_.uncertain_since.reset();
    f_.missing_since.reset();
    f_.start_attempts = 0;

    f.action = steering_text(f.choices.mode, f.bar->stats.width, f.area.width, f.direction, f.error);

    if (f_.pulse_until != 0 && f.decision_time >= f_.pulse_until) {
        f_.pulse_until = 0;
        f_.pulse_rest = f.decision_time + PULSE_REST;
    }
    std::optional<int> steer = f.direction;
    if (f.decision_time < f_.pulse_rest) {
        steer.reset();
    } else if (steer && std::abs(f.error) < 0.5 * f.bar->stats.width) {
        // Over the bar already: short taps, so the bar does not overshoot the fish.
        if (f_.pulse_until == 0) f_.pulse_until = f.decision_time + PULSE_ON;
    } else {
        f_.pulse_until = 0;
    }
    if (checkpoint_brake(f.bar, f.fish, f.checkpoint) && !f_.check_latched) steer.reset();
    direction(f.choices.preview_only ? std::nullopt : steer);
    if (f_.held)
        f_.check_settle.reset();
    else
        f_.check_settle = f_.released_since;
}

FishingRun::RoundEnd FishingRun::lost_path(Frame& f) {
    f_.check_settle.reset();
    f_.pulse_until = 0;
    f_.pulse_rest = 0;
    direction(std::nullopt);
    if (f_.space_until != 0) {
        key(SCAN_SPACE, false);
        f_.space_until = 0;
    }
    const FishingChoices& c = f.choices;
    if (f_.round_seen && c.protect_quota) {
        if (!f_.uncertain_since) f_.uncertain_since = f.now;
        if (f.now - *f_.uncertain_since >= detection_timeout(f.bar, f.fish, f.checkpoint)) {
            stop_with(QUOTA_STOP_TEXT);
            return RoundEnd::QuotaStop;
        }
    }
    if (f.bar || f.fish || f.checkpoint) {
        f_.missing_since.reset();
    } else {
        if (!f_.missing_since) f_.missing_since = f.now;
        const double missing = f.now - *f_.missing_since;
        if (!f.blank && c.lock_roi && !f_.recovered_roi && f.now >= f_.next_recovery_attempt &&
            missing >= RECOVERY_AFTER) {
            f_.next_recovery_attempt = f.now + RECOVERY_EVERY;
            attempt_recovery();
        }
        if (!f.blank && c.auto_start && !c.preview_only) {
            const int limit = c.protect_quota ? 1 : 3;
            if (missing >= AUTO_E_WAIT && f.now - f_.last_e >= AUTO_E_EVERY) {
                if (f_.start_attempts >= limit) {
                    stop_with(auto_e_limit_text(limit));
                    return RoundEnd::AutoELimit;
                }
                key(SCAN_E, true);
                f_.e_until = host_.clock.monotonic() + E_HOLD;
                f_.last_e = host_.clock.monotonic();
                ++f_.start_attempts;
            }
            f.action = f_.start_attempts > 0 ? auto_e_sent_text(f_.start_attempts, limit) : AUTO_E_WAITING_TEXT;
        }
    }
    if (f.checkpoint && f.bar && !f.fish) f.action = HIDDEN_FISH_TEXT;
    return RoundEnd::Normal;
}

void FishingRun::checkpoint_decision(Frame& f) {
    if (!f.checkpoint) {
        f_.check_diagnostic.reset();
        f_.check_settle.reset();
        if (++f_.clear_frames >= CHECKPOINT_CLEAR_FRAMES) f_.check_latched = false;
        return;
    }
    f_.clear_frames = 0;
    const bool settled = checkpoint_ready(f.valid, f.safe, f_.check_settle, f.capture_start, f_.held);
    const bool preview = f.choices.preview_only;
    if (settled && !f_.check_latched) {
        if (!preview) {
            key(SCAN_SPACE, true);
            f_.space_until = host_.clock.monotonic() + SPACE_HOLD;
        }
        f_.check_latched = true;
    } else if (!f_.check_latched) {
        f.action += WAIT_SPACE_TEXT;
    }
    const std::string reason = checkpoint_reason(f_.check_latched, f.valid, f.safe);
    if (reason != f_.check_diagnostic) {
        f_.check_diagnostic = reason;
        checkpoint_log(data_dir_)
            .write(checkpoint_record(host_.clock.wall(), reason, preview, f.error, f.decision_time - f.capture_start,
                                     tracker_.velocity));
    }
}

// With consent, the grab and its record go to the recorder; its failure never ends the round.
void FishingRun::frame_report(const Frame& f) {
    if (!recorder_ || !recorder_->enabled()) return;
    FrameFacts facts;
    try {
        if (f.prompt_info) {
            const key_prompts::Diagnostic& d = *f.prompt_info;
            facts.prompt_info =
                core::Json{{"candidate_count", d.candidate_count},
                           {"best_score", d.best_score},
                           {"margin", d.margin},
                           {"best_label", d.best_label ? core::Json(*d.best_label) : core::Json(nullptr)}};
        }
        facts.label = f.prompt;
        facts.latched = prompt_latch_.sent;
        facts.preview = f.choices.preview_only;
        facts.input_reason = input_reason(facts.preview, f.pending.has_value(), f.prompt.has_value());
        facts.rail = f.rail;
        facts.checkpoint = f.checkpoint;
        facts.mode = f.choices.mode;
        facts.character = f.choices.character;
        const int band = PROMPT_BANDS * f.area.height;
        facts.capture_left = f.area.left;
        facts.capture_top = f.area.top - band;
        facts.capture_width = f.area.width;
        facts.capture_height = f.area.height + band;
        facts.game_client = f_.last_client_rect;
        facts.dpi_scale = f_.dpi_scale;
        facts.dpi_aware = host_.dpi_ok;
        facts.screen_size = host_.screen_size;
        if (f_.game) facts.dpi = host_.user.window_dpi(*f_.game).value_or(96);
        facts.capture_seconds = f.decision_time - f.capture_start;
        recorder_->observe(f.capture, frame_meta(facts));
    } catch (const std::exception& e) {
        report(REPORT_FAILED_PREFIX + std::string(e.what()));
    }
}

void FishingRun::draw_preview(const Frame& f) {
    if (!(f.now - f_.last_preview > PREVIEW_EVERY) || !view_.preview_shown()) return;
    view_.show_preview(preview_picture(f.im, f.bar, f.fish));
    f_.last_preview = f.now;
}

void FishingRun::attempt_recovery() {
    core::Json record = {{"time", host_.clock.wall()}};
    if (!f_.window_abs) return;
    const platform::Rect w = *f_.window_abs;
    try {
        const cv::Mat picture = host_.user.grab({w.left, w.top, w.left + w.width, w.top + w.height});
        record["window_wh"] = {w.width, w.height};
        const Reacquired found = reacquire(picture);
        if (!found.bar) {
            record["found_bar_xywh"] = nullptr;
        } else {
            const Box& b = *found.bar;
            const platform::Rect abs = placed(*found.strip, w.left, w.top);
            f_.recovered_roi = *found.strip;
            record["found_bar_xywh"] = {b.x, b.y, b.width, b.height};
            record["new_roi"] = {abs.left, abs.top, abs.width, abs.height};
        }
    } catch (const std::exception& e) {
        record["error"] = e.what();
    }
    recovery_log(data_dir_).write(record);
}

}  // namespace fishing
