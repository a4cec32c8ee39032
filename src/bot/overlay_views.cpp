#include "bot/overlay_views.h"

#include "bot/app.h"
#include "bot/capture_area.h"
#include "food_water/food_panel.h"
#include "food_water/kind.h"
#include "skill_core/vocabulary.h"
#include "skill_macro/skill_panel.h"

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
    tab.grabbed = [&app](const platform::Rect& client) {
        const platform::Box box = grab_box(app.debug_rail(client));
        return platform::Rect{box.x0, box.y0, box.width(), box.height()};
    };
    return tab;
}

namespace {

// The run state both the food/water and the Auto Skill panel keep under the same names.
template <class Panel>
status_overlay::FeatureState feature_state(const Panel& p) {
    status_overlay::FeatureState state;
    state.target = p.target;
    state.start_at = p.start_at;
    state.running = p.running;
    state.paused_at = p.paused_at;
    state.preview = p.preview.get();
    state.status = p.status.get();
    return state;
}

}  // namespace

// None while the food/water tab is not there.
status_overlay::FoodTab food_view(App& app) {
    status_overlay::FoodTab tab;
    tab.frame = app.food_frame;
    tab.state = [&app]() -> std::optional<status_overlay::FeatureState> {
        if (!app.food) return std::nullopt;
        return feature_state(*app.food);
    };
    tab.rois = [&app] {
        status_overlay::AreaMap areas;
        if (app.food)
            for (const auto& [kind, area] : app.food->rois.items()) areas[std::string(food_water::kind_name(kind))] = area;
        return areas;
    };
    return tab;
}

// None while the Auto Skill tab is not there.
status_overlay::SkillTab skill_view(App& app) {
    status_overlay::SkillTab tab;
    tab.frame = app.skill_frame;
    tab.state = [&app]() -> std::optional<status_overlay::FeatureState> {
        if (!app.skill) return std::nullopt;
        return feature_state(*app.skill);
    };
    tab.rois = [&app] {
        status_overlay::AreaMap areas;
        if (app.skill)
            for (const auto& [group, area] : app.skill->rois) areas[std::string(skill_core::group_key(group))] = area;
        return areas;
    };
    tab.ctrl_rois = [&app] {
        status_overlay::AreaMap areas;
        if (app.skill)
            for (const auto& [slot, area] : app.skill->ctrl_rois) areas[std::string(skill_core::slot_name(slot))] = area;
        return areas;
    };
    return tab;
}

}  // namespace bot
