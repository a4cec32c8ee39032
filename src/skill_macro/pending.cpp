// Commands of the tab whose real versions belong to the tab's other parts. Each group goes
// when its part lands; until then the tab is built, shows its form and holds nothing.
#include "skill_macro/skill_panel.h"

namespace skill_macro {

// --- Left Ctrl dialog ---

void SkillPanel::open_ctrl(Slot slot) { dialog_slot = slot; }

}  // namespace skill_macro
