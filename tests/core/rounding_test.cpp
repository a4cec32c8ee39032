/*
 * Checks the rounding helpers at ties, at the ends of the int range and where a decimal has no
 * exact binary form.
 */
#include "core/rounding.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    struct Case { double in; double out; };
    // The values next to 2.5 are its neighbouring doubles, so only the exact tie goes to even.
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of zero goes unchecked.
    const Case cases[] = {
        {0.5, 0.0}, {1.5, 2.0}, {2.5, 2.0}, {3.5, 4.0}, {-0.5, -0.0}, {-1.5, -2.0}, {-2.5, -2.0},
        {2.4999999999999996, 2.0}, {2.5000000000000004, 3.0}, {7.0, 7.0},
    };
    for (const auto& c : cases) EXPECT_EQ(core::round_half_even(c.in), c.out) << c.in;
}

TEST(RoundInt, SaturatesInsteadOfOverflowing) {
    EXPECT_EQ(core::round_int(52.5), 52);
    // Converting a double outside int's range is undefined in C++, so the value has to be clamped
    // before the conversion.
    EXPECT_EQ(core::round_int(1e300), INT_MAX);
    EXPECT_EQ(core::round_int(-1e300), INT_MIN);
    EXPECT_EQ(core::round_int(std::nan("")), 0);
}

TEST(RoundPlaces, RoundsTheStoredBinaryValue) {
    struct Case { double in; int places; double out; };
    // In hundredths 0.125 is 12.5 and 0.375 is 37.5, both exact, so they go to 12 and 38.
    const Case cases[] = {
        {2.675, 2, 2.67},        // stored just below the tie
        {0.125, 2, 0.12},        // exact tie, to even
        {0.375, 2, 0.38},        // exact tie, to even
        {0.123456, 4, 0.1235},
        {-0.00005, 4, -0.0001},  // stored just above 0.00005 in magnitude
        {1.0, 4, 1.0},
    };
    for (const auto& c : cases) EXPECT_EQ(core::round_places(c.in, c.places), c.out) << c.in;
}

}  // namespace
