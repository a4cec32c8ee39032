#pragma once
// How the minigame looks in a client area of any size: the rail strip sits where the game
// keeps it (388, 600, 1144 x 52 of 1920 x 1080, scaled), badges in the band three strip
// heights tall above it. Only that region changes from frame to frame.
#include <opencv2/core.hpp>

#include "fishing/minigame/game.h"

namespace minigame {

struct Layout {
    int client_width = 0, client_height = 0;
    cv::Rect strip;   // in client pixels
    cv::Rect region;  // the band and the strip: what render() draws
};

// `shift` moves the rail down by that share of the client height, away from where the
// player's tools expect it.
Layout layout(int client_width, int client_height, double shift = 0.0);

// Colours as RGB.
cv::Vec3b background();

// The region (band above, strip below) as RGB for the game's present state.
cv::Mat render(const Game& game, const Layout& l);

// Only the pieces, for the drawing test: a strip with bar and fish centred at the given
// fractions, a marker, and a badge above it.
cv::Mat render_parts(const Layout& l, bool rail, std::optional<double> bar_x, std::optional<double> fish_x,
                     bool marker, std::optional<char> badge);

}  // namespace minigame
