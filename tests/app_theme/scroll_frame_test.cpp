/*
 * Drives a ScrollFrame in a real Tk window and checks when its bars are gridded, how wide the
 * content item is and when a fit takes place. make() builds the frame around one box, settle()
 * waits until it is laid out, and the tests then change the box or the window and read the outcome
 * back from Tk. Some tests call fit() themselves for a single known fit; others wait for the one
 * the frame makes on its own.
 */
#include "app_theme/scroll_frame.h"

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "app_theme/gui_fixture.h"

namespace {

using app_theme::ScrollFrame;

class ScrollFrameGui : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The base SetUp() can leave `in` empty, and resizing needs an interpreter.
        if (!in) return;
        resize(top, 300, 200);
    }
    // A ScrollFrame filling the window, holding one box of the given size.
    std::unique_ptr<ScrollFrame> make(int w, int h) {
        auto sf = std::make_unique<ScrollFrame>(top);
        sf->frame().pack({"-fill", "both", "-expand", 1});
        box = sf->inner().make("ttk::frame", "box", {"-width", w, "-height", h});
        box.pack();
        return sf;
    }
    // Tk reports an empty manager for a widget taken out of the grid, so this holds even when the
    // window is not mapped.
    bool shown(const tk::Widget& bar) { return bar.winfo("manager").str() == "grid"; }
    int item_width(const ScrollFrame& sf) {
        const auto items = sf.canvas().call({"find", "all"}).to_list();
        return sf.canvas().call({"itemcget", items.at(0), "-width"}).to_int();
    }
    // Laid out and fitted at least once.
    void settle(ScrollFrame& sf) {
        ASSERT_TRUE(wait_for([&] { return sf.canvas().winfo_int("width") > 1; }));
        pass(400);
    }
    tk::Widget box;
};

TEST_F(ScrollFrameGui, SmallContentIsStretchedAndShowsNoBars) {
    auto sf = make(100, 50);
    settle(*sf);
    EXPECT_FALSE(shown(sf->vbar()));
    EXPECT_FALSE(shown(sf->hbar()));
    EXPECT_EQ(item_width(*sf), sf->canvas().winfo_int("width"));
    // With content smaller than the canvas both ways, the region is the canvas itself, which
    // leaves nothing to scroll.
    EXPECT_EQ(sf->canvas().cget("-scrollregion").str(),
              "0 0 " + std::to_string(sf->canvas().winfo_int("width")) + " " +
                  std::to_string(sf->canvas().winfo_int("height")));
}

TEST_F(ScrollFrameGui, BarsShowOnlyWhereTheContentIsLarger) {
    // dw and dh are added to the canvas size: on a 300x200 canvas, {-20, 40} makes a 280x240 box,
    // which needs the vertical bar only.
    struct Case { int dw, dh; bool vbar, hbar; };
    const Case cases[] = {
        {0, 0, false, false},  // exactly as large: no bar
        {1, 0, false, true},
        {0, 1, true, false},
        {-20, 40, true, false},
        {5, 5, true, true},
    };
    for (const auto& c : cases) {
        auto sf = make(10, 10);
        settle(*sf);
        const int cw = sf->canvas().winfo_int("width"), ch = sf->canvas().winfo_int("height");
        box.configure({"-width", cw + c.dw, "-height", ch + c.dh});
        // Tk must pass on the box's new requested size before fit() reads it. One direct fit also
        // keeps the rows independent of a second one, where a new bar has already narrowed the
        // canvas.
        in->update_idletasks();
        sf->fit();
        EXPECT_EQ(shown(sf->vbar()), c.vbar) << c.dw << "," << c.dh;
        EXPECT_EQ(shown(sf->hbar()), c.hbar) << c.dw << "," << c.dh;
        EXPECT_EQ(item_width(*sf), std::max(cw, cw + c.dw));
        sf->frame().destroy();
    }
}

