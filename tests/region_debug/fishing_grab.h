#pragma once
// The fishing run's grab for a rail strip, as the run makes it: the strip and the prompt band of
// three strip heights above it.
#include "region_debug/regions.h"

namespace region_debug_test {

inline region_debug::PixelRect grab_of(const region_debug::PixelRect& rail) {
    return {rail.x, rail.y - 3 * rail.h, rail.w, 4 * rail.h};
}

inline region_debug::FishingGrab fishing_at(const region_debug::PixelRect& rail) { return {rail, grab_of(rail)}; }

}  // namespace region_debug_test
