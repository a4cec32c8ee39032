/*
 * Looks up palettes by mode name and tells whether a background colour is one the theme may
 * replace. The list of such colours is built at compile time from PALETTES.
 */
#include "app_theme/palette.h"

#include <algorithm>

namespace app_theme {
namespace {

constexpr std::array<std::string_view, 12> themed_backgrounds() {
    std::array<std::string_view, 12> all{"white", "SystemButtonFace", "#ffffff", "#f0f0f0",
                                         "SystemWindow", "#d9d9d9"};
    // The first 6 places hold the stock names; 2 palettes with 3 colours each fill places 6 to 11.
    // Another palette needs a larger array, or the compile-time build fails.
    std::size_t n = 6;
    for (const auto& p : PALETTES) {
        all[n++] = p.colours.ground;
        all[n++] = p.colours.paper;
        all[n++] = p.colours.paper2;
    }
    return all;
}

constexpr auto THEMED_BG = themed_backgrounds();

}  // namespace

const Palette* find_palette(std::string_view mode) {
    for (const auto& p : PALETTES)
        if (p.mode == mode) return &p.colours;
    return nullptr;
}

bool is_themed_background(std::string_view colour) {
    return std::find(THEMED_BG.begin(), THEMED_BG.end(), colour) != THEMED_BG.end();
}

}  // namespace app_theme
