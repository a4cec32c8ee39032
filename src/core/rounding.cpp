#include "core/rounding.h"

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace core {

double round_half_even(double x) {
    // nearbyint follows the current rounding mode; the program never changes it from
    // round-to-nearest, so this is ties-to-even.
    return std::nearbyint(x);
}

int round_int(double x) {
    double r = round_half_even(x);
    if (std::isnan(r)) return 0;
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

double round_places(double x, int places) {
    if (!std::isfinite(x)) return x;
    // printf works on the exact binary value and breaks exact ties to even, which is the
    // decimal rounding wanted here.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", places, x);
    return std::strtod(buf, nullptr);
}

}  // namespace core
