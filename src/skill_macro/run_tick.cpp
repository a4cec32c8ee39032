// The tab's 30 ms heartbeat: the Ctrl+F9 hotkey, keys whose time is up, the end of the start
// countdown, the game checks, pause while the game is not in front and resume when it is,
// then one step. Any failure stops the run with every input let go; the timer goes on.
#include <exception>

#include "core/attempts.h"
#include "skill_core/f9.h"
#include "skill_macro/run_text.h"
#include "skill_macro/skill_panel.h"

namespace skill_macro {

namespace {

constexpr int F9 = static_cast<int>(platform::VirtualKey::F9);

}  // namespace

void SkillPanel::tick() {
    // Returning before the timer is set again is what ends the heartbeat once the panel is closed.
    if (closed) return;
    std::optional<std::string> failed;
    try {
        const double now = host.clock.monotonic();
        poll_hotkey();

        // The key is forgotten only after send_key() returns. If sending throws, key_down still
        // names the key when the handler below calls stop().
        if (key_down && now >= key_until) {
            log("ปล่อยสกิล " + key_name(*key_down));
            send_key(*key_down, false);
            key_down.reset();
        }
        // Due releases are sent before the window checks, so they go out even in a tick that ends
        // in a pause or a stop.
        if (running && planner)
            for (const auto& ev : planner->release_due(now)) run_event(ev.device, ev.down);

        if (start_at != 0 && now >= start_at) {
            // Cleared before the window lookup: if that throws, the countdown does not fire again
            // on the next tick.
            start_at = 0;
            target = foreground_target();
            running = true;
            paused_at.reset();
            next_sample = 0;
            // Drops what an earlier run read. Measured from NO_SAMPLE, a reading's age is far
            // beyond READING_FRESH.
            sample_time = NO_SAMPLE;
            set_status(std::string(RUNNING_TEXT) + (preview.get() ? RUNNING_READ_ONLY : ""));
        }

        if (running) {
            std::vector<Slot> slots;
            if (cfg) {
                for (const auto& [slot, entry] : cfg->plan) slots.push_back(slot);
                for (const auto& [slot, every] : cfg->timed) slots.push_back(slot);
                slots.insert(slots.end(), cfg->watch.begin(), cfg->watch.end());
            }
            const platform::WindowId game = target.value_or(platform::NO_WINDOW);
            // The order matters. A closed window is not in front either, so testing for that first
            // would leave the run paused instead of stopped.
            if (!host.user.window_exists(game)) {
                stop(GAME_CLOSED);
            } else if (host.fishing_active()) {
                stop(FISHING_STARTED);
            } else if (!food_conflict(slots).empty()) {
                stop(FOOD_KEY_CLASH);
            } else if (host.user.window_minimised(game) || host.user.foreground_window() != game) {
                pause(now);
            } else {
                resume(now);
                try {
                    step(now);
                } catch (const Away&) {
                    pause(now);
                }
            }
        }
    } catch (...) {
        failed = core::message_of(std::current_exception());
    }
    if (failed) {
        try {
            stop(STOP_PREFIX + *failed);
        } catch (...) {
            // The timer must go on, so the hotkey keeps working.
        }
    }
    // Each tick arms the next one, after a failure too.
    tick_timer = host.root.interp().after(TICK_MS, [this] { tick(); });
}

// Starts once per F9 press. hotkeys[F9] stays true while the key is held, so later ticks do not
// call start() again, and letting F9 go clears it. A press first taken as Fish sets it too, so
// adding Ctrl during that same press does not start a run.
void SkillPanel::poll_hotkey() {
    using platform::VirtualKey;
    const std::vector<bool> down = host.user.keys_down({VirtualKey::F9, VirtualKey::LeftCtrl, VirtualKey::RightCtrl});
    const bool f9 = down[0], lctrl = down[1], rctrl = down[2];
    const auto action = skill_core::classify_f9(f9, lctrl, rctrl, holds_ctrl());
    if (!f9) {
        hotkeys[F9] = false;
    } else if (action == skill_core::F9Meaning::Skill) {
        const bool seen = hotkeys[F9];
        hotkeys[F9] = true;
        if (!seen) start();
    } else if (action == skill_core::F9Meaning::Fish) {
        hotkeys[F9] = true;
    }
}

void SkillPanel::pause(double now) {
    // tick() calls this on each tick spent away from the game. The log line and the interrupts
    // belong to the first call only, while release_all() is repeated every time.
    if (!paused_at) {
        paused_at = now;
        log(PAUSE_LINE);
        if (sched) sched->interrupt();
        if (planner) planner->interrupt();
    }
    release_all();
    set_status(PAUSED_TEXT);
}

void SkillPanel::resume(double now) {
    (void)now;
    // Called on every tick with the game in front, so it does nothing unless a pause is on record.
    if (!paused_at) return;
    paused_at.reset();
    log(RESUME_LINE);
    // Readings from before the pause no longer count, as at the start of a run.
    next_sample = 0;
    sample_time = NO_SAMPLE;
    set_status(RESUMED_TEXT);
}

void SkillPanel::close() {
    if (closed) return;
    // Set before stop(), so even if stop() throws, the next tick ends the timer chain and a
    // waiting picker or test returns at once.
    closed = true;
    stop();
}

}  // namespace skill_macro
