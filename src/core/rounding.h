#pragma once
// Rounding as the program's stored files and thresholds expect it: ties go to the even
// neighbour (banker's rounding), never away from zero.

namespace core {

// Nearest integer, ties to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -0.5 -> -0.
double round_half_even(double x);

// Nearest integer as an int, ties to even. Values outside int's range saturate.
int round_int(double x);

// x rounded to `places` decimal places, ties to even on the exact binary value
// (round(2.675, 2) == 2.67 because 2.675 is stored just below the tie).
double round_places(double x, int places);

}  // namespace core
