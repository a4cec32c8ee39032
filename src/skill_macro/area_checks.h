#pragma once
// The checks that keep the Auto Skill and food/water tabs apart: the rows a set of slots needs,
// areas that touch each other (well-formed ones: skill_core::valid_roi), and slots whose key is
// also the food or water key. They keep no state: every call reads the areas and keys as they
// are now, and none changes anything. Pure functions; the tabs call them on the GUI thread.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/area.h"
#include "skill_core/vocabulary.h"

namespace skill_macro {

// Areas closer than this (a fraction of the client area's width or height) count as touching.
inline constexpr double OVERLAP_MARGIN = 0.004;

// What the Auto Skill tab sees of the food/water tab: the areas the user picked (as stored,
// unchecked, in the tab's order) and the current value of each item key's variable (none
// where the variable could not be read).
struct FoodSide {
    std::vector<core::Area> rois;
    std::vector<std::optional<std::string>> keys;
};

// The well-formed ones of `rois`, in their order.
std::vector<core::Area> valid_rois(std::span<const core::Area> rois);

// The rows holding at least one slot of `plan`, "a" before "b".
std::vector<skill_core::Group> needed_groups(std::span<const skill_core::Slot> plan);

// The food/water areas; none without a food/water tab.
std::vector<core::Area> food_rois(const FoodSide* food);

// Whether `roi` touches a well-formed food/water area.
bool overlaps_food(const core::Area& roi, const FoodSide* food);

// Whether `roi` touches one of the Auto Skill tab's own areas: its rows, then its counter and
// summon-panel areas, as stored.
bool overlaps(const core::Area& roi, std::span<const core::Area> rows,
              std::span<const core::Area> ctrl_areas);

// The entries of `plan`, in its order (repeats kept), whose key is the food or water key. A
// food/water tab that has no area picked blocks nothing.
std::vector<skill_core::Slot> food_conflict(std::span<const skill_core::Slot> plan, const FoodSide* food);

}  // namespace skill_macro
