#pragma once
// The main window and its tabs as the status overlay and the debug frames read them. Every
// reader looks at the App afresh when an overlay calls it. GUI thread.
#include "status_overlay/views.h"

namespace main_window {

class App;

status_overlay::Host overlay_host(App& app);
status_overlay::FishingTab fishing_view(App& app);
status_overlay::FoodTab food_view(App& app);
status_overlay::SkillTab skill_view(App& app);

}  // namespace main_window
