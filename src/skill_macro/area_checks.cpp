/*
 * Compares areas and slot keys by value and hands back copies or verdicts. Stored areas may be
 * malformed, so overlaps_food skips the ones that fail valid_roi before measuring them, while
 * overlaps measures both of its lists as given. A null FoodSide is accepted throughout and counts
 * as having no areas and no keys.
 */
#include "skill_macro/area_checks.h"

#include <algorithm>

namespace skill_macro {


std::vector<core::Area> valid_rois(std::span<const core::Area> rois) {
    std::vector<core::Area> out;
    for (const core::Area& r : rois)
        if (skill_core::valid_roi(r)) out.push_back(r);
    return out;
}

std::vector<skill_core::Group> needed_groups(std::span<const skill_core::Slot> plan) {
    std::vector<skill_core::Group> out;
    // Walking GROUP_ORDER instead of the plan fixes the order of the result and lists a row once
    // however many of its slots are planned.
    for (skill_core::Group g : skill_core::GROUP_ORDER) {
        const auto slots = skill_core::group_slots(g);
        const bool used = std::any_of(plan.begin(), plan.end(), [&](skill_core::Slot s) {
            return std::find(slots.begin(), slots.end(), s) != slots.end();
        });
        if (used) out.push_back(g);
    }
    return out;
}

std::vector<core::Area> food_rois(const FoodSide* food) { return food ? food->rois : std::vector<core::Area>{}; }

bool overlaps_food(const core::Area& roi, const FoodSide* food) {
    for (const core::Area& f : food_rois(food))
        if (skill_core::valid_roi(f) && skill_core::rois_overlap(roi, f, OVERLAP_MARGIN)) return true;
    return false;
}

bool overlaps(const core::Area& roi, std::span<const core::Area> rows, std::span<const core::Area> ctrl_areas) {
    for (const core::Area& r : rows)
        if (skill_core::rois_overlap(roi, r, OVERLAP_MARGIN)) return true;
    for (const core::Area& r : ctrl_areas)
        if (skill_core::rois_overlap(roi, r, OVERLAP_MARGIN)) return true;
    return false;
}

std::vector<skill_core::Slot> food_conflict(std::span<const skill_core::Slot> plan, const FoodSide* food) {
    std::vector<skill_core::Slot> out;
    if (!food || food->rois.empty()) return out;
    for (skill_core::Slot s : plan) {
        const bool taken = std::any_of(food->keys.begin(), food->keys.end(), [&](const auto& key) {
            // An empty optional matches no slot, so a key that could not be read blocks nothing.
            return key && *key == skill_core::slot_name(s);
        });
        if (taken) out.push_back(s);
    }
    return out;
}

}  // namespace skill_macro
