#pragma once
// The skill-bar area picker: a borderless, topmost window laid exactly over the game's client
// area, showing a still picture of it, on which the user drags a rectangle around one row of
// tiles. The rectangle is checked live against the row rules (height, shape, no contact with
// a food/water area); a release on one that passes hands the area, in fractions of the client
// area, to the tab and closes the window. Escape or a close request closes it, storing
// nothing. GUI thread.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/platform.h"
#include "skill_core/vocabulary.h"
#include "tk/interp.h"
#include "tk/photo.h"
#include "tk/widget.h"

namespace skill_macro {

inline constexpr const char* FISHING_BUSY_PICK = "เลือกพื้นที่ได้เมื่อหยุดโหมดตกปลาก่อนเท่านั้น";
inline constexpr const char* FOOD_TOUCH =
    "กรอบทับกับพื้นที่อาหาร/น้ำ (กรอบแดง) · ลากใหม่ให้ไม่ทับ";
// Milliseconds between the button and the picker's window: time to switch to the game.
inline constexpr int PICK_DELAY_MS = 3000;

// The status line during the countdown before a row's picker opens.
std::string pick_countdown_text(skill_core::Group group);

// A dragged rectangle in canvas pixels, right and bottom exclusive.
struct DragBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const DragBox&) const = default;
};

// The rectangle between the press point and the pointer, each clamped to 0..width or
// 0..height (the edge itself allowed) and ordered.
DragBox drag_bounds(platform::Point anchor, platform::Point at, int width, int height);

// Why a width x height rectangle cannot be the row `group`, or none when it can: the height
// rule, then the shape rule, then `touches_food(roi)`, in this order.
std::optional<std::string> bar_problem(int width, int height, const skill_core::Roi& roi, skill_core::Group group,
                                       const std::function<bool(const skill_core::Roi&)>& touches_food);

// The geometry text that puts a window over `r` ("1280x720+-5+10" for a negative left).
std::string geometry_text(const platform::Rect& r);

class BarPicker {
public:
    struct Hooks {
        // Whether an area touches a food/water area (checked on every motion and release).
        std::function<bool(const skill_core::Roi&)> touches_food;
        // A passing rectangle was released: store it. The window closes right after.
        std::function<void(const skill_core::Roi&)> store;
        // A failing rectangle was released: the text for the tab's status line.
        std::function<void(const std::string&)> refused;
    };

    // Opens the window over `client` (screen pixels) showing `screenshot` (CV_8UC3 RGB of
    // exactly the client's size), with the valid `food_areas` outlined red and `other_row`
    // lime. A failure once the window exists destroys it before the error goes on, so no
    // topmost window stays over the game.
    BarPicker(tk::Widget parent, platform::Platform& os, const platform::Rect& client, const cv::Mat& screenshot,
              skill_core::Group group, std::span<const skill_core::Roi> food_areas,
              std::optional<skill_core::Roi> other_row, Hooks hooks);
    ~BarPicker();
    BarPicker(const BarPicker&) = delete;
    BarPicker& operator=(const BarPicker&) = delete;

    // Whether the window is still there.
    bool open() const;
    // Destroys the window; nothing is stored. Doing it twice is harmless.
    void close();

    tk::Widget window() const { return top_; }
    tk::Widget canvas() const { return canvas_; }
    // The live feedback line and its colour.
    std::string hint() const;
    std::string hint_fill() const;

private:
    void build(const cv::Mat& screenshot, std::span<const skill_core::Roi> food_areas,
               const std::optional<skill_core::Roi>& other_row);
    void begin(const tk::Event& e);
    void drag(const tk::Event& e);
    void finish(const tk::Event& e);
    void set_hint(const std::string& fill, const std::string& text);
    skill_core::Roi fractions(const DragBox& b) const;

    tk::Interp& in_;
    platform::Platform& os_;
    tk::Widget parent_;
    skill_core::Group group_;
    int count_;
    int x_, y_, w_, h_;
    Hooks hooks_;
    tk::Widget top_;
    tk::Widget canvas_;
    std::optional<tk::Photo> photo_;
    std::optional<platform::Point> anchor_;
    std::optional<std::string> box_;  // the canvas item of the drag rectangle
    std::string hint_item_;
    std::vector<tk::Command> handlers_;
};

// What the picker's countdown ends in: the window in front as the game (foreground_target's
// errors pass through), one grab of its client area taken before any window of ours exists,
// then the picker over it. `food_areas` are the food/water areas as stored; the invalid ones
// are not drawn.
std::unique_ptr<BarPicker> open_bar_picker(tk::Widget parent, platform::Platform& os, bool dpi_aware,
                                           skill_core::Group group, std::span<const skill_core::Roi> food_areas,
                                           std::optional<skill_core::Roi> other_row, BarPicker::Hooks hooks);

}  // namespace skill_macro
