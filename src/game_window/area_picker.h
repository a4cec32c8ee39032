#pragma once
// The window every area picker of the Auto Skill and food/water tabs is: borderless and
// topmost, laid exactly over the game's client area, showing a still picture of it with the
// areas it must not touch outlined, on which the user drags one box. The box is checked on
// release, and on every motion where its options say so; a release on one that passes hands the
// area, in fractions of the client area, to `store` and closes the window. Escape or a close
// request closes it, storing nothing. GUI thread.
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core/area.h"
#include "game_window/drag_box.h"
#include "platform/platform.h"
#include "tk/interp.h"
#include "tk/photo.h"
#include "tk/widget.h"

namespace game_window {

// Where the tabs' pickers differ.
struct PickerOptions {
    const char* box_outline = "cyan";  // the dragged box
    // Every motion checks the box and shows the verdict on the picture.
    bool live_check = true;
    // A refused release closes the window after `refused`; otherwise the verdict stays on the
    // picture and the user drags again.
    bool close_on_refusal = false;
};

class AreaPicker {
public:
    struct Hooks {
        // Why a width x height box (client pixels) at the area cannot be taken, or none; asked
        // on every release, and on every motion when the options say so.
        std::function<std::optional<std::string>(const core::Area&, int width, int height)> problem;
        // A passing box was released: store it. The window closes right after.
        std::function<void(const core::Area&)> store;
        // A failing box was released: why.
        std::function<void(const std::string&)> refused;
    };

    // Opens the window over `client` (screen pixels) showing `screenshot` (CV_8UC3 RGB of
    // exactly the client's size) and `instructions`, with `red` outlined red and `lime` lime;
    // the caller picks which areas to show. A failure once the window exists destroys it before
    // the error goes on, so no topmost window stays over the game.
    AreaPicker(tk::Widget parent, platform::Platform& os, const platform::Rect& client, const cv::Mat& screenshot,
               const std::string& instructions, std::span<const core::Area> red, std::span<const core::Area> lime, Hooks hooks,
               PickerOptions options = {});
    ~AreaPicker();
    AreaPicker(const AreaPicker&) = delete;
    AreaPicker& operator=(const AreaPicker&) = delete;

    // Whether the window is still there.
    bool open() const;
    // Destroys the window; nothing is stored. Doing it twice is harmless.
    void close();

    tk::Widget window() const { return top_; }
    tk::Widget canvas() const { return canvas_; }
    // The feedback line on the picture and its colour.
    std::string hint() const;
    std::string hint_fill() const;

private:
    void build(const cv::Mat& screenshot, const std::string& instructions, std::span<const core::Area> red,
               std::span<const core::Area> lime);
    void begin(const tk::Event& e);
    void drag(const tk::Event& e);
    void finish(const tk::Event& e);
    std::optional<std::string> problem(const DragBox& b) const;
    void set_hint(const std::string& fill, const std::string& text);
    core::Area fractions(const DragBox& b) const;

    tk::Interp& in_;
    platform::Platform& os_;
    tk::Widget parent_;
    int x_, y_, w_, h_;
    Hooks hooks_;
    PickerOptions options_;
    tk::Widget top_;
    tk::Widget canvas_;
    std::optional<tk::Photo> photo_;
    std::optional<platform::Point> anchor_;
    std::optional<std::string> box_;  // the canvas item of the drag rectangle
    std::string hint_item_;
    std::vector<tk::Command> handlers_;
};

}  // namespace game_window
