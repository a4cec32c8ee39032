#pragma once
// The window both area pickers of the tab share: borderless and topmost, laid exactly over the
// game's client area, showing a still picture of it with the areas it must not touch outlined,
// on which the user drags one box. The box is checked live and on release; a release on one
// that passes hands the area, in fractions of the client area, to `store` and closes the
// window. Escape or a close request closes it, storing nothing. GUI thread.
#include <functional>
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

// The geometry text that puts a window over `r` ("1280x720+-5+10" for a negative left).
std::string geometry_text(const platform::Rect& r);

class AreaPicker {
public:
    struct Hooks {
        // Why a width x height box (client pixels) at the area cannot be taken, or none; asked
        // on every motion and release.
        std::function<std::optional<std::string>(const skill_core::Roi&, int width, int height)> problem;
        // A passing box was released: store it. The window closes right after.
        std::function<void(const skill_core::Roi&)> store;
        // A failing box was released: why.
        std::function<void(const std::string&)> refused;
    };

    // Opens the window over `client` (screen pixels) showing `screenshot` (CV_8UC3 RGB of
    // exactly the client's size) and `instructions`, with the valid `food_areas` outlined red
    // and `others` lime. A failure once the window exists destroys it before the error goes
    // on, so no topmost window stays over the game.
    AreaPicker(tk::Widget parent, platform::Platform& os, const platform::Rect& client, const cv::Mat& screenshot,
               const std::string& instructions, std::span<const skill_core::Roi> food_areas,
               std::span<const skill_core::Roi> others, Hooks hooks);
    ~AreaPicker();
    AreaPicker(const AreaPicker&) = delete;
    AreaPicker& operator=(const AreaPicker&) = delete;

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
    void build(const cv::Mat& screenshot, const std::string& instructions, std::span<const skill_core::Roi> food_areas,
               std::span<const skill_core::Roi> others);
    void begin(const tk::Event& e);
    void drag(const tk::Event& e);
    void finish(const tk::Event& e);
    std::optional<std::string> problem(const DragBox& b) const;
    void set_hint(const std::string& fill, const std::string& text);
    skill_core::Roi fractions(const DragBox& b) const;

    tk::Interp& in_;
    platform::Platform& os_;
    tk::Widget parent_;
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

}  // namespace skill_macro
