/*
 * Asks the platform for the game window's client rectangle and answers questions that rest on it.
 * client_rect() does the scaling and the size check, and both foreground_target() and
 * cursor_on_game() go through it, so they throw the same errors. area_rect() works on a rectangle
 * already obtained.
 */
#include "game_window/game_window.h"

#include <algorithm>
#include <cmath>

#include "core/rounding.h"
#include "core/user_error.h"

namespace game_window {

platform::Rect client_rect(platform::Platform& os, platform::WindowId window, bool dpi_aware) {
    const auto reported = os.client_rect(window);
    if (!reported) throw core::UserError(NOT_FOUND);
    double scale = 1.0;
    if (!dpi_aware) {
        const auto dpi = os.window_dpi(window);
        // A DPI of 144 gives 1.5, so a reported width of 800 becomes 1200; a missing or zero DPI
        // leaves the numbers as they are.
        scale = (dpi && *dpi > 0 ? *dpi : 96) / 96.0;
    }
    const platform::Rect r{core::round_int(reported->left * scale),
                           core::round_int(reported->top * scale),
                           core::round_int(reported->width * scale),
                           core::round_int(reported->height * scale)};
    if (r.width < MIN_WIDTH || r.height < MIN_HEIGHT) throw core::UserError(TOO_SMALL);
    return r;
}

platform::WindowId foreground_target(platform::Platform& os, bool dpi_aware) {
    const platform::WindowId window = os.foreground_window();
    if (os.window_pid(window) == os.own_pid()) throw core::UserError(SWITCH_TO_GAME);
    // Called only for its checks; the rectangle is not used.
    client_rect(os, window, dpi_aware);
    return window;
}

bool cursor_on_game(platform::Platform& os, platform::WindowId target, bool dpi_aware) {
    const auto at = os.pointer();
    if (!at) return false;
    const platform::Rect r = client_rect(os, target, dpi_aware);
    // The right and bottom edges are outside: with left 100 and width 1280, x 1379 is in and 1380
    // is not.
    if (at->x < r.left || at->x >= r.left + r.width || at->y < r.top || at->y >= r.top + r.height)
        return false;
    const platform::WindowId under = os.window_at(*at);
    // The rectangle alone is not enough, as one of our own windows may cover the game at that
    // point.
    const std::uint32_t pid = under == platform::NO_WINDOW ? 0 : os.window_pid(under);
    return pid != os.own_pid();
}

std::optional<platform::Rect> area_rect(const platform::Rect& client, const core::Area& area) {
    const auto [left, top, width, height] = area;
    // Tested first because every comparison with NaN is false, so a NaN would slip through the
    // range checks below.
    for (double v : area)
        if (!std::isfinite(v)) return std::nullopt;
    if (width <= 0 || height <= 0) return std::nullopt;
    if (left < 0 || left > 1 || top < 0 || top > 1) return std::nullopt;
    if (width > 1 || height > 1) return std::nullopt;
    // A width of 0.0002 on 1280 pixels rounds to 0 and is raised to 1, so the result is not empty.
    return platform::Rect{client.left + core::round_int(left * client.width),
                          client.top + core::round_int(top * client.height),
                          std::max(1, core::round_int(width * client.width)),
                          std::max(1, core::round_int(height * client.height))};
}

}  // namespace game_window
