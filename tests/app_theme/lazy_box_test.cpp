/*
 * Tests a box that holds back its child's new size until resizing pauses and keeps painting off
 * meanwhile where the system can do so. Each LazyBox test places the box in a toplevel, waits for
 * the first layout and then compares the sizes of frame and child with frozen() and waiting(). The
 * fake platform's setup result decides whether switching off succeeds, so both kinds of system are
 * covered on one machine.
 */
#include "app_theme/lazy_box.h"

#include <chrono>

#include <gtest/gtest.h>

#include "app_theme/gui_fixture.h"
#include "platform/fake/fake_platform.h"

namespace {

using app_theme::LazyBox;

class LazyBoxGui : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one still runs and
        // has to stop by itself when there is no interpreter.
        if (!in) return;
        resize(top, 400, 300);
    }
    bool sized(const LazyBox& box, const tk::Widget& child) {
        return child.winfo_int("width") == box.frame().winfo_int("width") &&
               child.winfo_int("height") == box.frame().winfo_int("height");
    }
    platform::fake::FakePlatform os;
};

TEST_F(LazyBoxGui, NoChildNoTimer) {
    LazyBox box(top, os);
    box.frame().pack({"-fill", "both", "-expand", 1});
    ASSERT_TRUE(wait_for([&] { return box.frame().winfo_int("width") == 400; }));
    // Handles the events still queued, so a wait wrongly begun by the first layout would show in
    // the checks below.
    in->update();
    EXPECT_FALSE(box.waiting());
    EXPECT_FALSE(box.ready());
}

TEST_F(LazyBoxGui, FirstSizeReachesTheChildAtOnceWithoutFreezing) {
    os.set_setup_result(true);  // a system that can switch painting off
    LazyBox box(top, os);
    box.frame().pack({"-fill", "both", "-expand", 1});
    tk::Widget child = box.hold(box.frame().make("ttk::frame", "held"));
    EXPECT_EQ(child.path(), box.frame().path() + ".held");
    ASSERT_TRUE(wait_for([&] { return box.ready(); }));
    EXPECT_FALSE(box.frozen());
    ASSERT_TRUE(wait_for([&] { return sized(box, child); }));
    EXPECT_EQ(child.winfo_int("width"), 400);
}

TEST_F(LazyBoxGui, ABurstOfResizesFreezesOnceAndSizesTheChildAfterIt) {
    os.set_setup_result(true);
    LazyBox box(top, os);
    box.frame().pack({"-fill", "both", "-expand", 1});
    tk::Widget child = box.hold(box.frame().make("ttk::frame", ""));
    // The first size has to be settled before the burst; it reaches the child without a freeze and
    // would blur what follows.
    ASSERT_TRUE(wait_for([&] { return box.ready() && sized(box, child); }));

    resize(top, 420, 300);
    ASSERT_TRUE(wait_for([&] { return box.frame().winfo_int("width") == 420; }));
    EXPECT_TRUE(box.frozen());
    EXPECT_TRUE(box.waiting());
    // The frame is already at 420 while the child keeps 400.
    EXPECT_EQ(child.winfo_int("width"), 400) << "the child waits for the pause";

    bool steady = true, resized_early = false;
    auto last = std::chrono::steady_clock::now();
    for (int i = 1; i <= 10; ++i) {
        // Ten steps of 5 pixels, from 425 to 470, about 50 ms apart.
        resize(top, 420 + 5 * i, 300);
        pass(50);
        const auto now = std::chrono::steady_clock::now();
        // On a slow machine a gap may grow long enough for the box to end its wait rightly. One
        // gap above 110 ms therefore turns off the strict checks for the rest of the burst.
        if (now - last > std::chrono::milliseconds(110)) steady = false;
        last = now;
        if (child.winfo_int("width") != 400) resized_early = true;
        if (steady) { EXPECT_TRUE(box.frozen()); }
    }
    // Judged after the loop, because a late step also makes an early resize acceptable.
    if (steady) { EXPECT_FALSE(resized_early); }
    ASSERT_TRUE(wait_for([&] { return sized(box, child); }));
    // The child jumps from 400 to the last size, 420 + 5 * 10 = 470.
    EXPECT_EQ(child.winfo_int("width"), 470);
    EXPECT_FALSE(box.frozen()) << "painting is back on";
    EXPECT_FALSE(box.waiting());
}

TEST_F(LazyBoxGui, WherePaintingCannotBeSwitchedTheChildIsStillSized) {
    os.set_setup_result(false);  // as on X11
    LazyBox box(top, os, 60);
    box.frame().pack({"-fill", "both", "-expand", 1});
    tk::Widget child = box.hold(box.frame().make("ttk::frame", ""));
    ASSERT_TRUE(wait_for([&] { return box.ready() && sized(box, child); }));
    resize(top, 300, 250);
    ASSERT_TRUE(wait_for([&] { return box.frame().winfo_int("width") == 300; }));
    // Switching painting off failed, so the box must not claim to be frozen, yet the delayed
    // resize still has to arrive.
    EXPECT_FALSE(box.frozen());
    ASSERT_TRUE(wait_for([&] { return sized(box, child); }));
    EXPECT_EQ(child.winfo_int("height"), 250);
}

TEST_F(LazyBoxGui, RedrawSwitchAnswersTrueOnlyForSwitchingOff) {
    auto w = top.make("ttk::frame", "");
    struct Case { bool system_can; bool on; bool answer; };
    // The answer is true in the first row alone: the system can do it and the call asks for off.
    // Switching back on gives false even where it works.
    const Case cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        os.set_setup_result(c.system_can);
        EXPECT_EQ(app_theme::redraw(os, w, c.on), c.answer) << c.system_can << c.on;
    }
    // Set back to true so that the false below can come only from the destroyed widget.
    os.set_setup_result(true);
    w.destroy();
    EXPECT_FALSE(app_theme::redraw(os, w, false)) << "a widget that is gone";
}

}  // namespace
