#include "bot/overlay_views.h"

#include "bot/app.h"

namespace bot {

status_overlay::Host overlay_host(App& app) { return {app.root, app.user, app.clock, app.dpi_ok}; }

status_overlay::FishingTab fishing_view(App& app) {
    status_overlay::FishingTab tab;
    tab.frame = app.fish_options;
    tab.state = [&app] {
        status_overlay::FeatureState s;
        s.target = app.game;
        s.start_at = app.start_at;
        s.running = app.running;
        s.preview = app.preview_only.get();
        s.status = app.status.get();
        return s;
    };
    tab.rail = [&app](const platform::Rect& client) { return app.debug_rail(client); };
    return tab;
}

// The food/water tab is not part of the program yet: its boxes sit on its page, and it reports
// no state and no areas until the tab exists.
status_overlay::FoodTab food_view(App& app) {
    status_overlay::FoodTab tab;
    tab.frame = app.food_frame;
    tab.state = [] { return std::optional<status_overlay::FeatureState>(); };
    tab.rois = [] { return status_overlay::AreaMap(); };
    return tab;
}

// The Auto Skill tab is not part of the program yet: likewise.
status_overlay::SkillTab skill_view(App& app) {
    status_overlay::SkillTab tab;
    tab.frame = app.skill_frame;
    tab.state = [] { return std::optional<status_overlay::FeatureState>(); };
    tab.rois = [] { return status_overlay::AreaMap(); };
    tab.ctrl_rois = [] { return status_overlay::AreaMap(); };
    return tab;
}

}  // namespace bot
