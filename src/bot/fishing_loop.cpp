// The fishing loop of App: hotkeys, the start countdown, one grab of the rail strip and the
// band above it per round, vision, steering with A/D, Space at checkpoints, the W/E/R prompt
// keys, Auto E, the quota stop, the wide re-acquisition, the status line and the preview.
// Every game key goes through App::key, so every event is checked and logged.
#include <array>
#include <cmath>
#include <exception>
#include <string>

#include "bot/app.h"
#include "bot/capture_area.h"
#include "bot/checkpoint.h"
#include "bot/fishing_logs.h"
#include "bot/fishing_text.h"
#include "bot/frame.h"
#include "bot/game_input.h"
#include "bot/reacquire.h"
#include "core/files.h"
#include "core/json_text.h"
#include "core/number_text.h"
#include "core/rounding.h"
#include "core/user_error.h"
#include "diagnostics/recorder.h"
#include "food_water/food_panel.h"
#include "key_prompts/badges.h"
#include "key_prompts/glyphs.h"
#include "skill_core/f9.h"
#include "skill_macro/skill_panel.h"

namespace bot {

namespace {

// Times are in seconds on the app's monotonic clock.
constexpr double COUNTDOWN_SECONDS = 3.0;
constexpr double PROMPT_HOLD = 0.06;
constexpr double SPACE_HOLD = 0.04;
constexpr double E_HOLD = 0.15;
// A decision from an older grab does not steer: A and D are let go for that round.
constexpr double STALE_DECISION = 0.08;
// A tap is held for 20 ms and followed by 25 ms of rest. Both are tested once a round, so the real
// times run on to the next decision.
constexpr double PULSE_ON = 0.02;
constexpr double PULSE_REST = 0.025;
constexpr double PREVIEW_EVERY = 0.12;
constexpr double STATUS_EVERY = 0.1;
// Rounds in a row without a checkpoint before Space may be sent again, so one missed reading does
// not make the same checkpoint count twice.
constexpr int CHECKPOINT_CLEAR_FRAMES = 5;
constexpr double AUTO_E_WAIT = 1.0;
constexpr double AUTO_E_EVERY = 3.0;
constexpr double RECOVERY_AFTER = 4.0;
constexpr double RECOVERY_EVERY = 6.0;

// How a round ended: normally (re-armed by busy()), or by one of the two early stops, which
// arm their own delay.
enum class RoundEnd { Normal, QuotaStop, AutoELimit };

// A status written directly: show_status must not take its own last text as still shown.
void put_status(App& app, const std::string& text) {
    app.status.set(text);
    app.shown_status.clear();
}

// Empty for a label not in SCANS; run_round then presses nothing for it.
std::optional<int> scan_of(const std::string& label) {
    for (const auto& s : key_prompts::SCANS)
        if (s.label == label) return s.scan;
    return std::nullopt;
}

std::array<std::string, 4> area_texts(const App& app) {
    std::array<std::string, 4> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = app.roi[i].get();
    return texts;
}

// The re-acquired strip is kept relative to the client origin, so it moves with the window.
platform::Rect placed(const platform::Rect& relative, int origin_x, int origin_y) {
    return {origin_x + relative.left, origin_y + relative.top, relative.width, relative.height};
}

// Carries one round's readings from step to step. It is made anew for each round, so whatever must
// last longer is kept in App.
struct Frame {
    double now = 0;
    // Taken just before the grab. The age of a decision counts from here, while now is the start
    // of the round.
    double capture_start = 0;
    double decision_time = 0;
    platform::Rect area{};
    cv::Mat capture;
    // Rows of capture that share its pixels, not a copy; the rows above them are the prompt band.
    cv::Mat im;
    bool blank = false;
    bool rail = false;
    std::optional<Component> bar;
    std::optional<Component> fish;
    bool checkpoint = false;
    std::optional<std::string> prompt;
    std::optional<key_prompts::Diagnostic> prompt_info;  // when the prompt reader ran
    // The prompt the latch hands over for a key press this round; prompt is the bare reading.
    std::optional<std::string> pending;
    std::optional<int> direction;
    bool safe = false;
    double error = 0.0;
    bool valid = false;
    std::string action;
};

// Needs both bar and fish, since it reads f.bar without a test. Clears the waits and the E count
// that lost_path keeps, then steers.
void found_path(App& app, Frame& f) {
    app.round_seen = true;
    app.uncertain_since.reset();
    app.missing_since.reset();
    app.start_attempts = 0;

    f.action = steering_text(app.mode.get(), f.bar->stats.width, f.area.width, f.direction, f.error);

    // The tap is over, so a rest begins and the next test empties steer. A tap begun at 10.000
    // ends at the first decision from 10.020 on; if that comes at 10.024, the next tap can begin
    // from 10.049.
    if (app.pulse_until != 0 && f.decision_time >= app.pulse_until) {
        app.pulse_until = 0;
        app.pulse_rest = f.decision_time + PULSE_REST;
    }
    std::optional<int> steer = f.direction;
    if (f.decision_time < app.pulse_rest) {
        // With a bar 40 pixels wide, errors below 20 are steered by taps. From 20 up the key is
        // held down and a tap already begun is forgotten.
        steer.reset();
    } else if (steer && std::abs(f.error) < 0.5 * f.bar->stats.width) {
        // Over the bar already: short taps, so the bar does not overshoot the fish.
        if (app.pulse_until == 0) app.pulse_until = f.decision_time + PULSE_ON;
    } else {
        app.pulse_until = 0;
    }
    // A and D are let go ahead of Space, because checkpoint_ready is asked about the time since
    // their release. Once the checkpoint is latched, steering goes on.
    if (checkpoint_brake(f.bar, f.fish, f.checkpoint) && !app.check_latched) steer.reset();
    // In preview the choice is still worked out, but no steering key goes down.
    app.direction(app.preview_only.get() ? std::nullopt : steer);
    // check_settle is the time of the last steering key-up, and empty while a key is down.
    if (app.held)
        app.check_settle.reset();
    else
        app.check_settle = app.released_since;
}

// Runs when the bar or the fish is missing. Steering and Space are let go first; then come the
// quota stop, the wide search for the strip and Auto E. An early stop is returned so that the
// caller skips the rest of the round, which could write another status over the reason.
RoundEnd lost_path(App& app, Frame& f) {
    app.check_settle.reset();
    app.pulse_until = 0;
    app.pulse_rest = 0;
    app.direction(std::nullopt);
    if (app.space_until != 0) {
        app.key(SCAN_SPACE, false);
        app.space_until = 0;
    }
    const bool quota = app.protect_quota.get();
    // Counts only once bar and fish have been seen together since the start, so waiting for the
    // first round does not trip the quota stop.
    if (app.round_seen && quota) {
        if (!app.uncertain_since) app.uncertain_since = f.now;
        if (f.now - *app.uncertain_since >= detection_timeout(f.bar, f.fish, f.checkpoint)) {
            app.stop();
            // Put after stop(), which writes a status of its own.
            put_status(app, QUOTA_STOP_TEXT);
            return RoundEnd::QuotaStop;
        }
    }
    if (!f.bar && !f.fish && !f.checkpoint) {
        if (!app.missing_since) app.missing_since = f.now;
        const double missing = f.now - *app.missing_since;
        // Tried only for a strip locked to the window and not yet recovered. With everything gone
        // from second 100, the tries come at about 104 and 110; the next time is set before the
        // attempt, so a failed one waits as well.
        if (!f.blank && app.lock_roi.get() && !app.recovered_roi && f.now >= app.next_recovery_attempt &&
            missing >= RECOVERY_AFTER) {
            app.next_recovery_attempt = f.now + RECOVERY_EVERY;
            app.attempt_recovery();
        }
        if (!f.blank && app.auto_start.get() && !app.preview_only.get()) {
            // Without quota protection E goes out about 1, 4 and 7 seconds into the gap, and the
            // loop stops at about 10. With it, one E goes out and the stop comes at about 4.
            // found_path sets the count back to 0.
            if (missing >= AUTO_E_WAIT && f.now - app.last_e >= AUTO_E_EVERY) {
                const int limit = quota ? 1 : 3;
                if (app.start_attempts >= limit) {
                    app.stop();
                    put_status(app, auto_e_limit_text(limit));
                    return RoundEnd::AutoELimit;
                }
                // The press comes first: if it is refused, key throws and neither a deadline nor
                // an attempt is noted. The key-up is left to a later round, so the loop does not
                // sleep.
                app.key(SCAN_E, true);
                app.e_until = app.clock.monotonic() + E_HOLD;
                app.last_e = app.clock.monotonic();
                ++app.start_attempts;
            }
            const int limit = app.protect_quota.get() ? 1 : 3;
            f.action = app.start_attempts > 0 ? auto_e_sent_text(app.start_attempts, limit) : AUTO_E_WAITING_TEXT;
        }
    } else {
        // Any one of the three in sight starts the wait for recovery and Auto E from the
        // beginning.
        app.missing_since.reset();
    }
    if (f.checkpoint && f.bar && !f.fish) f.action = HIDDEN_FISH_TEXT;
    return RoundEnd::Normal;
}

// Answers a checkpoint with one Space. check_latched marks it as answered, and holds until
// CHECKPOINT_CLEAR_FRAMES rounds in a row show no checkpoint or a new run begins.
void checkpoint_decision(App& app, Frame& f) {
    if (!f.checkpoint) {
        app.check_diagnostic.reset();
        app.check_settle.reset();
        if (++app.clear_frames >= CHECKPOINT_CLEAR_FRAMES) app.check_latched = false;
        return;
    }
    app.clear_frames = 0;
    const bool settled = checkpoint_ready(f.valid, f.safe, app.check_settle, f.capture_start, app.held);
    const bool preview = app.preview_only.get();
    if (settled && !app.check_latched) {
        if (!preview) {
            app.key(SCAN_SPACE, true);
            app.space_until = app.clock.monotonic() + SPACE_HOLD;
        }
        // Set in preview too, so the texts and the log follow a real run though no key is sent.
        app.check_latched = true;
    } else if (!app.check_latched) {
        f.action += WAIT_SPACE_TEXT;
    }
    const std::string reason = checkpoint_reason(app.check_latched, f.valid, f.safe);
    // Written only when the reason changes; otherwise each round at a checkpoint would add a
    // record.
    if (reason != app.check_diagnostic) {
        app.check_diagnostic = reason;
        checkpoint_log(app.data_dir)
            .write(checkpoint_record(app.clock.wall(), reason, preview, f.error, f.decision_time - f.capture_start,
                                     app.tracker.velocity));
    }
}

void draw_preview(App& app, const Frame& f) {
    // The time is tested first, because preview_visible has to ask Tk.
    if (!(f.now - app.last_preview > PREVIEW_EVERY) || !app.preview_visible()) return;
    const cv::Mat picture = preview_picture(f.im, f.bar, f.fish);
    if (app.photo)
        app.photo->put(picture);
    else
        app.photo.emplace(app.in, picture);
    app.canvas.configure({"-image", app.photo->name()});
    app.last_preview = f.now;
}

// What this round read, for the picture recorder's record of its grab.
FrameFacts frame_facts(App& app, const Frame& f) {
    FrameFacts facts;
    if (f.prompt_info) {
        const key_prompts::Diagnostic& d = *f.prompt_info;
        facts.prompt_info = core::Json{{"candidate_count", d.candidate_count},
                                       {"best_score", d.best_score},
                                       {"margin", d.margin},
                                       {"best_label", d.best_label ? core::Json(*d.best_label) : core::Json(nullptr)}};
    }
    facts.label = f.prompt;
    facts.latched = app.prompt_latch.sent;
    facts.preview = app.preview_only.get();
    facts.input_reason = input_reason(facts.preview, f.pending.has_value(), f.prompt.has_value());
    facts.rail = f.rail;
    facts.checkpoint = f.checkpoint;
    facts.mode = app.mode.get();
    facts.character = app.character.get();
    // The grab starts one band above the strip, so its top moves up and its height grows by the
    // same amount.
    const int band = PROMPT_BANDS * f.area.height;
    facts.capture_left = f.area.left;
    facts.capture_top = f.area.top - band;
    facts.capture_width = f.area.width;
    facts.capture_height = f.area.height + band;
    facts.game_client = app.last_client_rect;
    facts.dpi_scale = app.dpi_scale;
    facts.dpi_aware = app.dpi_ok;
    facts.screen_size = {app.screen_dimensions[0], app.screen_dimensions[1]};
    // 96 is the DPI of an unscaled Windows display, used when the window gives none.
    if (app.game) facts.dpi = app.user.window_dpi(*app.game).value_or(96);
    facts.capture_seconds = f.decision_time - f.capture_start;
    return facts;
}

// With consent, the grab and its record go to the recorder; its failure never ends the round.
void frame_report(App& app, const Frame& f) {
    if (!app.recorder || !app.recorder->enabled()) return;
    try {
        app.recorder->observe(f.capture, frame_meta(frame_facts(app, f)));
    } catch (const std::exception& e) {
        app.diagnostic_status.set(std::string("เก็บภาพรายงานไม่ได้: ") + e.what());
    }
}

// One round of the loop up to its re-arming. Throws whatever a step throws.
RoundEnd run_round(App& app) {
    Frame f;
    // Used for deadlines that fall due this round. Deadlines set further down read the clock
    // again, since the grab and the vision take time.
    f.now = app.clock.monotonic();
    platform::Platform& os = app.user;

    // The picture reports: a collected report leaves once due, and the recorder's texts show.
    if (app.recorder) {
        app.recorder->flush();
        while (auto text = app.recorder->messages().try_take()) app.diagnostic_status.set(*text);
    }

    // The window in front, asked at most once a round, by the first step that needs it.
    std::optional<platform::WindowId> front;
    auto in_front = [&] {
        if (!front) front = os.foreground_window();
        return *front;
    };

    // The round's hotkeys from one look at the keyboard.
    using platform::VirtualKey;
    const std::vector<bool> down = os.keys_down({VirtualKey::F10, VirtualKey::F9, VirtualKey::LeftCtrl, VirtualKey::RightCtrl});

    // F10: a manual picture report, with the user's consent.
    const bool manual = down[0];
    // keys[121] is F10's state in the last round, as keys[120] is F9's, so a key held down acts
    // once.
    if (manual && !app.keys[121] && app.running && app.game && in_front() == *app.game) {
        if (app.recorder && app.recorder->enabled())
            app.recorder->trigger("manual");
        else
            app.diagnostic_status.set(F10_NO_CONSENT_TEXT);
    }
    app.keys[121] = manual;

    const bool pressed = down[1];
    // With F9 up the answer is none whatever Ctrl does.
    const auto meaning =
        pressed ? skill_core::classify_f9(true, down[2], down[3], app.skill && app.skill->ctrl_busy()) : std::nullopt;
    // keys[120] is left as it was, so the press still counts as new in the next round.
    if (pressed && !meaning) {
        // Left Ctrl is our own tap: decide once it is up.
    } else if (meaning == skill_core::F9Meaning::Skill) {
        // Marks F9 as down, so letting go of Ctrl before F9 does not start or stop fishing.
        app.keys[120] = true;
    } else {
        if (pressed && !app.keys[120]) {
            // During the countdown F9 calls off the start.
            if (app.running || app.start_at != 0)
                app.stop();
            else
                app.start();
        }
        app.keys[120] = pressed;
    }

    if (app.start_at != 0 && f.now >= app.start_at) {
        app.start_at = 0;
        // The window in front when the countdown ends becomes the game, so the user must have
        // switched to it by then. With no window, or one of our own, the run does not begin.
        const platform::WindowId window = in_front();
        if (window == platform::NO_WINDOW || os.window_pid(window) == os.own_pid()) {
            put_status(app, OWN_WINDOW_TEXT);
            app.game.reset();
        } else {
            app.game = window;
            app.running = true;
            // stop() leaves these two alone, so a new run clears them here.
            app.check_latched = false;
            app.clear_frames = 0;
        }
    }

    // These timed key-ups come before the test of running, so one that stop() could not send is
    // tried again here.
    if (app.space_until != 0 && f.now >= app.space_until) {
        app.key(SCAN_SPACE, false);
        app.space_until = 0;
    }
    if (app.e_until != 0 && f.now >= app.e_until) {
        app.key(SCAN_E, false);
        app.e_until = 0;
    }
    if (app.prompt_held && f.now >= app.prompt_until) {
        app.key(*app.prompt_held, false);
        app.prompt_held.reset();
        app.prompt_until = 0;
    }

    if (!app.running) return RoundEnd::Normal;
    // Once another window is in front the run ends, before steering, Space or prompt keys can be
    // pressed into it.
    if (!app.game || in_front() != *app.game) {
        app.stop();
        return RoundEnd::Normal;
    }

    f.area = app.bounds();
    f.capture_start = app.clock.monotonic();
    const int band = PROMPT_BANDS * f.area.height;
    // A grab still shared (a problem report may keep the picture) is left to its holder.
    if (app.grab_buffer.u && app.grab_buffer.u->refcount > 1) app.grab_buffer.release();
    os.grab_to(grab_box(f.area), app.grab_buffer);
    f.capture = app.grab_buffer;
    f.im = f.capture.rowRange(band, band + f.area.height);
    f.blank = blank_capture(f.im);

    f.rail = app.vision.read_strip(f.im);
    // Without a rail, bar, fish, checkpoint and prompt stay empty and the round goes through
    // lost_path.
    if (f.rail) {
        const Detection& d = app.vision.detection();
        f.bar = d.bar;
        f.fish = d.target;
        f.checkpoint = d.checkpoint;
        f.prompt_info.emplace();
        const cv::Mat above = f.capture.rowRange(0, band);
        if (app.vision.read_band(above))
            f.prompt = key_prompts::detect_prompt_in(above, app.vision.gold(), f.area.width, &*f.prompt_info);
    }

    f.pending = app.prompt_latch.update(f.prompt, app.clock.monotonic());
    if (f.pending && !app.preview_only.get()) {
        // A key still down is let up first, because the new prompt may ask for the same one, as
        // when Auto E is holding E.
        if (app.prompt_held) {
            app.key(*app.prompt_held, false);
            app.prompt_held.reset();
            app.prompt_until = 0;
        }
        if (app.e_until != 0) {
            app.key(SCAN_E, false);
            app.e_until = 0;
        }
        if (const auto scan = scan_of(*f.pending)) {
            app.key(*scan, true);
            app.prompt_held = scan;
            app.prompt_until = app.clock.monotonic() + PROMPT_HOLD;
        }
    }

    // Read after the vision, so the age covers the grab and the work on it. At 90 ms the tracker
    // is still updated, but its direction is not used.
    f.decision_time = app.clock.monotonic();
    const double age = f.decision_time - f.capture_start;
    const SteeringResult steering =
        app.tracker.update(f.bar, f.fish, f.capture_start, age, app.mode.get(), f.area.width);
    f.direction = age > STALE_DECISION ? std::nullopt : steering.direction;
    f.safe = steering.safe;
    f.error = steering.error;

    f.valid = f.bar && f.fish;
    f.action = missing_text(f.blank, !f.bar, !f.fish);
    if (f.valid) {
        found_path(app, f);
    } else if (const RoundEnd end = lost_path(app, f); end != RoundEnd::Normal) {
        return end;
    }
    // Comes after the steering step, whose check_settle it reads and whose action text it adds to.
    checkpoint_decision(app, f);

    frame_report(app, f);
    app.show_status(status_line(app.preview_only.get(), f.action, f.checkpoint, f.prompt, app.recovered_roi.has_value()));
    draw_preview(app, f);
    return RoundEnd::Normal;
}

}  // namespace

// Runs one round and books the next, after a caught error too, because the hotkeys are read in
// here.
void App::tick() {
    int delay = 30;
    try {
        switch (run_round(*this)) {
            case RoundEnd::QuotaStop: delay = 10; break;
            case RoundEnd::AutoELimit: delay = 20; break;
            // 10 ms while there are keys or a countdown to serve, 30 ms when idle.
            case RoundEnd::Normal: delay = busy() ? 10 : 30; break;
        }
    } catch (...) {
        std::string message = "unknown error";
        try {
            // Thrown again just to reach what(); anything not derived from std::exception keeps
            // the text "unknown error".
            throw;
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
        }
        // Cleared before release(), which may throw as well: fishing is over whether or not the
        // keys come up.
        running = false;
        start_at = 0;
        try {
            release();
        } catch (...) {
            // The keys still held are tried again by the next stop or timed release.
        }
        put_status(*this, ERROR_PREFIX + message);
        // A stale handle would make the next start measure a window that may be gone.
        game.reset();
        if (recorder) recorder->end_round();
        delay = busy() ? 10 : 30;
    }
    tick_timer = in.after(delay, [this] { tick(); });
}

void App::start() {
    // While the update window is open a start changes nothing, not even the status line.
    if (updating) return;
    if (skill && skill->blocks_fishing()) {
        put_status(*this, SKILL_BLOCKS_TEXT);
        return;
    }
    if (food && food->blocks_fishing()) {
        put_status(*this, FOOD_BLOCKS_TEXT);
        return;
    }
    try {
        // Comes before stop(), so if it throws, a run in progress is left as it was.
        bounds();
        stop();
        // stop() does not clear these, and without this a new run would take over the last run's E
        // count and waits.
        missing_since.reset();
        last_e = 0;
        start_attempts = 0;
        round_seen = false;
        uncertain_since.reset();
        const platform::Rect area = read_area(area_texts(*this));
        const core::Json config = {{"roi", {area.left, area.top, area.width, area.height}}, {"mode", mode.get()}};
        core::write_file_atomic(data_dir / "config.json", core::dump(config));
        const std::string text = preview_only.get() ? PREVIEW_TEXT : PLAY_TEXT;
        // Done before start_at is set, so its time is not taken from the countdown.
        FrameReader::prepare();
        start_at = clock.monotonic() + COUNTDOWN_SECONDS;
        put_status(*this, text + COUNTDOWN_SUFFIX);
    } catch (const std::exception& e) {
        put_status(*this, e.what());
    }
}

void App::stop() {
    prompt_latch = key_prompts::PromptLatch();
    running = false;
    start_at = 0;
    game.reset();
    tracker.reset();
    recovered_roi.reset();
    next_recovery_attempt = 0;
    check_settle.reset();
    pulse_until = 0;
    pulse_rest = 0;
    // Can throw on a refused key-up, so the fields that end the run are cleared before it.
    release();
    put_status(*this, STOPPED_TEXT);
    if (recorder) recorder->end_round();
}

void App::play() {
    stop();
    preview_only.set(false);
    start();
}

void App::preview() {
    // Lets go of the last run's keys before the mode changes.
    stop();
    preview_only.set(true);
    start();
}

// Throws on a refused event and logs only accepted ones. Callers change their held keys and
// deadlines after this returns, so a throw leaves those fields true to what was really sent.
void App::key(int scan, bool down) {
    const bool accepted = user.send_key(scan, down);
    // The recorder learns of refused events too.
    if (recorder) recorder->key(scan, down, accepted);
    if (!accepted) throw InputRefused(KEY_REFUSED);
    input_log(data_dir).write(key_record(clock.wall(), scan, down));
}

// Unlike key, this neither logs the event nor tells the recorder.
void App::item_key(int scan, bool down) {
    if (!user.send_key(scan, down)) throw InputRefused(ITEM_KEY_REFUSED);
}

void App::mouse_left(bool down) {
    if (!user.send_left_button(down)) throw InputRefused(MOUSE_REFUSED);
}

// held is the steering key now down. From A to D this sends A up, notes the time and then sends D
// down; an unchanged value sends nothing. held is emptied between the two, so a refused press
// leaves no key marked as down.
void App::direction(std::optional<int> value) {
    if (value == held) return;
    if (held) {
        key(*held, false);
        held.reset();
        released_since = clock.monotonic();
    }
    if (value) {
        key(*value, true);
        held = value;
    }
}

void App::release() {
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
        if (!prompt_held) return;
        key(*prompt_held, false);
        prompt_held.reset();
        prompt_until = 0;
    });
    attempt([&] { direction(std::nullopt); });
    attempt([&] {
        if (space_until == 0) return;
        key(SCAN_SPACE, false);
        space_until = 0;
    });
    attempt([&] {
        if (e_until == 0) return;
        key(SCAN_E, false);
        e_until = 0;
    });
    if (first) std::rethrow_exception(first);
}

