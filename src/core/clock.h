#pragma once
// Time sources. Logic that decides over time takes seconds as arguments; only the windows
// and workers read a Clock, so tests can hand them a FakeClock.

namespace core {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic seconds from an arbitrary origin; for every decision.
    virtual double monotonic() const = 0;
    // Seconds since the Unix epoch; for log records and reports only.
    virtual double wall() const = 0;
};

class SystemClock final : public Clock {
public:
    double monotonic() const override;
    double wall() const override;
};

// The process-wide real clock.
const Clock& system_clock();

// A clock that moves only when told to.
class FakeClock final : public Clock {
public:
    explicit FakeClock(double monotonic_start = 1000.0, double wall_start = 1.7e9)
        : mono_(monotonic_start), wall_(wall_start) {}
    double monotonic() const override { return mono_; }
    double wall() const override { return wall_; }
    void advance(double seconds) { mono_ += seconds; wall_ += seconds; }
    void set(double monotonic_now) { mono_ = monotonic_now; }

private:
    double mono_;
    double wall_;
};

}  // namespace core
