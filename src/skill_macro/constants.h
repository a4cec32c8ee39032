#pragma once
// Auto Skill tab (Ctrl+F9). Separate from fishing and food/water: own config file,
// own capture areas, and every input is released the moment the game is not in front.
//
// The tables and fixed values that the tab's parts share, and the error that says the game
// left the front while the tab read the screen.
#include <array>
#include <exception>
#include <string_view>

#include "skill_core/vocabulary.h"

namespace skill_macro {

using skill_core::TileState;

// Outline and label colour of a tile in the preview picture, by tile state.
std::string_view state_color(TileState state);
// The label written on a tile in the preview picture.
std::string_view state_short(TileState state);

struct StateLook {
    TileState state;
    std::string_view color;
    std::string_view short_text;
};
inline constexpr std::array<StateLook, 4> STATE_LOOK = {{
    {TileState::Ready, "#2ecc71", "OK"},
    {TileState::Cooldown, "#f39c12", "CD"},
    {TileState::Empty, "#777777", "--"},
    {TileState::Unknown, "#e74c3c", "??"},
}};

// Seconds between the starts of two skill-bar readings of a run.
inline constexpr double SAMPLE_EVERY = 0.1;
// Preset places, and the longest preset name in characters.
inline constexpr int PRESET_COUNT = 4;
inline constexpr int PRESET_NAME_MAX = 24;

// The form's default texts (the readers turn them into numbers).
struct Defaults {
    std::string_view fb = "0";        // a slot's fallback seconds; 0 = off
    std::string_view every = "";      // a slot's repeat seconds; empty = off
    std::string_view hold = "0.1";    // seconds a slot's key stays down
    std::string_view wait = "2.0";    // seconds a press has to show on the bar
    std::string_view gap = "0.3";     // seconds between two skill keys
    std::string_view round_pause = "1.0";  // seconds before a new round
};
inline constexpr Defaults DEFAULTS{};

// The follow-up choice that means none.
inline constexpr std::string_view FOLLOW_NONE = "ไม่กด";
// Seconds a follow-up of a summon slot waits for the panel before it is dropped.
inline constexpr double FOLLOW_WAIT_SUMMON = 10.0;
// A summon slot's confirmation wait is at least its hold time plus this.
inline constexpr double SUMMON_SETTLE = 3.0;

// The game lost focus while reading the skill bar. Raised without a message; a run pauses
// on it, the tests of the bar and of a counter report it.
class Away : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};

}  // namespace skill_macro
