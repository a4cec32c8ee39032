/*
 * Lets the user box a slot's counter or summon panel on a still of the game, and holds
 * SkillPanel's side of that flow. pick_counter refuses while fishing or a run is busy and
 * otherwise starts the countdown, after which pick_region opens the picker. While the user drags,
 * the problem hook goes through SkillPanel::counter_problem, which gathers the neighbouring areas
 * afresh on each call. The store hook replaces the slot's area, discards what was remembered for
 * the old one and saves.
 */
#include "skill_macro/counter_picker.h"

#include "game_window/game_window.h"
#include "skill_macro/bar_picker.h"
#include "skill_macro/skill_panel.h"

namespace skill_macro {


namespace {

// COUNTER_MARGIN is half of OVERLAP_MARGIN, so a box 0.003 away from a row passes here although
// overlaps would count it as touching.
bool touches_any(const core::Area& roi, const std::vector<core::Area>& areas) {
    for (const core::Area& a : areas)
        if (skill_core::rois_overlap(roi, a, COUNTER_MARGIN)) return true;
    return false;
}

}  // namespace

std::optional<std::string> counter_problem(int width, int height, const core::Area& roi, bool summon,
                                           const CounterNeighbours& around) {
    if (width < 10 || height < 8)
        return "กรอบเล็กเกินไป (" + std::to_string(width) + "×" + std::to_string(height) + " px)";
    // The limits themselves still pass. A 500x200 box is fine for a summon panel but too big for a
    // counter, which may be at most 400x150.
    const bool too_big = summon ? (width > 600 || height > 400) : (width > 400 || height > 150);
    if (too_big)
        return std::string("กรอบใหญ่เกินไป · ") +
               (summon ? "ให้ครอบเฉพาะ UI สลับโหมดของป้อม/โทเทม" : "ให้ครอบเฉพาะตัวเลข เช่น 0/6");
    if (overlaps_food(roi, around.food)) return std::string("กรอบทับกับพื้นที่อาหาร/น้ำ");
    if (touches_any(roi, around.rows)) return std::string("กรอบทับกับแถบสกิล");
    if (touches_any(roi, around.others)) return std::string("กรอบทับกับพื้นที่ของสกิลอื่น");
    return std::nullopt;
}

std::string counter_instructions(skill_core::Slot slot, bool summon) {
    const std::string s(skill_core::slot_name(slot));
    const std::string first = summon ? "ลากครอบ UI สลับโหมดของป้อม/โทเทม สกิล " + s
                                     : "ลากครอบเฉพาะตัวเลขตัวนับของสกิล " + s + " (เช่น 0/6)";
    return first + " · Esc ยกเลิก\nกรอบแดง = อาหาร/น้ำ · เขียว = แถบสกิล (ห้ามทับ)";
}

std::unique_ptr<CounterPicker> open_counter_picker(tk::Widget parent, platform::Platform& os, bool dpi_aware,
                                                   skill_core::Slot slot, bool summon,
                                                   std::span<const core::Area> food_areas, std::span<const core::Area> rows,
                                                   CounterPicker::Hooks hooks) {
    const platform::WindowId game = game_window::foreground_target(os, dpi_aware);
    const platform::Rect c = game_window::client_rect(os, game, dpi_aware);
    // Taken before our window exists, so it shows the game, not us.
    const cv::Mat shot = os.grab({c.left, c.top, c.left + c.width, c.top + c.height});
    return std::make_unique<CounterPicker>(parent, os, c, shot, counter_instructions(slot, summon), food_areas, rows,
                                           std::move(hooks));
}

// --- the tab's side ---

std::optional<std::string> SkillPanel::counter_problem(Slot slot, const core::Area& roi, int width, int height) const {
    const std::optional<FoodSide> food = host.food_side();
    CounterNeighbours around;
    // Points into the local optional above, which has to stay alive until the check at the end has
    // returned.
    around.food = food ? &*food : nullptr;
    for (const auto& [group, area] : rois) around.rows.push_back(area);
    // The slot's own stored area is left out; otherwise picking it again near the old place would
    // be refused as touching another skill's area.
    for (const auto& [other, area] : ctrl_rois)
        if (other != slot) around.others.push_back(area);
    return skill_macro::counter_problem(width, height, roi, summon_slot(slot), around);
}

void SkillPanel::pick_counter(Slot slot) {
    if (host.fishing_active() || running || start_at != 0) {
        dialog_msg.set(COUNTER_PICK_BUSY);
        return;
    }
    dialog_msg.set(COUNTER_PICK_WAIT);
    wait_then(PICK_DELAY_MS, [this, slot] { pick_region(slot); });
}

void SkillPanel::pick_region(Slot slot) {
    // A run that started during the countdown owns the game now.
    if (closed || host.fishing_active() || running || start_at != 0) return;
    // Drops pickers whose window is gone. The store hook is no place for this: it is called by its
    // own picker, which still has to close its window afterwards.
    std::erase_if(counter_pickers, [](const std::unique_ptr<CounterPicker>& p) { return !p->open(); });
    // A failure to find the game, grab it or open the window ends as text in the dialog. The list
    // gains a picker only once it is fully built.
    try {
        CounterPicker::Hooks hooks;
        // The hooks keep a bare `this`, so the panel must outlive any picker that can still call
        // them.
        hooks.problem = [this, slot](const core::Area& roi, int width, int height) {
            return counter_problem(slot, roi, width, height);
        };
        hooks.store = [this, slot](const core::Area& roi) {
            ctrl_rois[slot] = roi;
            // The old reference belongs to the old area.
            ctrl_refs.erase(slot);
            ref_shapes.erase(slot);
            refresh_ctrl_text(slot);
            save();
            dialog_msg.set(summon_slot(slot) ? PANEL_PICKED : COUNTER_PICKED);
        };
        // These lists only supply the outlines. The problem hook collects its own, so an area
        // changed while the picker is open is still respected.
        std::vector<core::Area> rows;
        for (const auto& [group, area] : rois) rows.push_back(area);
        const std::vector<core::Area> food = food_rois();
        counter_pickers.push_back(open_counter_picker(host.root, host.user, host.dpi_ok, slot, summon_slot(slot), food,
                                                      rows, std::move(hooks)));
    } catch (const std::exception& e) {
        dialog_msg.set(e.what());
    }
}

}  // namespace skill_macro
