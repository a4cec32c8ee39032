// "skill-events.log": one stamped line per run event, beside the settings file, emptied once
// it has grown past 1,000,000 bytes. The problem report's log summary reads it back.
#include "core/logs.h"
#include "skill_macro/skill_panel.h"

namespace skill_macro {

namespace {
constexpr std::uintmax_t LOG_CAP = 1000000;
}

std::filesystem::path SkillPanel::log_path() const { return config_path.parent_path() / "skill-events.log"; }

void SkillPanel::log(const std::string& text) const {
    try {
        core::append_stamped(log_path(), text, host.clock.wall(), LOG_CAP);
    } catch (...) {
        // A lost line must never stop a run.
    }
}

}  // namespace skill_macro
