#include "core/bounded_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Queue = core::BoundedQueue<int>;

// A call that hangs fails its test this long after instead of stopping the whole program.
constexpr auto PATIENCE = std::chrono::seconds(30);

// Runs `call` on a thread of its own; the queue goes with it, so a call still waiting when its
// test gives up touches nothing that is gone.
template <class F>
auto on_thread(const std::shared_ptr<Queue>& q, F call) {
    using R = decltype(call(*q));
    auto task = std::make_shared<std::packaged_task<R()>>([q, call] { return call(*q); });
    std::future<R> answer = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    return answer;
}

template <class R>
bool answered(std::future<R>& f) {
    return f.wait_for(PATIENCE) == std::future_status::ready;
}

std::shared_ptr<Queue> queue_of(std::size_t capacity, const std::vector<int>& items, bool closed) {
    auto q = std::make_shared<Queue>(capacity);
    for (int i : items) EXPECT_TRUE(q->try_put(i));
    if (closed) q->close();
    return q;
}

// What is left, oldest first, through calls that must not wait here: try_take, and take once
// closed (which then only drains).
std::vector<int> drain(const std::shared_ptr<Queue>& q, bool closed) {
    std::vector<int> out;
    for (;;) {
        auto next = on_thread(q, [closed](Queue& q) { return closed ? q.take() : q.try_take(); });
        if (!answered(next)) {
            ADD_FAILURE() << "a take waited on a " << (closed ? "closed" : "open") << " queue";
            return out;
        }
        const std::optional<int> item = next.get();
        if (!item) return out;
        out.push_back(*item);
    }
}

TEST(BoundedQueue, CallsThatNeedNoWaitAnswerAtOnce) {
    enum class Call { try_put, put };
    struct Case {
        const char* name;
        std::size_t capacity;
        std::vector<int> before;
        bool closed;
        Call call;  // with the item 9
        bool taken;
        std::vector<int> after;  // oldest first
    };
    const Case cases[] = {
        {"try_put with room", 2, {1}, false, Call::try_put, true, {1, 9}},
        {"try_put when full", 2, {1, 2}, false, Call::try_put, false, {1, 2}},
        {"try_put once closed", 2, {1}, true, Call::try_put, false, {1}},
        {"put with room", 3, {1, 2}, false, Call::put, true, {1, 2, 9}},
        {"put once closed", 2, {}, true, Call::put, false, {}},
        {"put once closed and full", 1, {1}, true, Call::put, false, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto q = queue_of(c.capacity, c.before, c.closed);
        EXPECT_EQ(q->empty(), c.before.empty());
        auto put = on_thread(q, [call = c.call](Queue& q) { return call == Call::put ? q.put(9) : q.try_put(9); });
        ASSERT_TRUE(answered(put)) << "the put waited";
        EXPECT_EQ(put.get(), c.taken);
        EXPECT_EQ(drain(q, c.closed), c.after);
        EXPECT_TRUE(q->empty());
    }
}

TEST(BoundedQueue, AWaitingPutGoesInOnceATakeMakesRoom) {
    const auto q = queue_of(1, {1}, false);
    auto calling = std::make_shared<std::promise<void>>();
    std::future<void> called = calling->get_future();
    auto put = on_thread(q, [calling](Queue& q) {
        calling->set_value();
        return q.put(2);
    });
    // The put is most likely waiting by now; either way the only room it can have is the one
    // this take makes, and it must not give up for want of it.
    ASSERT_TRUE(answered(called));
    EXPECT_EQ(q->try_take(), 1);
    ASSERT_TRUE(answered(put));
    EXPECT_TRUE(put.get());
    EXPECT_EQ(drain(q, false), (std::vector<int>{2}));
}

TEST(BoundedQueue, AWaitingTakeGetsTheNextPut) {
    const auto q = queue_of(1, {}, false);
    auto take = on_thread(q, [](Queue& q) { return q.take(); });
    EXPECT_TRUE(q->put(5));
    ASSERT_TRUE(answered(take));
    EXPECT_EQ(take.get(), 5);
    EXPECT_TRUE(q->empty());
}

TEST(BoundedQueue, CloseWakesEveryWaiter) {
    const auto full = queue_of(1, {1}, false);
    const auto empty = queue_of(1, {}, false);
    std::vector<std::future<bool>> puts;
    std::vector<std::future<std::optional<int>>> takes;
    for (int i = 0; i < 2; ++i) {
        puts.push_back(on_thread(full, [i](Queue& q) { return q.put(10 + i); }));
        takes.push_back(on_thread(empty, [](Queue& q) { return q.take(); }));
    }
    full->close();
    empty->close();
    for (auto& p : puts) {
        ASSERT_TRUE(answered(p)) << "a put still waits after close";
        EXPECT_FALSE(p.get());
    }
    for (auto& t : takes) {
        ASSERT_TRUE(answered(t)) << "a take still waits after close";
        EXPECT_EQ(t.get(), std::nullopt);
    }
    // What was in before the close is still handed out.
    EXPECT_EQ(drain(full, true), (std::vector<int>{1}));
}

}  // namespace