// With lock_roi on and a game window known, the strip is worked out from the client area and
// written to the four roi texts; otherwise the texts stand as the user left them. In both cases
// the result is read back from the texts, so it passes through read_area.
platform::Rect App::bounds() {
    if (lock_roi.get() && game && *game != platform::NO_WINDOW) {
        const auto reported = user.client_rect(*game);
        std::optional<int> dpi;
        if (!dpi_ok && reported) dpi = user.window_dpi(*game);
        const ClientMeasure m = measure_client(reported, dpi_ok, dpi);
        dpi_scale = m.scale;
        last_client_rect = std::pair{m.client_width, m.client_height};
        window_abs = m.window_abs;
        // A recovered strip goes before the standard one until stop() clears it.
        const platform::Rect strip = recovered_roi ? placed(*recovered_roi, m.window_abs.left, m.window_abs.top)
                                                   : standard_strip(m.window_abs);
        const int values[] = {strip.left, strip.top, strip.width, strip.height};
        // Only what moved: every write lays out and redraws the entry showing it, 100 times a
        // second while fishing.
        for (std::size_t i = 0; i < 4; ++i) {
            const std::string text = std::to_string(values[i]);
            if (roi[i].get() != text) roi[i].set(text);
        }
    }
    return read_area(area_texts(*this));
}

