/*
 * Reads an F9 press in fixed order: Right Ctrl settles it as Skill even while the program itself
 * holds Left Ctrl.
 */
#include "skill_core/f9.h"

namespace skill_core {

std::optional<F9Meaning> classify_f9(bool f9_down, bool lctrl_down, bool rctrl_down,
                                     bool bot_lctrl_down) {
    if (!f9_down) return std::nullopt;
    if (rctrl_down) return F9Meaning::Skill;
    if (lctrl_down) {
        if (bot_lctrl_down) return std::nullopt;
        return F9Meaning::Skill;
    }
    return F9Meaning::Fish;
}

}  // namespace skill_core
