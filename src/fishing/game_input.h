#pragma once
// The game keys the fishing run sends, their names in the key log, and the text of a refused
// game key. Every synthetic event of the program leaves through the platform layer's send_key /
// send_left_button; the callers (the fishing run's key(), the main window's item_key and
// mouse_left) turn a refusal into feature::InputRefused.
#include <optional>
#include <string_view>

namespace fishing {

// Set-1 scan codes of the game keys.
inline constexpr int SCAN_A = 30;
inline constexpr int SCAN_D = 32;
inline constexpr int SCAN_SPACE = 57;
inline constexpr int SCAN_W = 17;
inline constexpr int SCAN_E = 18;
inline constexpr int SCAN_R = 19;

inline constexpr const char* KEY_REFUSED = "Windows rejected input. Check game/app privilege levels.";

struct KeyName {
    int scan;
    std::string_view name;
};
inline constexpr KeyName KEY_NAMES[] = {
    {SCAN_A, "A"}, {SCAN_D, "D"}, {SCAN_SPACE, "Space"}, {SCAN_W, "W"}, {SCAN_E, "E"}, {SCAN_R, "R"},
};

// The key's name in the key log, or none for a code without one.
std::optional<std::string_view> key_name(int scan);

}  // namespace fishing