// Searches the whole client area for the bar. A find is stored in recovered_roi, which bounds()
// uses from the next round on. When no bar is found or a step throws, the strip stays as it was,
// and that too is logged.
void App::attempt_recovery() {
    core::Json record = {{"time", clock.wall()}};
    // Set by bounds(); until a window has been measured there is nothing to search.
    if (!window_abs) return;
    const platform::Rect w = *window_abs;
    try {
        // grab takes left, top, right and bottom, not a size: a window at 100, 50 of 800 by 600
        // gives 100, 50, 900, 650.
        const cv::Mat picture = user.grab({w.left, w.top, w.left + w.width, w.top + w.height});
        record["window_wh"] = {w.width, w.height};
        const Reacquired found = reacquire(picture);
        if (!found.bar) {
            record["found_bar_xywh"] = nullptr;
        } else {
            const Box& b = *found.bar;
            const platform::Rect abs = placed(*found.strip, w.left, w.top);
            recovered_roi = *found.strip;
            record["found_bar_xywh"] = {b.x, b.y, b.width, b.height};
            // Logged as a place on the screen, while recovered_roi stays relative: a strip at 30
            // in a window at 100 is logged as 130.
            record["new_roi"] = {abs.left, abs.top, abs.width, abs.height};
        }
    } catch (const std::exception& e) {
        record["error"] = e.what();
    }
    recovery_log(data_dir).write(record);
}

