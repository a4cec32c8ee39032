#pragma once
// The two palettes of the look and the few names the theme is built from. Data only: the
// theme turns these into styles, the tick-box pictures and the repainting of plain widgets.
#include <array>
#include <string_view>

namespace app_theme {

// The family of every font the theme sets. Not installed on Linux: Tk then falls back to
// an installed font that covers Thai.
inline constexpr char FONT[] = "Leelawadee UI";

// The file in the data folder that remembers the light or dark look.
inline constexpr char SETTINGS[] = "ui-theme.json";

// 19 named colours, each "#rrggbb" in lower case.
struct Palette {
    std::string_view ground;        // page background
    std::string_view paper;         // content surfaces: fields, plain buttons, selected tab
    std::string_view paper2;        // hovered or read-only surfaces
    std::string_view ink;           // main text
    std::string_view ink2;          // secondary text, arrows
    std::string_view ink3;          // hints
    std::string_view rule;          // thin lines
    std::string_view rule_strong;   // stronger borders
    std::string_view band;          // header band
    std::string_view band_ink;      // header band title
    std::string_view band_ink2;     // header band subtitle
    std::string_view band_rule;     // switch border
    std::string_view violet;        // accent
    std::string_view violet_hover;  // accent when hovered or pressed
    std::string_view on_violet;     // text on the accent
    std::string_view violet_soft;   // pale accent
    std::string_view violet_text;   // accent text
    std::string_view red_text;      // red text
    std::string_view disabled;      // text of disabled widgets
};

struct NamedColour {
    std::string_view name;
    std::string_view Palette::*field;
};

// Every colour name, in table order, for code that walks a palette by name.
inline constexpr std::array<NamedColour, 19> COLOUR_NAMES{{
    {"ground", &Palette::ground},
    {"paper", &Palette::paper},
    {"paper2", &Palette::paper2},
    {"ink", &Palette::ink},
    {"ink2", &Palette::ink2},
    {"ink3", &Palette::ink3},
    {"rule", &Palette::rule},
    {"rule_strong", &Palette::rule_strong},
    {"band", &Palette::band},
    {"band_ink", &Palette::band_ink},
    {"band_ink2", &Palette::band_ink2},
    {"band_rule", &Palette::band_rule},
    {"violet", &Palette::violet},
    {"violet_hover", &Palette::violet_hover},
    {"on_violet", &Palette::on_violet},
    {"violet_soft", &Palette::violet_soft},
    {"violet_text", &Palette::violet_text},
    {"red_text", &Palette::red_text},
    {"disabled", &Palette::disabled},
}};

struct NamedPalette {
    std::string_view mode;
    Palette colours;
};

inline constexpr std::array<NamedPalette, 2> PALETTES{{
    {"light",
     {
         .ground = "#f6f4fb",
         .paper = "#ffffff",
         .paper2 = "#f9f7fd",
         .ink = "#1d1630",
         .ink2 = "#4a4062",
         .ink3 = "#635a7a",
         .rule = "#e2dcef",
         .rule_strong = "#c6bddb",
         .band = "#2b1b4f",
         .band_ink = "#f5f1ff",
         .band_ink2 = "#c9bdf0",
         .band_rule = "#46337a",
         .violet = "#6537d6",
         .violet_hover = "#522ab4",
         .on_violet = "#ffffff",
         .violet_soft = "#eee8fd",
         .violet_text = "#5b2fc7",
         .red_text = "#a3202a",
         .disabled = "#a59cba",
     }},
    {"dark",
     {
         .ground = "#110c1c",
         .paper = "#1a1428",
         .paper2 = "#211a31",
         .ink = "#efeaf9",
         .ink2 = "#c4bad9",
         .ink3 = "#a196ba",
         .rule = "#2e2543",
         .rule_strong = "#463a63",
         .band = "#26174d",
         .band_ink = "#f1ecff",
         .band_ink2 = "#b3a3e0",
         .band_rule = "#3a2a63",
         .violet = "#b9a0ff",
         .violet_hover = "#cdbaff",
         .on_violet = "#110c1c",
         .violet_soft = "#2c2152",
         .violet_text = "#c9b6ff",
         .red_text = "#ffadb2",
         .disabled = "#5e5478",
     }},
}};

// The palette of a mode name (exact, case-sensitive), or none for an unknown name.
const Palette* find_palette(std::string_view mode);

// Backgrounds that mark a plain widget as one the theme may repaint: the toolkit's stock
// backgrounds and every palette's ground, paper and paper2. Compared exactly.
bool is_themed_background(std::string_view colour);

}  // namespace app_theme
