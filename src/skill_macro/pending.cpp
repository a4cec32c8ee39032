// Commands of the tab whose real versions belong to the tab's other parts. Each group goes
// when its part lands; until then the tab is built, shows its form and holds nothing.
#include "skill_macro/skill_panel.h"

namespace skill_macro {

// --- run loop ---

void SkillPanel::toggle() {
    if (running || start_at != 0)
        stop();
    else
        start();
}

void SkillPanel::start() {
    if (running || start_at != 0) stop();
}

void SkillPanel::stop(const std::optional<std::string>& message) {
    running = false;
    start_at = 0;
    paused_at.reset();
    release_all();
    status.set(message ? *message : STOPPED_STATUS);
}

void SkillPanel::tick() {
    if (closed) return;
    tick_timer = in.after(30, [this] { tick(); });
}

void SkillPanel::close() {
    closed = true;
    stop();
}

void SkillPanel::release_all() {}

bool SkillPanel::blocks_fishing() const { return running || start_at != 0; }

bool SkillPanel::ctrl_busy() const { return false; }

}  // namespace skill_macro
