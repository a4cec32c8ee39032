#pragma once
// The skill-bar area picker: the shared area picker window (game_window/area_picker.h), on
// which the user drags a rectangle around one row of tiles, checked against the row rules
// (height, shape, no contact with a food/water area). GUI thread.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <opencv2/core.hpp>

#include "core/area.h"
#include "game_window/area_picker.h"
#include "platform/platform.h"
#include "skill_core/vocabulary.h"
#include "tk/widget.h"

namespace skill_macro {

inline constexpr const char* FISHING_BUSY_PICK = "เลือกพื้นที่ได้เมื่อหยุดโหมดตกปลาก่อนเท่านั้น";
inline constexpr const char* FOOD_TOUCH =
    "กรอบทับกับพื้นที่อาหาร/น้ำ (กรอบแดง) · ลากใหม่ให้ไม่ทับ";
// Milliseconds between the button and the picker's window: time to switch to the game.
inline constexpr int PICK_DELAY_MS = 3000;

// The status line during the countdown before a row's picker opens.
std::string pick_countdown_text(skill_core::Group group);

// Why a width x height rectangle cannot be the row `group`, or none when it can: the height
// rule, then the shape rule, then `touches_food(roi)`, in this order.
std::optional<std::string> bar_problem(int width, int height, const core::Area& roi, skill_core::Group group,
                                       const std::function<bool(const core::Area&)>& touches_food);

class BarPicker : public game_window::AreaPicker {
public:
    struct Hooks {
        // Whether an area touches a food/water area (checked on every motion and release).
        std::function<bool(const core::Area&)> touches_food;
        // A passing rectangle was released: store it. The window closes right after.
        std::function<void(const core::Area&)> store;
        // A failing rectangle was released: the text for the tab's status line.
        std::function<void(const std::string&)> refused;
    };

    // The picker for row `group` over `client`, with the well-formed `food_areas` outlined red
    // and `other_row` lime.
    BarPicker(tk::Widget parent, platform::Platform& os, const platform::Rect& client, const cv::Mat& screenshot,
              skill_core::Group group, std::span<const core::Area> food_areas,
              std::optional<core::Area> other_row, Hooks hooks);
};

// What the picker's countdown ends in: the window in front as the game (foreground_target's
// errors pass through), one grab of its client area taken before any window of ours exists,
// then the picker over it. `food_areas` are the food/water areas as stored; the invalid ones
// are not drawn.
std::unique_ptr<BarPicker> open_bar_picker(tk::Widget parent, platform::Platform& os, bool dpi_aware,
                                           skill_core::Group group, std::span<const core::Area> food_areas,
                                           std::optional<core::Area> other_row, BarPicker::Hooks hooks);

}  // namespace skill_macro
