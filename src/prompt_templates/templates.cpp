/*
 * Holds three letter pictures as text rows and checks their shape while the program is compiled.
 * The table is built from string literals, so its views stay valid for the whole run. A
 * static_assert passes the pictures through a row-and-character check, so a mistyped one stops the
 * build instead of reaching a reader of TEMPLATES. The header has to come before the definition:
 * its extern declaration gives the constexpr table external linkage, which it would otherwise
 * lack.
 */
#include "prompt_templates/templates.h"

namespace prompt_templates {

namespace {

// Being constexpr lets the static_assert below run it in the compiler. The number of rows needs no
// test of its own: the array type fixes it at SIZE, so surplus rows do not compile, and rows left
// out become empty views that fail the length test.
constexpr bool well_formed(const Template& t) {
    for (const auto row : t.rows) {
        // The size counts the literal's characters without its closing null, so a row of 23 or 25
        // is refused.
        if (row.size() != SIZE) return false;
        for (const char c : row)
            if (c != 'X' && c != '.') return false;
    }
    return true;
}

}  // namespace

// Bold upright capitals as the game draws them on its badges, each touching all four edges
// of its box; X is a letter pixel.
constexpr std::array<Template, 3> TEMPLATES{{
    Template{"R",
             {
             "..XXXXXXXXXXXXXXXX......",
             "..XXXXXXXXXXXXXXXX......",
             "..XXXXXXXXXXXXXXXXXXXX..",
             "..XXXXXXXXXXXXXXXXXXXX..",
             "..XXXXXXXXXXXXXXXXXXXXX.",
             "..XXXXXXXXXXXXXXXXXXXXX.",
             "XXXXXXXXX........XXXXXX.",
             "XXXXXXXXX........XXXXXX.",
             "XXXXXXXXX........XXXXXX.",
             "XXXXXXXXXXXXXXXXXXXXXXX.",
             "XXXXXXXXXXXXXXXXXXXXXX..",
             "..XXXXXXXXXXXXXXXXXXX...",
             "..XXXXXXXXXXXXXXXXX.....",
             "..XXXXXXXXXXXXXXXXX.....",
             "..XXXXXXXXXXXXXXXX......",
             "..XXXXXX....XXXXXXX.....",
             "..XXXXXX.....XXXXXXXX...",
             "..XXXXXX......XXXXXXXX..",
             "..XXXXXX......XXXXXXXX..",
             "..XXXXXX......XXXXXXXX..",
             "..XXXXXX........XXXXXXX.",
             "..XXXXXX.........XXXXXXX",
             "..XXXXXX.........XXXXXXX",
             "..XXXXXX..........XXXXXX"
             }},
    Template{"W",
             {
             "XXXXXX...XXXXXX.....XXXX",
             "XXXXXX...XXXXXX.....XXXX",
             "XXXXXX...XXXXXXX....XXXX",
             "XXXXXX...XXXXXXX....XXXX",
             "XXXXXX...XXXXXXX....XXXX",
             ".XXXXXX.XXXXXXXX....XXXX",
             ".XXXXXX.XXXXXXXX...XXXXX",
             ".XXXXXX.XXXXXXXX...XXXXX",
             ".XXXXXX.XXXXXXXX...XXXXX",
             ".XXXXXX.XXXXXXXX...XXXXX",
             ".XXXXXX.XXXXXXXX...XXXX.",
             "..XXXXX.XXXX..XXX.XXXXX.",
             "..XXXXXXXXX...XXXXXXXXX.",
             "..XXXXXXXXX...XXXXXXXXX.",
             "...XXXXXXXX...XXXXXXXXX.",
             "...XXXXXXXX....XXXXXXX..",
             "...XXXXXXX.....XXXXXXX..",
             "...XXXXXXX.....XXXXXXX..",
             "....XXXXXX.....XXXXXXX..",
             "....XXXXXX.....XXXXXXX..",
             "....XXXXXX......XXXXXX..",
             "....XXXXX.......XXXXX...",
             "....XXXXX.......XXXXX...",
             "....XXXXX.......XXXXX..."
             }},
    Template{"E",
             {
             "XXXXXXXXXXXXXXXXXXXXXXX.",
             "XXXXXXXXXXXXXXXXXXXXXXX.",
             "XXXXXXXXXXXXXXXXXXXXXXX.",
             "XXXXXXXXXXXXXXXXXXXXXXX.",
             "XXXXXXXXXXXXXXXXXXXXXXX.",
             "XXXXXXXXXXXXXXXXXXXXXXX.",
             "XXXXXXXXX...............",
             "XXXXXXXXX...............",
             "XXXXXXXXX...............",
             "XXXXXXXXXXXXXXXXXXXXXXX.",
             "XXXXXXXXXXXXXXXXXXXXXXX.",
             "XXXXXXXXXXXXXXXXXXXXXXX.",
             "XXXXXXXXXXXXXXXXXXXXXXX.",
             "XXXXXXXXXXXXXXXXXXXXXXX.",
             "XXXXXXXXXXXXXXXXXXXXXXX.",
             "XXXXXXXXX...............",
             "XXXXXXXXX...............",
             "XXXXXXXXX...............",
             "XXXXXXXXXXXXXXXXXXXXXXXX",
             "XXXXXXXXXXXXXXXXXXXXXXXX",
             "XXXXXXXXXXXXXXXXXXXXXXXX",
             "XXXXXXXXXXXXXXXXXXXXXXXX",
             "XXXXXXXXXXXXXXXXXXXXXXXX",
             "XXXXXXXXXXXXXXXXXXXXXXX."
             }},
}};

// Pictures are passed by index, so a fourth one needs its own term here besides the larger array
// size; without it the picture would compile unchecked. A failure gives this message but not the
// picture or row at fault.
static_assert(well_formed(TEMPLATES[0]) && well_formed(TEMPLATES[1]) && well_formed(TEMPLATES[2]),
              "every glyph template is 24 rows of 24 'X' or '.'");

}  // namespace prompt_templates
