#pragma once
// The read-only status window over the game: while a game window that a feature works on is in
// front and not minimised, up to three lines at the lower right of its client area, one per
// feature, each with the feature's state word and the start of its tab's status line, kept off
// every area a feature reads (their grabs would see it). Each tab gets a tick box for its line;
// the choice is kept in "overlay-settings.json". It refreshes every 200 ms, changes no feature
// and sends no input. GUI thread.
//
//   StatusOverlay overlay(host, fishing_tab, food_tab, data_dir, skill_tab);
//   ...
//   overlay.close();   // from the main window's close
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "status_overlay/overlay_window.h"
#include "status_overlay/status_lines.h"
#include "status_overlay/views.h"
#include "tk/interp.h"
#include "tk/variable.h"
#include "tk/widget.h"

namespace status_overlay {

inline constexpr int REFRESH_MS = 200;

class StatusOverlay {
public:
    // Reads the stored choice, puts a tick box at the top of each tab frame given (the Auto Skill
    // one only when `skill` has a frame), builds the hidden window and arms the first refresh.
    // Errors of Tk and of the platform pass through.
    StatusOverlay(Host host, FishingTab fishing_tab, FoodTab food_tab, std::filesystem::path folder,
                  SkillTab skill_tab = {});
    StatusOverlay(const StatusOverlay&) = delete;
    StatusOverlay& operator=(const StatusOverlay&) = delete;

    // One refresh; re-arms itself. Any failure while reading or placing hides the window for
    // this refresh only.
    void tick();
    // Writes the three choices, atomically; the command of every tick box. Throws when the file
    // cannot be written (the box keeps its new state).
    void save();
    // Ends the refresh and destroys the window.
    void close();

    bool closed() const { return closed_; }
    const std::filesystem::path& path() const { return path_; }
    const OverlayWindow& window() const { return *window_; }
    platform::WindowId hwnd() const { return window_->hwnd(); }
    // The tick boxes' variables, and the three labels (label i shows row i).
    tk::BoolVar fishing;
    tk::BoolVar food;
    tk::BoolVar skill;
    const std::vector<tk::Widget>& labels() const { return labels_; }

private:
    void refresh();
    // The screen areas the features read for this client rectangle, fishing's grab first.
    std::vector<platform::Rect> read_areas(const platform::Rect& client, const std::optional<FeatureState>& food_state,
                                           const std::optional<FeatureState>& skill_state) const;

    Host host_;
    FishingTab fishing_tab_;
    FoodTab food_tab_;
    SkillTab skill_tab_;
    std::filesystem::path path_;
    bool closed_ = false;
    std::vector<tk::Command> commands_;
    std::unique_ptr<OverlayWindow> window_;
    std::vector<tk::Widget> labels_;
    // Each label's text and colour as last set; none while it is not packed.
    using Look = std::pair<std::string, std::string>;
    std::array<std::optional<Look>, 3> drawn_;
    tk::Timer timer_;
};

}  // namespace status_overlay
