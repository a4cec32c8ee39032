// The fishing loop's methods of App: first bodies that keep the window working; the loop
// proper (capture, vision, steering, Auto E, recovery) fills them in.
#include <array>
#include <string>

#include "bot/app.h"
#include "bot/capture_area.h"
#include "bot/fishing_text.h"
#include "bot/game_input.h"
#include "core/files.h"
#include "core/json_text.h"

namespace bot {

void App::tick() {
    tick_timer = in.after(busy() ? 10 : 30, [this] { tick(); });
}

void App::start() {
    if (updating) return;
    const platform::Rect area = bounds();
    core::Json config = {{"roi", {area.left, area.top, area.width, area.height}}, {"mode", mode.get()}};
    core::write_file_atomic(data_dir / "config.json", core::dump(config));
    start_at = clock.monotonic() + 3.0;
    status.set(std::string(preview_only.get() ? PREVIEW_TEXT : PLAY_TEXT) + COUNTDOWN_SUFFIX);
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
    release();
    status.set(STOPPED_TEXT);
}

void App::play() {
    stop();
    preview_only.set(false);
    start();
}

void App::preview() {
    stop();
    preview_only.set(true);
    start();
}

void App::key(int scan, bool down) {
    if (!user.send_key(scan, down)) throw InputRefused(KEY_REFUSED);
}

void App::item_key(int scan, bool down) {
    if (!user.send_key(scan, down)) throw InputRefused(ITEM_KEY_REFUSED);
}

void App::mouse_left(bool down) {
    if (!user.send_left_button(down)) throw InputRefused(MOUSE_REFUSED);
}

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
    if (prompt_held) {
        const int scan = *prompt_held;
        prompt_held.reset();
        prompt_until = 0;
        key(scan, false);
    }
    direction(std::nullopt);
    if (space_until != 0) {
        space_until = 0;
        key(SCAN_SPACE, false);
    }
    if (e_until != 0) {
        e_until = 0;
        key(SCAN_E, false);
    }
}

platform::Rect App::bounds() {
    std::array<std::string, 4> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = roi[i].get();
    return read_area(texts);
}

void App::attempt_recovery() {}

platform::Rect App::debug_rail(const platform::Rect& client) const {
    if (recovered_roi) return *recovered_roi;
    if (lock_roi.get()) return standard_strip(client);
    std::array<std::string, 4> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = roi[i].get();
    return read_area(texts);
}

bool App::busy() const {
    return running || start_at != 0 || space_until != 0 || e_until != 0 || pulse_until != 0 || held ||
           prompt_held;
}

void App::show_status(const std::string& text) {
    const double now = clock.monotonic();
    if (text == shown_status || now - shown_at < 0.1) return;
    status.set(text);
    shown_status = text;
    shown_at = now;
}

bool App::preview_visible() const {
    if (root.interp().call({"wm", "state", root.path()}).str() == "iconic") return false;
    return notebook.call({"select"}).str() == fish_page.path();
}

bool food_rail_probe(platform::Platform& os, const platform::Rect& client) {
    const Box r = default_roi(client.left, client.top, client.width, client.height);
    return track_visible(os.grab({r.x, r.y, r.x + r.width, r.y + r.height}));
}

}  // namespace bot
