#pragma once
// The debug frames: one tick box on each tab; ticking one waits ARM_SECONDS for the user to
// switch to the game, takes the window then in front as the game, and from then on lays a
// transparent, click-through window over its client area every 250 ms with a frame, a label
// and a legend row for every screen area the ticked features read. Stores nothing, sends no
// input, starts no thread. GUI thread.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "region_debug/regions.h"
#include "status_overlay/overlay_window.h"
#include "status_overlay/views.h"
#include "tk/interp.h"
#include "tk/variable.h"
#include "tk/widget.h"

namespace region_debug {

inline constexpr int REFRESH_MS = 250;

inline constexpr const char* BOX_TEXT = "Debug: แสดงกรอบพื้นที่ที่ลากไว้บนจอเกม";
inline constexpr const char* ARMED_TEXT = "สลับกลับเข้าเกมภายใน 3 วินาที กรอบจะขึ้นบนเกม";
inline constexpr const char* SHOWN_TEXT = "แสดงกรอบบนเกมแล้ว · ติ๊กออกเพื่อปิด";
inline constexpr const char* NO_GAME_TEXT = "ไม่พบหน้าเกม: ติ๊กใหม่แล้วสลับกลับเข้าเกมภายใน 3 วินาที";
inline constexpr const char* GAME_GONE_TEXT = "หน้าต่างเกมหายไป ปิดกรอบแล้ว";

// Draws a RegionResult on a canvas laid exactly over the client rectangle `client`: frames,
// overlap marks, labels and the legend in the top-left corner, where layout() puts them, so no
// pixel of an area that a feature reads is painted, those of `unseen` (read, but drawn nowhere)
// included. Clears the canvas first.
void draw(const tk::Widget& canvas, const PixelRect& client, const RegionResult& result,
          const RegionResult& unseen);

class RegionDebug {
public:
    static constexpr double ARM_SECONDS = 3.0;

    // Adds a debug row at the top of each tab frame (before the frame's oldest packed child), builds
    // the hidden window and arms the first cycle. Errors pass through.
    RegionDebug(status_overlay::Host host, status_overlay::FishingTab fishing_tab,
                status_overlay::FoodTab food_tab, status_overlay::SkillTab skill_tab);
    RegionDebug(const RegionDebug&) = delete;
    RegionDebug& operator=(const RegionDebug&) = delete;

    // The mode keys whose box is ticked.
    std::set<std::string> enabled() const;
    // The text beside every tab's box.
    void say(const std::string& text);
    void toggled(const std::string& key);
    void turn_off(const std::string& message);
    void pick_target();
    void hide();
    // The regions of the ticked features, for the client rectangle `client`.
    RegionResult collect(const platform::Rect& client);
    // What is read but not drawn, so kept clear all the same: the regions of the features whose
    // box is not ticked, and the strip the food/water tab's rail probe reads.
    RegionResult unseen(const platform::Rect& client);
    void draw(const platform::Rect& client, const RegionResult& result, const RegionResult& unseen);
    // One cycle of the 250 ms timer.
    void tick();
    void close();

    bool closed() const { return closed_; }
    std::optional<platform::WindowId> target() const { return target_; }
    double arm_at() const { return arm_at_; }
    const std::map<std::string, tk::BoolVar>& vars() const { return vars_; }
    const std::map<std::string, tk::StringVar>& messages() const { return messages_; }
    const tk::Widget& canvas() const { return canvas_; }
    const status_overlay::OverlayWindow& window() const { return *window_; }
    platform::WindowId hwnd() const { return window_->hwnd(); }
    // How many times the canvas has been drawn.
    int draws() const { return draws_; }

private:
    using Places = std::vector<std::pair<std::string, std::optional<PixelRect>>>;
    // What the canvas shows: the client rectangle, each region's label and place, the overlaps,
    // and the places of the unseen regions, which the paint keeps clear of.
    using Signature = std::tuple<platform::Rect, Places, std::vector<std::pair<std::string, std::string>>, Places>;
    RegionResult regions_of(const platform::Rect& client, const std::set<std::string>& modes);
    void cycle();

    status_overlay::Host host_;
    status_overlay::FishingTab fishing_tab_;
    status_overlay::FoodTab food_tab_;
    status_overlay::SkillTab skill_tab_;
    bool closed_ = false;
    std::optional<platform::WindowId> target_;
    double arm_at_ = 0.0;
    std::optional<Signature> signature_;
    std::map<std::string, tk::BoolVar> vars_;
    std::map<std::string, tk::StringVar> messages_;
    std::vector<tk::Command> commands_;
    tk::Widget canvas_;
    std::unique_ptr<status_overlay::OverlayWindow> window_;
    tk::Timer timer_;
    int draws_ = 0;
};

}  // namespace region_debug
