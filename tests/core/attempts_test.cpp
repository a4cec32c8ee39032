/*
 * Checks that core::Attempts carries on past failing steps and keeps the first exception for
 * rethrow_first, and that core::message_of turns an exception_ptr into text.
 */
#include "core/attempts.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/user_error.h"

namespace {

TEST(Attempts, EveryStepRunsAndTheFirstFailureIsRaisedAsThrown) {
    core::Attempts steps;
    std::vector<int> ran;
    steps.attempt([&] { ran.push_back(1); });
    steps.attempt([&] {
        ran.push_back(2);
        throw core::UserError("first");
    });
    steps.attempt([&] {
        ran.push_back(3);
        // Differs in type from step 2's exception, so if this one were raised it would slip past
        // the catch below and fail the test.
        throw std::logic_error("second");
    });
    steps.attempt([&] { ran.push_back(4); });
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_TRUE(steps.failed());
    try {
        steps.rethrow_first();
        // Reached only when rethrow_first returns; without it, a silent return would pass.
        ADD_FAILURE() << "the first failure must be raised";
    } catch (const core::UserError& e) {
        EXPECT_STREQ(e.what(), "first");
    }
}

TEST(Attempts, NoFailureRaisesNothing) {
    core::Attempts steps;
    steps.attempt([] {});
    EXPECT_FALSE(steps.failed());
    EXPECT_NO_THROW(steps.rethrow_first());
}

TEST(MessageOf, TellsWhatOrUnknown) {
    auto of = [](auto thrown) {
        try {
            thrown();
        } catch (...) {
            // Converted inside the handler, because current_exception is null once no exception is
            // being handled.
            return core::message_of(std::current_exception());
        }
        return std::string("nothing thrown");
    };
    EXPECT_EQ(of([] { throw std::runtime_error("ไม่พบหน้าเกม"); }), "ไม่พบหน้าเกม");
    // An int has no what() to read.
    EXPECT_EQ(of([] { throw 42; }), "unknown error");
    EXPECT_EQ(core::message_of(nullptr), "unknown error");
}

}  // namespace
