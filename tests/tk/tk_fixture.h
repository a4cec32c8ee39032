#pragma once
// Tests against the shared interpreter: each gets a fresh toplevel (destroyed afterwards)
// and a record of everything that reached the error handler.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tk/interp.h"
#include "tk/testing.h"
#include "tk/widget.h"

class TkTest : public ::testing::Test {
protected:
    void SetUp() override {
        in = tk::testing::shared_interp();
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        in->set_error_handler([this](const tk::Failure& f) { failures.push_back(f); });
        top = tk::Widget::root(*in).make("toplevel", "");
        // Tk drops generated events for a window that has no X window yet.
        ASSERT_TRUE(wait_for([this] { return top.winfo("viewable").to_bool(); }));
    }
    void TearDown() override {
        if (!in) return;
        if (top.exists()) top.destroy();
        in->update();
        in->set_error_handler(nullptr);
    }
    // Generous: only a broken GUI takes this long.
    bool wait_for(const std::function<bool()>& done, double seconds = 10.0) { return in->run_until(done, seconds); }

    tk::Interp* in = nullptr;
    tk::Widget top;
    std::vector<tk::Failure> failures;
};
