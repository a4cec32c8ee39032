/*
 * Wraps the App in the structs of frames and callbacks through which the overlays read it. Frames
 * are taken once, when a view is built, while states and areas are asked through lambdas that hold
 * the App by reference and so find whichever run or panel is there at the time. The App must
 * outlive the views built here.
 */
#include "main_window/overlay_views.h"

#include "fishing/capture_area.h"
#include "food_water/food_panel.h"
#include "main_window/app.h"
#include "skill_macro/skill_panel.h"

namespace main_window {

status_overlay::Host overlay_host(App& app) {
    return {.root = app.root, .os = app.user, .clock = app.clock, .dpi_aware = app.dpi_ok};
}

// Needs app.fishing already built, since its frame is read at once, and still there whenever a
// reader runs.
status_overlay::FishingTab fishing_view(App& app) {
    status_overlay::FishingTab tab;
    tab.frame = app.fishing->options;
    tab.state = [&app] { return app.fishing->run().state(); };
    tab.rail = [&app](const platform::Rect& client) { return app.fishing->run().rail(client); };
    tab.grabbed = [&app](const platform::Rect& client) { return app.fishing->run().grabbed(client); };
    return tab;
}

// None while the food/water tab is not there.
status_overlay::FoodTab food_view(App& app) {
    status_overlay::FoodTab tab;
    // The page must exist by now, but the panel on it may come later, as only the readers look at
    // it.
    tab.frame = app.pages[1]->inner();
    tab.state = [&app]() -> std::optional<status_overlay::FeatureState> {
        if (!app.food) return std::nullopt;
        return app.food->state();
    };
    // Without a panel this gives an empty map, where the state reader gives nullopt.
    tab.rois = [&app] { return app.food ? app.food->areas() : core::AreaMap{}; };
    // The strip food_rail_probe reads, wherever fishing's own area is.
    tab.rail_probe = [](const platform::Rect& client) { return fishing::standard_strip(client); };
    return tab;
}

// None while the Auto Skill tab is not there.
status_overlay::SkillTab skill_view(App& app) {
    status_overlay::SkillTab tab;
    tab.frame = app.pages[2]->inner();
    tab.state = [&app]() -> std::optional<status_overlay::FeatureState> {
        if (!app.skill) return std::nullopt;
        return app.skill->state();
    };
    tab.rois = [&app] { return app.skill ? app.skill->areas() : core::AreaMap{}; };
    tab.ctrl_rois = [&app] { return app.skill ? app.skill->ctrl_areas() : core::AreaMap{}; };
    return tab;
}

}  // namespace main_window
