/*
 * Turns the row rules into hooks for the shared area picker and opens that window on a still of
 * the game. open_bar_picker finds the window in front, measures and grabs its client area, then
 * builds a BarPicker, whose constructor adapts the tab's hooks through area_hooks. From then on
 * the picker asks bar_problem about the dragged box, and a release ends in the tab's store or,
 * with the row's title put before the reason, in its refused.
 */
#include "skill_macro/bar_picker.h"

#include "core/rounding.h"
#include "game_window/game_window.h"
#include "skill_macro/area_checks.h"
#include "skill_macro/capture.h"

namespace skill_macro {

using skill_core::Group;

namespace {

std::string title_of(Group g) { return std::string(skill_core::group_title(g)); }
int count_of(Group g) { return static_cast<int>(skill_core::group_slots(g).size()); }

}  // namespace

std::string pick_countdown_text(Group group) {
    return "สลับกลับเกมภายใน 3 วินาที แล้วลากครอบแถวสกิล " + title_of(group) + " ให้พอดีขอบช่อง";
}

std::optional<std::string> bar_problem(int width, int height, const core::Area& roi, Group group,
                                       const std::function<bool(const core::Area&)>& touches_food) {
    if (height < BAR_MIN_HEIGHT || height > BAR_MAX_HEIGHT)
        return "สูง " + std::to_string(height) + " px ไม่เหมาะ (ควรประมาณ 30–120 px ตามขนาดช่องสกิล)";
    const int count = count_of(group);
    if (!skill_core::group_ratio_ok(width, height, count)) {
        // The width is only a hint for the message; group_ratio_ok alone decides. A row of 5 tiles
        // dragged 60 px high would suggest 5 * 1.1 * 60 = 330 px.
        const double expected = (count * 1.1) * height;
        return "กรอบ " + std::to_string(width) + "×" + std::to_string(height) + " px ไม่ตรงรูปแถว " +
               title_of(group) + " · ให้ครอบทุกช่องในแถวพอดี (กว้าง ≈ " +
               std::to_string(core::round_int(expected)) + " px ถ้าสูงเท่านี้)";
    }
    // An empty touches_food skips the contact rule; calling it unchecked would throw
    // std::bad_function_call.
    if (touches_food && touches_food(roi)) return std::string(FOOD_TOUCH);
    return std::nullopt;
}

namespace {

std::string bar_instructions(Group group) {
    return "ลากครอบแถวสกิล " + title_of(group) + " ให้พอดีขอบช่อง · Esc ยกเลิก\n"
           "กรอบแดง = พื้นที่อาหาร/น้ำ (ห้ามทับ)";
}

game_window::AreaPicker::Hooks area_hooks(Group group, BarPicker::Hooks hooks) {
    game_window::AreaPicker::Hooks out;
    // Captures by value and by move, since the hook is called long after this function's
    // parameters are gone.
    out.problem = [group, touches_food = std::move(hooks.touches_food)](const core::Area& roi, int width, int height) {
        return bar_problem(width, height, roi, group, touches_food);
    };
    out.store = std::move(hooks.store);
    // Without a refused hook the picker's own stays empty too, rather than a wrapper around an
    // empty function.
    if (hooks.refused)
        out.refused = [group, refused = std::move(hooks.refused)](const std::string& issue) {
            refused("เลือกแถบ " + title_of(group) + " ไม่ผ่าน: " + issue);
        };
    return out;
}

}  // namespace

// Both area lists reach the base as spans, one into the temporary from valid_rois and one into the
// parameter other_row. Neither outlives construction, so the base must not keep the spans.
BarPicker::BarPicker(tk::Widget parent, platform::Platform& os, const platform::Rect& client,
                     const cv::Mat& screenshot, Group group, std::span<const core::Area> food_areas,
                     std::optional<core::Area> other_row, Hooks hooks)
    : AreaPicker(parent, os, client, screenshot, bar_instructions(group), valid_rois(food_areas),
                 other_row ? std::span<const core::Area>(&*other_row, 1) : std::span<const core::Area>(),
                 area_hooks(group, std::move(hooks))) {}

std::unique_ptr<BarPicker> open_bar_picker(tk::Widget parent, platform::Platform& os, bool dpi_aware,
                                           Group group, std::span<const core::Area> food_areas,
                                           std::optional<core::Area> other_row, BarPicker::Hooks hooks) {
    const platform::WindowId game = game_window::foreground_target(os, dpi_aware);
    const platform::Rect c = game_window::client_rect(os, game, dpi_aware);
    // The box wants exclusive right and bottom edges: a 1280x720 client area at 100,50 is grabbed
    // as 100,50 to 1380,770.
    const cv::Mat shot = os.grab({c.left, c.top, c.left + c.width, c.top + c.height});
    return std::make_unique<BarPicker>(parent, os, c, shot, group, food_areas, other_row, std::move(hooks));
}

}  // namespace skill_macro
