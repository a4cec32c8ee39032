#pragma once
// An area of the game window in fractions of its client area: left, top, width, height. The
// areas the user drags (food and water boxes, skill bars, Left Ctrl counters), as the features
// keep them, the pickers return them and the overlays draw them.
#include <array>
#include <map>
#include <string>

namespace core {

using Area = std::array<double, 4>;
// Areas by kind ("food", "water"), skill-bar group ("a", "b") or slot ("Q", "1", ...).
using AreaMap = std::map<std::string, Area>;

}  // namespace core
