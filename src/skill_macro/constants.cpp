/*
 * Looks up a tile state's colour and label in STATE_LOOK; a state without an entry gets the last
 * one, so Unknown must stay last.
 */
#include "skill_macro/constants.h"

namespace skill_macro {

static const StateLook& look(TileState state) {
    for (const StateLook& l : STATE_LOOK)
        if (l.state == state) return l;
    return STATE_LOOK.back();
}

std::string_view state_color(TileState state) { return look(state).color; }
std::string_view state_short(TileState state) { return look(state).short_text; }

}  // namespace skill_macro
