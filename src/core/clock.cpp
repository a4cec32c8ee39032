/*
 * Reads the system's clocks as fractional seconds; the monotonic one is steady_clock, so setting
 * the computer's time does not make it jump.
 */
#include "core/clock.h"

#include <chrono>

namespace core {

double SystemClock::monotonic() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::wall() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

const Clock& system_clock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace core
