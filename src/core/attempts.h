#pragma once
// Steps that must each run whatever the others do (letting go of keys, closing windows): every
// step is tried, the first failure is kept, and raised once all have run.
//
//   core::Attempts steps;
//   steps.attempt([&] { food.stop(); });
//   steps.attempt([&] { fishing.stop(); });
//   steps.rethrow_first();
#include <exception>
#include <string>

namespace core {

class Attempts {
public:
    template <class Step>
    void attempt(Step&& step) noexcept {
        try {
            step();
        } catch (...) {
            if (!first_) first_ = std::current_exception();
        }
    }
    bool failed() const { return static_cast<bool>(first_); }
    void rethrow_first() const {
        if (first_) std::rethrow_exception(first_);
    }

private:
    std::exception_ptr first_;
};

// The text of an exception as a status line shows it: what() of a std::exception, else
// "unknown error". Null shows as "unknown error" too.
std::string message_of(const std::exception_ptr& error);

}  // namespace core