// Chooses as bounds() does, but from the given client area, and writes no fields.
platform::Rect App::debug_rail(const platform::Rect& client) const {
    if (recovered_roi) return placed(*recovered_roi, client.left, client.top);
    if (lock_roi.get()) return standard_strip(client);
    std::array<std::string, 4> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = roi[i].get();
    // The debug frames only draw; they take the texts without the size check of a capture.
    std::array<int, 4> v{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto n = core::parse_whole_text(texts[i]);
        // The limit of a million either way keeps the cast to int in range.
        if (!n || std::abs(*n) > 1e6) throw core::UserError(AREA_NOT_NUMBERS);
        v[i] = static_cast<int>(*n);
    }
    return {v[0], v[1], v[2], v[3]};
}

// True while a run, a countdown, or a held or timed key needs the quick rounds. A key whose
// release was refused keeps its field and so keeps this true.
bool App::busy() const {
    return running || start_at != 0 || space_until != 0 || e_until != 0 || pulse_until != 0 || held ||
           prompt_held;
}

void App::show_status(const std::string& text) {
    const double now = clock.monotonic();
    // A text that comes too soon is dropped, not queued. The loop offers its text again each
    // round, so one that lasts is shown a little later.
    if (text == shown_status || now - shown_at < STATUS_EVERY) return;
    shown_status = text;
    shown_at = now;
    status.set(text);
}

// In doubt the answer is yes: with a widget missing or a failed Tk call, the preview is still
// drawn.
bool App::preview_visible() const {
    try {
        if (!root || !notebook || !fish_page) return true;
        // "iconic" is Tk's word for a minimised window.
        if (root.interp().call({"wm", "state", root.path()}).str() == "iconic") return false;
        return notebook.call({"select"}).str() == fish_page.path();
    } catch (const std::exception&) {
        return true;
    }
}

// Looks at the standard strip of the given client area and uses nothing of App, so it needs no
// fishing run.
bool food_rail_probe(platform::Platform& os, const platform::Rect& client) {
    const platform::Rect r = standard_strip(client);
    return track_visible(os.grab({r.left, r.top, r.left + r.width, r.top + r.height}));
}

}  // namespace bot
