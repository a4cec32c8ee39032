#pragma once
// What an F9 key-down means. F9 alone toggles fishing, Ctrl+F9 toggles Auto Skill; both the
// fishing run and the Auto Skill hotkey poll ask here so they never disagree. Pure.
#include <optional>

namespace skill_core {

enum class F9Meaning { Skill, Fish };

// None when F9 is up, or when Left Ctrl is down only because this program holds it (its own
// Left Ctrl taps): then the press cannot be told apart yet, so ask again at the next poll.
std::optional<F9Meaning> classify_f9(bool f9_down, bool lctrl_down, bool rctrl_down,
                                     bool bot_lctrl_down);

}  // namespace skill_core