TEST_F(ScrollFrameGui, NoBarBeforeTheCanvasIsLaidOut) {
    auto hidden = tk::Widget::root(*in).make("toplevel", "");
    // A withdrawn window keeps the canvas from being laid out. Measured against such a canvas, the
    // 2000 px box would seem too large both ways.
    in->call({"wm", "withdraw", hidden.path()});
    ScrollFrame sf(hidden);
    sf.frame().pack({"-fill", "both", "-expand", 1});
    sf.inner().make("ttk::frame", "big", {"-width", 2000, "-height", 2000}).pack();
    in->update_idletasks();
    sf.fit();
    EXPECT_FALSE(shown(sf.vbar()));
    EXPECT_FALSE(shown(sf.hbar()));
    hidden.destroy();
}

TEST_F(ScrollFrameGui, VerticalBarNarrowingTheCanvasBringsTheHorizontalOne) {
    auto sf = make(10, 10);
    settle(*sf);
    const int cw = sf->canvas().winfo_int("width");
    // The box is exactly as wide as the canvas, so only its height calls for a bar at first. That
    // bar takes some width, and the box no longer fits sideways.
    box.configure({"-width", cw, "-height", 1000});
    ASSERT_TRUE(wait_for([&] { return shown(sf->vbar()); }));
    ASSERT_TRUE(wait_for([&] { return shown(sf->hbar()); })) << "the next fit sees the narrower canvas";
    EXPECT_LT(sf->canvas().winfo_int("width"), cw);
}

TEST_F(ScrollFrameGui, GrowingContentIsFittedSoonWithoutAWindowResize) {
    auto sf = make(10, 10);
    settle(*sf);
    box.configure({"-width", 900, "-height", 20});
    ASSERT_TRUE(wait_for([&] { return item_width(*sf) == 900; }));
    EXPECT_TRUE(shown(sf->hbar()));
    // Shrinking again hides the bar and stretches the content back to the canvas.
    box.configure({"-width", 10});
    ASSERT_TRUE(wait_for([&] { return !shown(sf->hbar()); }));
    EXPECT_TRUE(wait_for([&] { return item_width(*sf) == sf->canvas().winfo_int("width"); }));
}

TEST_F(ScrollFrameGui, DraggingTheEdgeFitsOnceItStops) {
    auto sf = make(10, 10);
    settle(*sf);
    const int before = item_width(*sf);
    // Window resizes 20 ms apart: the canvas follows, the content waits for the pause.
    bool steady = true;
    bool refitted_early = false;
    auto last = std::chrono::steady_clock::now();
    for (int i = 1; i <= 15; ++i) {
        resize(top, 300 + 10 * i, 200);
        pass(20);
        const auto now = std::chrono::steady_clock::now();
        // A long gap could rightly count as the end of the drag, so the early-refit check is then
        // dropped.
        if (now - last > std::chrono::milliseconds(120)) steady = false;  // a stalled machine proves nothing
        last = now;
        if (item_width(*sf) != before) refitted_early = true;
    }
    if (steady) { EXPECT_FALSE(refitted_early) << "the content was laid out again during the drag"; }
    EXPECT_TRUE(wait_for([&] { return item_width(*sf) == sf->canvas().winfo_int("width"); }));
    // The equality above would also hold if the window had never widened; this rules that out.
    EXPECT_GT(item_width(*sf), before);
}

TEST_F(ScrollFrameGui, AFitDueAfterTheWindowIsGoneDoesNothing) {
    auto sf = make(200, 100);
    settle(*sf);
    box.configure({"-height", 500});  // a fit is now due
    // Lets the new height reach the frame while its widgets still exist, so that a fit is pending
    // when the window goes.
    in->update_idletasks();
    top.destroy();
    pass(400);  // the fit's timer has fired by now, on widgets that are gone
    EXPECT_TRUE(failures.empty());
}

}  // namespace
