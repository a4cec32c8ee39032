#pragma once
// The counter and summon-panel area picker of the Left Ctrl dialog: a borderless, topmost
// window laid exactly over the game's client area, showing a still picture of it, on which the
// user drags one box around a skill's on-screen counter (or the turret/totem panel's mode box).
// The box is checked live and on release; a release on one that passes hands the area, in
// fractions of the client area, to the tab and closes the window. Escape or a close request
// closes it, storing nothing. GUI thread.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/platform.h"
#include "skill_core/vocabulary.h"
#include "skill_macro/area_checks.h"
#include "tk/interp.h"
#include "tk/photo.h"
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
    std::vector<skill_core::Roi> rows;
    std::vector<skill_core::Roi> others;
};

// Why a width x height box (client pixels) at `roi` cannot be the area, or none: size, then
// the largest size (larger for a summon panel), then the food/water areas, the rows and the
// other slots' areas, in this order.
std::optional<std::string> counter_problem(int width, int height, const skill_core::Roi& roi, bool summon,
                                           const CounterNeighbours& around);

// The instruction line drawn at the top of the picker.
std::string counter_instructions(skill_core::Slot slot, bool summon);

class CounterPicker {
public:
    struct Hooks {
        // Why the box cannot be taken, or none; asked on every motion and release.
        std::function<std::optional<std::string>(const skill_core::Roi&, int width, int height)> problem;
        // A passing box was released: store it. The window closes right after.
        std::function<void(const skill_core::Roi&)> store;
    };

    // Opens the window over `client` (screen pixels) showing `screenshot` (CV_8UC3 RGB of
    // exactly the client's size), with the valid `food_areas` outlined red and `rows` lime.
    // A failure once the window exists destroys it before the error goes on.
    CounterPicker(tk::Widget parent, platform::Platform& os, const platform::Rect& client, const cv::Mat& screenshot,
                  const std::string& instructions, std::span<const skill_core::Roi> food_areas,
                  std::span<const skill_core::Roi> rows, Hooks hooks);
    ~CounterPicker();
    CounterPicker(const CounterPicker&) = delete;
    CounterPicker& operator=(const CounterPicker&) = delete;

    bool open() const;
    void close();

    tk::Widget window() const { return top_; }
    tk::Widget canvas() const { return canvas_; }
    std::string hint() const;
    std::string hint_fill() const;

private:
    void build(const cv::Mat& screenshot, const std::string& instructions, std::span<const skill_core::Roi> food_areas,
               std::span<const skill_core::Roi> rows);
    void begin(const tk::Event& e);
    void drag(const tk::Event& e);
    void finish(const tk::Event& e);
    void set_hint(const std::string& fill, const std::string& text);
    skill_core::Roi fractions(int left, int top, int right, int bottom) const;

    tk::Interp& in_;
    platform::Platform& os_;
    tk::Widget parent_;
    int x_, y_, w_, h_;
    Hooks hooks_;
    tk::Widget top_;
    tk::Widget canvas_;
    std::optional<tk::Photo> photo_;
    std::optional<platform::Point> anchor_;
    std::optional<std::string> box_;
    std::string hint_item_;
    std::vector<tk::Command> handlers_;
};

// The countdown's end: the window in front as the game (foreground_target's errors pass
// through), one grab of its client area taken before any window of ours exists, then the
// picker over it.
std::unique_ptr<CounterPicker> open_counter_picker(tk::Widget parent, platform::Platform& os, bool dpi_aware,
                                                   skill_core::Slot slot, bool summon,
                                                   std::span<const skill_core::Roi> food_areas,
                                                   std::span<const skill_core::Roi> rows,
                                                   CounterPicker::Hooks hooks);

}  // namespace skill_macro
