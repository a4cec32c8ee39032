#pragma once
// One button change the Auto Skill tab sends: the left mouse button or Left Ctrl, down or up.
// Produced by the attack driver and the Left Ctrl planner, in the order they must be sent.
#include <string_view>

namespace skill_core {

enum class KeyDevice { Lmb, Ctrl };

struct KeyEvent {
    KeyDevice device;
    bool down;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// "lmb" or "ctrl", the device's name in logs and summaries.
constexpr std::string_view device_name(KeyDevice d) { return d == KeyDevice::Lmb ? "lmb" : "ctrl"; }

}  // namespace skill_core
