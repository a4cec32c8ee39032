#pragma once
// The game window's geometry as the fishing run reads it: the client area in physical pixels,
// the rail strip inside it and the screen box of one round's grab (pure), and the food/water
// tab's probe of that strip.
#include <optional>

#include "platform/platform.h"

namespace fishing {

inline constexpr const char* WINDOW_UNREADABLE = "อ่านตำแหน่งหน้าต่างเกมไม่ได้";
inline constexpr const char* WINDOW_TOO_SMALL = "หน้าต่างเกมเล็กเกินไปหรือถูกย่อ";
inline constexpr const char* AREA_TOO_SMALL = "Capture area must be at least 100 x 15 pixels";

inline constexpr int MIN_CLIENT_WIDTH = 640;
inline constexpr int MIN_CLIENT_HEIGHT = 360;
inline constexpr int MIN_AREA_WIDTH = 100;
inline constexpr int MIN_AREA_HEIGHT = 15;
// The prompt band above the strip, in strip heights.
inline constexpr int PROMPT_BANDS = 3;

// One measurement of the game window.
struct ClientMeasure {
    double scale = 1.0;             // applied to the reported rectangle
    int client_width = 0;           // as reported, before scaling
    int client_height = 0;
    platform::Rect window_abs{};    // the client area in physical screen pixels
};

// `reported` is the client rectangle as the system gives it (none when it cannot be read).
// When the process is not DPI-aware the rectangle is scaled by the window's DPI / 96 (a
// missing or zero DPI scales by 1). The size limit applies before scaling.
// Throws core::UserError with WINDOW_UNREADABLE or WINDOW_TOO_SMALL.
ClientMeasure measure_client(const std::optional<platform::Rect>& reported, bool dpi_aware,
                             std::optional<int> dpi);

// The standard rail strip of a client area.
platform::Rect standard_strip(const platform::Rect& client);

// The rail strip in this client area while the standard position is on: the re-acquired strip,
// kept relative to the client's origin so it moves with the window, else the standard strip.
platform::Rect strip_in(const platform::Rect& client, const std::optional<platform::Rect>& reacquired);

// The area when it is big enough to hold the rail; core::UserError with AREA_TOO_SMALL else.
platform::Rect checked_area(const platform::Rect& area);

// The tick's one grab: the strip and the prompt band three strip heights tall above it.
platform::Box grab_box(const platform::Rect& strip);

// The rail probe handed to the food/water tab: whether the rail shows in the standard strip of
// the client rectangle, whatever area fishing itself uses. One grab of that strip; keeps no
// state; any thread. The grab's error goes to the caller.
bool food_rail_probe(platform::Platform& os, const platform::Rect& client);

}  // namespace fishing
