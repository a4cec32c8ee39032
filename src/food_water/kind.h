#pragma once
// The two kinds the food/water tab watches, always visited food first: that order is also
// the tie-break when both are due at once.
#include <array>
#include <string_view>

namespace food_water {

enum class Kind { food, water };

inline constexpr std::array<Kind, 2> KINDS = {Kind::food, Kind::water};

// "food" / "water": the kind's key in settings and records.
std::string_view kind_name(Kind kind);
// "อาหาร" / "น้ำ": the kind's title on screen.
std::string_view kind_title(Kind kind);

// One value per kind, addressed by kind.
template <class T>
struct PerKind {
    T food{};
    T water{};
    T& operator[](Kind kind) { return kind == Kind::food ? food : water; }
    const T& operator[](Kind kind) const { return kind == Kind::food ? food : water; }
};

}  // namespace food_water
