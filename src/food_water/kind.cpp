/*
 * Maps each Kind to its stored name and its on-screen title.
 */
#include "food_water/kind.h"

namespace food_water {

std::string_view kind_name(Kind kind) { return kind == Kind::food ? "food" : "water"; }

std::string_view kind_title(Kind kind) { return kind == Kind::food ? "อาหาร" : "น้ำ"; }

}  // namespace food_water
