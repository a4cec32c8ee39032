#pragma once
// The three built-in 24 x 24 letter pictures of the W/E/R prompt badges.
#include <array>
#include <string_view>

namespace prompt_templates {

inline constexpr int SIZE = 24;

// One letter picture, top row first, each row left to right: 'X' a letter pixel, '.' background.
struct Template {
    std::string_view label;  // "R", "W" or "E"
    std::array<std::string_view, SIZE> rows;
};

// Keyed "R", "W", "E", in that order.
extern const std::array<Template, 3> TEMPLATES;

}  // namespace prompt_templates
