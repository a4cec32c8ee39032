#pragma once
// The counter and summon-panel area picker of the Left Ctrl dialog: the shared area picker
// window (game_window/area_picker.h), on which the user drags one box around a skill's
// on-screen counter (or the turret/totem panel's mode box). GUI thread.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core/area.h"
#include "game_window/area_picker.h"
#include "platform/platform.h"
#include "skill_core/vocabulary.h"
#include "skill_macro/area_checks.h"
#include "tk/widget.h"

namespace skill_macro {

inline constexpr const char* COUNTER_PICK_BUSY = "เลือกพื้นที่ได้เมื่อหยุดโหมดตกปลาและสกิลก่อน";
inline constexpr const char* COUNTER_PICK_WAIT = "สลับกลับเกมภายใน 3 วินาที แล้วลากครอบเฉพาะตัวเลข (เช่น 0/6)";
inline constexpr const char* COUNTER_PICKED = "ได้กรอบแล้ว · รอให้ตัวนับในเกมถึงค่าที่ต้องการ แล้วกด \"จำภาพตอนนี้\"";
inline constexpr const char* PANEL_PICKED = "ได้กรอบแล้ว · เรียกป้อม/โทเทมให้ UI ขึ้น แล้วกด \"จำ UI ตอนนี้\"";

// Margin to the skill-bar rows and to other slots' areas (food/water areas keep
// OVERLAP_MARGIN).
inline constexpr double COUNTER_MARGIN = 0.002;

// What a counter box is checked against: the food/water side, the skill-bar rows as stored and
// the other slots' counter and summon-panel areas.
struct CounterNeighbours {
    const FoodSide* food = nullptr;
    std::vector<core::Area> rows;
    std::vector<core::Area> others;
};

// Why a width x height box (client pixels) at `roi` cannot be the area, or none: size, then
// the largest size (larger for a summon panel), then the food/water areas, the rows and the
// other slots' areas, in this order.
std::optional<std::string> counter_problem(int width, int height, const core::Area& roi, bool summon,
                                           const CounterNeighbours& around);

// The instruction line drawn at the top of the picker.
std::string counter_instructions(skill_core::Slot slot, bool summon);

class CounterPicker : public game_window::AreaPicker {
public:
    using Hooks = AreaPicker::Hooks;

    // The picker over `client` with `instructions` on top, the well-formed `food_areas`
    // outlined red and the skill-bar `rows` lime.
    CounterPicker(tk::Widget parent, platform::Platform& os, const platform::Rect& client, const cv::Mat& screenshot,
                  const std::string& instructions, std::span<const core::Area> food_areas,
                  std::span<const core::Area> rows, Hooks hooks)
        : AreaPicker(parent, os, client, screenshot, instructions, valid_rois(food_areas), rows, std::move(hooks)) {}
};

// The countdown's end: the window in front as the game (foreground_target's errors pass
// through), one grab of its client area taken before any window of ours exists, then the
// picker over it.
std::unique_ptr<CounterPicker> open_counter_picker(tk::Widget parent, platform::Platform& os, bool dpi_aware,
                                                   skill_core::Slot slot, bool summon,
                                                   std::span<const core::Area> food_areas,
                                                   std::span<const core::Area> rows,
                                                   CounterPicker::Hooks hooks);

}  // namespace skill_macro
