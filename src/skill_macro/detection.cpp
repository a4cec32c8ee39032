/*
 * Reads the skill rows once from the window in front and turns the outcome, good or bad, into one
 * status line.
 */
#include "skill_macro/detection.h"

#include <exception>

#include "game_window/game_window.h"

namespace skill_macro {

std::string test_result_text(const Captured& captured) {
    std::string found;
    for (const RowCapture& row : captured)
        for (const auto& [slot, r] : row.readings) {
            if (r.state == skill_core::TileState::Empty) continue;
            // The separator goes in front of each tile but the first, and skipped empty tiles
            // leave no stray one.
            if (!found.empty()) found += " · ";
            found += skill_core::slot_name(slot);
            found += ' ';
            found += skill_core::state_text(r.state);
        }
    return "ทดสอบแล้ว: " + (found.empty() ? std::string("ไม่พบสกิลในแถบ") : found) + " · ถ้าไม่ตรงให้เลือกแถบใหม่";
}

std::string run_detection(platform::Platform& os, bool dpi_aware, std::span<const RowArea> areas, bool zero_ready,
                          std::optional<platform::WindowId>& target, const std::function<void(const Captured&)>& show) {
    try {
        target = game_window::foreground_target(os, dpi_aware);
        const Captured captured = capture(os, *target, dpi_aware, areas, zero_ready);
        // An empty show is allowed; the picture is then skipped and the text still comes back.
        if (show) show(captured);
        return test_result_text(captured);
    } catch (const Away&) {
        return TEST_AWAY;
    } catch (const std::exception& e) {
        // A failure becomes the returned text, so the caller has a single string to display.
        return e.what();
    }
}

}  // namespace skill_macro
