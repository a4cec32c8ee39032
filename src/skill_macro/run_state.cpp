// Stopping a run and the inputs the tab owns: the held skill key (key_down), the left button
// (the attack driver) and Left Ctrl (the planner). Every release is tried even after a refusal,
// and a release the drivers already count as done but the system refused is kept owed until
// it goes through.
#include <exception>

#include "core/attempts.h"
#include "skill_macro/run_text.h"
#include "skill_macro/skill_panel.h"

namespace skill_macro {

using skill_core::KeyDevice;

namespace {

constexpr std::size_t owed_index(KeyDevice d) { return d == KeyDevice::Lmb ? 0 : 1; }
constexpr KeyDevice OWED_ORDER[] = {KeyDevice::Lmb, KeyDevice::Ctrl};

const char* device_text(KeyDevice d) { return d == KeyDevice::Lmb ? "คลิกซ้าย" : "Left Ctrl"; }

}  // namespace

void SkillPanel::stop() { stop(std::nullopt); }

void SkillPanel::stop(const std::optional<std::string>& message) {
    const bool said = message && !message->empty();
    if (running || start_at != 0 || said) log("stop: " + (said ? *message : std::string(USER_STOP)));
    running = false;
    start_at = 0;
    paused_at.reset();
    std::optional<std::string> text = message;
    try {
        release_all();
    } catch (...) {
        text = RELEASE_FAILED + core::message_of(std::current_exception());
    }
    set_status(text ? *text : STOPPED_STATUS);
}

feature::FeatureState SkillPanel::state() const {
    return {target, start_at, running, paused_at, preview.get(), status.get()};
}

void SkillPanel::release_all() {
    core::Attempts releases;
    if (key_down) {
        releases.attempt([&] {
            log("ปล่อยสกิล " + key_name(*key_down));
            send_key(*key_down, false);
            key_down.reset();
        });
    }
    std::array<bool, 2> tried{};
    auto send_all = [&](const std::vector<skill_core::KeyEvent>& events) {
        for (const auto& ev : events) {
            if (!ev.down) tried[owed_index(ev.device)] = true;
            releases.attempt([&] { run_event(ev.device, ev.down); });
        }
    };
    if (attack) send_all(attack->release());
    if (planner) send_all(planner->release());
    for (KeyDevice d : OWED_ORDER)
        if (release_owed[owed_index(d)] && !tried[owed_index(d)]) send_all({{d, false}});
    releases.rethrow_first();
}

void SkillPanel::run_event(KeyDevice device, bool down) {
    log(std::string(device_text(device)) + " " + (down ? "กด" : "ปล่อย"));
    bool& owed = release_owed[owed_index(device)];
    try {
        if (device == KeyDevice::Lmb)
            send_mouse(down);
        else
            send_key(skill_core::LCTRL_SCAN, down);
    } catch (...) {
        // The driver already counts this button as up: remember to let go of it again.
        if (!down) owed = true;
        throw;
    }
    if (!down) owed = false;
}

bool SkillPanel::holds_ctrl() const { return planner && planner->ctrl_down(); }

bool SkillPanel::blocks_fishing() const { return running || start_at != 0; }

bool SkillPanel::food_holds_key() const { return host.food_holds_key(); }

void SkillPanel::set_status(const std::string& text) {
    std::string owed;
    for (KeyDevice d : OWED_ORDER)
        if (release_owed[owed_index(d)]) owed += (owed.empty() ? "" : ", ") + std::string(device_text(d));
    status.set(owed.empty() ? text : text + RELEASE_OWED + owed + RELEASE_OWED_END);
}

}  // namespace skill_macro
