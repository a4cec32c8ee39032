/*
 * Finds a scan code's log name by searching KEY_NAMES in order.
 */
#include "fishing/game_input.h"

namespace fishing {

std::optional<std::string_view> key_name(int scan) {
    for (const auto& k : KEY_NAMES)
        if (k.scan == scan) return k.name;
    return std::nullopt;
}

}  // namespace fishing
