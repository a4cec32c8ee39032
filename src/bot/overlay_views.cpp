/*
 * Connects the overlays to the main window through small structs of callbacks. The callbacks hold
 * the App by reference and ask its features anew at each call, so an overlay sees current state
 * and areas, and the App must outlive the structs.
 */
#include "bot/overlay_views.h"

#include "bot/app.h"
#include "bot/capture_area.h"
#include "food_water/food_panel.h"
#include "skill_macro/skill_panel.h"

namespace bot {

status_overlay::Host overlay_host(App& app) { return {app.root, app.user, app.clock, app.dpi_ok}; }

// Unlike the food and skill views, these callbacks use `fishing` without a check, so it must exist
// before the first call.
status_overlay::FishingTab fishing_view(App& app) {
    status_overlay::FishingTab tab;
    tab.frame = app.fish_options;
    tab.state = [&app] { return app.fishing->state(); };
    tab.rail = [&app](const platform::Rect& client) { return app.fishing->rail(client); };
    tab.grabbed = [&app](const platform::Rect& client) { return app.fishing->grabbed(client); };
    return tab;
}

// None while the food/water tab is not there.
status_overlay::FoodTab food_view(App& app) {
    status_overlay::FoodTab tab;
    tab.frame = app.food_frame;
    tab.state = [&app]() -> std::optional<status_overlay::FeatureState> {
        // Tested at each call, not once when the view is built, so the tab may appear or go later.
        if (!app.food) return std::nullopt;
        return app.food->state();
    };
    tab.rois = [&app] { return app.food ? app.food->areas() : core::AreaMap{}; };
    // food_rail_probe's strip, wherever fishing's own area is.
    tab.rail_probe = [](const platform::Rect& client) { return standard_strip(client); };
    return tab;
}

// None while the Auto Skill tab is not there.
status_overlay::SkillTab skill_view(App& app) {
    status_overlay::SkillTab tab;
    tab.frame = app.skill_frame;
    tab.state = [&app]() -> std::optional<status_overlay::FeatureState> {
        if (!app.skill) return std::nullopt;
        return app.skill->state();
    };
    tab.rois = [&app] { return app.skill ? app.skill->areas() : core::AreaMap{}; };
    // A second set of areas, empty like the first while there is no skill tab.
    tab.ctrl_rois = [&app] { return app.skill ? app.skill->ctrl_areas() : core::AreaMap{}; };
    return tab;
}

}  // namespace bot
