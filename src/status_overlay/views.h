#pragma once
// The main window and its three tabs as the two overlays read them. Each tab has a type of its
// own, so a constructor that takes the fishing, food/water and Auto Skill tabs cannot be handed
// them in the wrong order. Every reader is called afresh at each refresh, on the GUI thread.
#include <functional>
#include <optional>

#include "core/area.h"
#include "core/clock.h"
#include "platform/platform.h"
#include "status_overlay/feature_state.h"
#include "tk/widget.h"

namespace status_overlay {

// The main window: the parent of the overlay windows and owner of their timers.
struct Host {
    tk::Widget root;
    platform::Platform& os;
    const core::Clock& clock;
    // Whether client rectangles come in physical pixels already (else scaled by DPI / 96).
    bool dpi_aware = true;
};

struct FishingTab {
    tk::Widget frame;  // where the overlays put their fishing-tab boxes
    std::function<FeatureState()> state;
    // The rail strip in screen pixels for this client rectangle; may throw.
    std::function<platform::Rect(const platform::Rect& client)> rail;
    // The screen area the fishing run grabs for this client rectangle (the strip and the band
    // above it); may throw. Empty: the run grabs nothing.
    std::function<platform::Rect(const platform::Rect& client)> grabbed = {};
};

struct FoodTab {
    tk::Widget frame;  // the tab's inner frame
    // None while the program has no food/water tab.
    std::function<std::optional<FeatureState>()> state;
    std::function<core::AreaMap()> rois;  // the number boxes by kind
    // The strip the tab's rail probe reads for this client rectangle, whatever the fishing tab's
    // own area is: nothing may be painted on it. Empty: the tab reads no strip.
    std::function<platform::Rect(const platform::Rect& client)> rail_probe = {};
};

struct SkillTab {
    tk::Widget frame;  // the tab's inner frame; empty: no Auto Skill boxes
    // None while the program has no Auto Skill tab.
    std::function<std::optional<FeatureState>()> state;
    std::function<core::AreaMap()> rois;       // the two skill bars by group
    std::function<core::AreaMap()> ctrl_rois;  // the Left Ctrl counter and summon areas by slot
};

}  // namespace status_overlay
