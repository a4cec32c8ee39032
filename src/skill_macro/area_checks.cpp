#include "skill_macro/area_checks.h"

#include <algorithm>

namespace skill_macro {

using skill_core::Roi;

std::vector<Roi> valid_rois(std::span<const Roi> rois) {
    std::vector<Roi> out;
    for (const Roi& r : rois)
        if (skill_core::valid_roi(r)) out.push_back(r);
    return out;
}

std::vector<skill_core::Group> needed_groups(std::span<const skill_core::Slot> plan) {
    std::vector<skill_core::Group> out;
    for (skill_core::Group g : skill_core::GROUP_ORDER) {
        const auto slots = skill_core::group_slots(g);
        const bool used = std::any_of(plan.begin(), plan.end(), [&](skill_core::Slot s) {
            return std::find(slots.begin(), slots.end(), s) != slots.end();
        });
        if (used) out.push_back(g);
    }
    return out;
}

std::vector<Roi> food_rois(const FoodSide* food) { return food ? food->rois : std::vector<Roi>{}; }

bool overlaps_food(const Roi& roi, const FoodSide* food) {
    for (const Roi& f : food_rois(food))
        if (skill_core::valid_roi(f) && skill_core::rois_overlap(roi, f, OVERLAP_MARGIN)) return true;
    return false;
}

bool overlaps(const Roi& roi, std::span<const Roi> rows, std::span<const Roi> ctrl_areas) {
    for (const Roi& r : rows)
        if (skill_core::rois_overlap(roi, r, OVERLAP_MARGIN)) return true;
    for (const Roi& r : ctrl_areas)
        if (skill_core::rois_overlap(roi, r, OVERLAP_MARGIN)) return true;
    return false;
}

std::vector<skill_core::Slot> food_conflict(std::span<const skill_core::Slot> plan, const FoodSide* food) {
    std::vector<skill_core::Slot> out;
    if (!food || food->rois.empty()) return out;
    for (skill_core::Slot s : plan) {
        const bool taken = std::any_of(food->keys.begin(), food->keys.end(), [&](const auto& key) {
            return key && *key == skill_core::slot_name(s);
        });
        if (taken) out.push_back(s);
    }
    return out;
}

}  // namespace skill_macro
