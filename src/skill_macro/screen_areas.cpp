// The tab's screen areas: the game window, the row areas and their checks, reading the skill
// bars, the preview, the row picker and the detection test.
#include <algorithm>
#include <stdexcept>

#include "game_window/game_window.h"
#include "skill_macro/detection.h"
#include "skill_macro/preview.h"
#include "skill_macro/skill_panel.h"

namespace skill_macro {

namespace {

// Drops the waits that fired and the pickers whose window is gone. Never called from a
// picker's own handler, which would be running inside the object it drops.
template <class T, class Done>
void prune(std::vector<T>& items, Done done) {
    // remove_if moves the items to keep to the front and erase cuts off the rest; the order of
    // those kept does not change.
    items.erase(std::remove_if(items.begin(), items.end(), done), items.end());
}

}  // namespace

// --- game window ---

platform::Rect SkillPanel::client_rect(std::optional<platform::WindowId> hwnd) const {
    // No window given becomes NO_WINDOW, so the outcome for that case is decided in game_window
    // and not here.
    return game_window::client_rect(host.user, hwnd.value_or(platform::NO_WINDOW), host.dpi_ok);
}

platform::WindowId SkillPanel::foreground_target() const {
    return game_window::foreground_target(host.user, host.dpi_ok);
}

bool SkillPanel::cursor_on_game() const {
    return game_window::cursor_on_game(host.user, target.value_or(platform::NO_WINDOW), host.dpi_ok);
}

// --- area checks ---

core::AreaMap SkillPanel::areas() const {
    // Rebuilt on each call with text keys, so the caller gets a copy and changing it leaves rois
    // as it was.
    core::AreaMap areas;
    for (const auto& [group, area] : rois) areas[std::string(skill_core::group_key(group))] = area;
    return areas;
}

core::AreaMap SkillPanel::ctrl_areas() const {
    core::AreaMap areas;
    for (const auto& [slot, area] : ctrl_rois) areas[std::string(skill_core::slot_name(slot))] = area;
    return areas;
}

std::vector<core::Area> SkillPanel::food_rois() const {
    // The value is held in a local because a pointer to it is passed on; it has to live until the
    // call returns. A host without a food side gives a null pointer.
    const auto food = host.food_side();
    return skill_macro::food_rois(food ? &*food : nullptr);
}

bool SkillPanel::overlaps_food(const core::Area& roi) const {
    const auto food = host.food_side();
    return skill_macro::overlaps_food(roi, food ? &*food : nullptr);
}

bool SkillPanel::overlaps(const core::Area& roi) const {
    // Row areas and counter areas are passed as separate lists, so the free function can treat the
    // two kinds differently.
    std::vector<core::Area> rows, ctrl;
    for (const auto& [group, area] : rois) rows.push_back(area);
    for (const auto& [slot, area] : ctrl_rois) ctrl.push_back(area);
    return skill_macro::overlaps(roi, rows, ctrl);
}

std::vector<Slot> SkillPanel::food_conflict(std::span<const Slot> plan) const {
    const auto food = host.food_side();
    return skill_macro::food_conflict(plan, food ? &*food : nullptr);
}

// --- reading the skill bars ---

namespace {

// Looks up each group's area and keeps the order in which the groups were asked for.
std::vector<RowArea> areas_of(const std::map<Group, core::Area>& rois, std::span<const Group> groups) {
    std::vector<RowArea> out;
    for (Group g : groups) {
        const auto it = rois.find(g);
        // Callers ask only for rows that have an area; anything else is a fault of ours.
        if (it == rois.end()) throw std::logic_error("skill-bar row without an area was asked for");
        out.push_back({g, it->second});
    }
    return out;
}

}  // namespace

// Fractions become pixels against the client area of target, the window the run is bound to, not
// whichever window is in front.
std::vector<RowBox> SkillPanel::pixel_boxes(std::span<const Group> groups) const {
    const auto areas = areas_of(rois, groups);
    return skill_macro::pixel_boxes(client_rect(target), areas);
}

Captured SkillPanel::capture(std::span<const Group> groups) const {
    const auto areas = areas_of(rois, groups);
    return skill_macro::capture(host.user, target.value_or(platform::NO_WINDOW), host.dpi_ok, areas,
                                zero_ready.get());
}

// During a run, a slot outside the plan shows "-" even if it was read. With no run going, every
// reading is shown, which is why run_test() can pass an empty plan.
void SkillPanel::show(const Captured& captured, const skill_core::SlotSet& plan) {
    for (const RowCapture& row : captured)
        for (const auto& [slot, reading] : row.readings)
            slot_text[slot].set(plan.contains(slot) || !running ? slot_text_of(reading) : std::string("-"));
    summary.set(reading_summary(captured));
    tk::show_picture(preview_label, photo, shown_picture(render(captured)));
}

// --- row picker ---

void SkillPanel::select(Group group) {
    // Tested before stop(), so a refused request leaves the current state alone.
    if (host.fishing_active()) {
        status.set(FISHING_BUSY_PICK);
        return;
    }
    stop();
    // Written after stop(), so the countdown prompt is the text left showing.
    status.set(pick_countdown_text(group));
    // Timers that are still pending must stay in the list. This runs from a button press, not from
    // inside one of the timers being dropped.
    prune(countdowns, [](const tk::Timer& t) { return !t.pending(); });
    // Nothing cancels a countdown: a second press makes a second picker.
    countdowns.push_back(host.root.interp().after(PICK_DELAY_MS, [this, group] { pick(group); }));
}

void SkillPanel::pick(Group group) {
    // Tested again because the panel can close, or fishing can start, during the delay after
    // select().
    if (closed || host.fishing_active()) return;
    prune(pickers, [](const std::unique_ptr<BarPicker>& p) { return !p->open(); });
    try {
        // The area already stored for the other row, left empty if that row has not been picked.
        // The picker gets it along with the food areas.
        std::optional<core::Area> other;
        for (const auto& [g, area] : rois)
            if (g != group) other = area;
        BarPicker::Hooks hooks;
        hooks.touches_food = [this](const core::Area& roi) { return overlaps_food(roi); };
        // Runs later, when the picker hands over an area. It captures the group by value, replaces
        // any earlier area of that group, updates the label beside its button and saves straight
        // away, so a pick needs no separate save.
        hooks.store = [this, group](const core::Area& roi) {
            rois[group] = roi;
            roi_text[group].set(ROI_SET_TEXT);
            save();
        };
        hooks.refused = [this](const std::string& text) { status.set(text); };
        const std::vector<core::Area> food = food_rois();
        pickers.push_back(open_bar_picker(host.root, host.user, host.dpi_ok, group, food, other, std::move(hooks)));
    } catch (const std::exception& e) {
        // A picker that cannot be opened ends as a status text; the exception does not reach the
        // timer callback.
        status.set(e.what());
    }
}

// --- detection test ---

void SkillPanel::test() {
    // A nonzero start_at means the start countdown is under way, which counts as busy just like a
    // run.
    if (running || start_at != 0) {
        status.set(TEST_BUSY);
        return;
    }
    stop();
    if (rois.empty()) {
        status.set(TEST_NO_ROW);
        return;
    }
    status.set(TEST_WAIT);
    prune(countdowns, [](const tk::Timer& t) { return !t.pending(); });
    countdowns.push_back(host.root.interp().after(TEST_DELAY_MS, [this] { run_test(); }));
}

void SkillPanel::run_test() {
    // A run may have been started during the delay, and the test must not overwrite what that run
    // displays.
    if (closed || running || start_at != 0) return;
    std::vector<Group> groups;
    for (const auto& [g, area] : rois) groups.push_back(g);
    const auto areas = areas_of(rois, groups);
    // show() is called with the captured rows while the detection is at work; the text it returns
    // goes to the status line at the end.
    status.set(run_detection(host.user, host.dpi_ok, areas, zero_ready.get(), target,
                             [this](const Captured& c) { show(c, {}); }));
}

}  // namespace skill_macro
