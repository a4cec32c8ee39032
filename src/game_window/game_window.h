#pragma once
// The game window as the Auto Skill and food/water tabs see it: its client area in physical
// screen pixels, the window in front at the end of a start countdown, and whether the pointer
// rests on the game. Nothing is cached: every call asks the system again, so a moved or resized
// game is followed at once. GUI thread, but for area_rect, which is pure.
#include <optional>

#include "core/area.h"
#include "platform/platform.h"

namespace game_window {

inline constexpr const char* NOT_FOUND = "ไม่พบหน้าต่างเกม";
inline constexpr const char* TOO_SMALL = "หน้าต่างเกมถูกย่อหรือเล็กเกินไป";
inline constexpr const char* SWITCH_TO_GAME = "กรุณาสลับไปเกมระหว่างนับถอยหลัง";

inline constexpr int MIN_WIDTH = 640;
inline constexpr int MIN_HEIGHT = 360;

// The client rectangle of `window`. When the process is not DPI aware (`dpi_aware` false) the
// four reported numbers are scaled by the window's DPI / 96 (96 when the system has no per-window
// DPI), each rounded on its own, ties to even. Throws core::UserError with NOT_FOUND for a none or
// stale window and TOO_SMALL under 640 x 360 after scaling (a minimised window reports 0 x 0).
platform::Rect client_rect(platform::Platform& os, platform::WindowId window, bool dpi_aware);

// The window in front, refused with SWITCH_TO_GAME when it is one of ours; its client rectangle
// must pass client_rect (whose errors pass through).
platform::WindowId foreground_target(platform::Platform& os, bool dpi_aware);

// Whether the pointer lies inside the target's client rectangle (half-open) over a window of
// another process. False when the pointer cannot be read; client_rect's errors pass through.
bool cursor_on_game(platform::Platform& os, platform::WindowId target, bool dpi_aware);

// The screen rectangle of an area of the client rectangle `client`. None for an item that is not
// a finite number, a width or height not above 0 or above 1, or a left or top outside 0..1.
// Positions and sizes round half to even; sizes are at least 1. Left + width is not checked:
// such an area reaches past the client's edge.
std::optional<platform::Rect> area_rect(const platform::Rect& client, const core::Area& area);

}  // namespace game_window
