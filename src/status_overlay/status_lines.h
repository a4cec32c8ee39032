#pragma once
// What the status overlay shows, worked out from the features' states: the rows, their texts
// and colours, where the window goes, and the stored choice of lines. Pure; any thread.
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "status_overlay/feature_state.h"

namespace status_overlay {

inline constexpr const char* SETTINGS_FILE = "overlay-settings.json";
inline constexpr const char* RUNNING_COLOR = "#8bffac";
inline constexpr const char* IDLE_COLOR = "#eeeeee";
// Characters (code points) of a tab's status line that a row shows.
inline constexpr std::size_t DETAIL_CHARS = 110;

// Which lines the user wants shown.
struct LineChoice {
    bool fishing = true;
    bool food = true;
    bool skill = true;
    bool operator==(const LineChoice&) const = default;
};

// The choice stored in the settings file's text. A member that is missing or not true/false
// counts as true; no text, text that is not JSON, or JSON that is not an object gives all true.
LineChoice read_choice(const std::optional<std::string>& text);
// {"fishing": true, "food": false, "skill": true}, no line break.
std::string choice_text(const LineChoice& choice);

struct Row {
    bool enabled = false;
    std::string title;   // "ตกปลา: ทำงาน"
    std::string detail;  // the tab's status line, whole
    bool running = false;
    bool operator==(const Row&) const = default;
};

// The state words: "กำลังเริ่ม" during the countdown, then stopped, paused, preview, running.
std::string fishing_word(const FeatureState& s);
std::string food_word(const FeatureState& s);
std::string skill_word(const FeatureState& s);

// One row per feature the program has, in the order fishing, food/water, Auto Skill.
std::vector<Row> status_rows(const LineChoice& on, const FeatureState& fishing,
                             const std::optional<FeatureState>& food,
                             const std::optional<FeatureState>& skill);

// The title, a line break and the first DETAIL_CHARS characters of the detail.
std::string row_text(const Row& row);
const char* row_color(const Row& row);

// The window's place for a client rectangle and a window `height` pixels tall: 400 wide, its
// right edge 14 pixels inside the client's, its bottom 190 above the client's bottom, never
// left of or above the client's corner.
platform::Rect window_place(const platform::Rect& client, int height);

// The window's place kept off the screen areas the features read, since their grabs see the
// window too; `read` lists them by weight, fishing's grab first, and empty ones count for
// nothing. The place itself when it overlaps none of them; else the first place just below or
// just above one of them (those it overlaps first, then the others, each in their order) that
// lies inside the client's height and overlaps none; where no such place exists, the first
// area alone is kept clear of in the same way, else the place is left as it is.
platform::Rect clear_of(const platform::Rect& place, const platform::Rect& client,
                        const std::vector<platform::Rect>& read);

}  // namespace status_overlay
