/*
 * Drives app_theme::fluid and app_theme::responsive against live Tk widgets and checks what they
 * leave behind. The fluid tests send a frame generated Configure events and read back the label's
 * -wraplength; the responsive tests resize the toplevel and read back grid options. Both helpers
 * act later, from Tk's event loop, so a test changes a width, lets time pass with pass or
 * wait_for, and then compares. The returned handle stays in a local because dropping a fluid
 * handle ends the following.
 */
#include "app_theme/width_layout.h"

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "app_theme/gui_fixture.h"

namespace {

using app_theme::ColumnOptions;
using app_theme::Placement;

// Neither the frame nor the label is given to a geometry manager, so the widths under test come
// from generated events and not from layout.
class FluidGui : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // A return or skip inside the base SetUp does not leave this override, so the condition is
        // tested again before any widget is made.
        if (!in) return;
        parent = top.make("ttk::frame", "");
        label = parent.make("ttk::label", "", {"-text", "ข้อความยาว ๆ ที่ต้องตัดบรรทัด"});
    }
    // The parent reports a new width, as the window manager would.
    void parent_width(int w) {
        // The width travels in the event alone and the frame keeps its real size, so code that
        // asked the frame for its width would not see w.
        in->call({"event", "generate", parent.path(), "<Configure>", "-width", w, "-height", 50});
    }
    int wrap(const tk::Widget& l) {
        // An empty option value counts as 0, which lets the tests read "never wrapped" as a plain
        // number.
        const tk::Obj v = l.cget("-wraplength");
        return v.empty() ? 0 : v.to_int();
    }
    tk::Widget parent, label;
};

TEST_F(FluidGui, WrapFollowsTheParentPastEightPixels) {
    // The expected values show the defaults: a margin of 40 and a floor of 260. So 700 gives 660,
    // while 250 would give 210 and is raised to 260.
    auto keep = app_theme::fluid(label);
    struct Case { int parent; int wrap; };
    const Case steps[] = {
        {250, 260},  // never below `least`
        {700, 660},
        {707, 660},  // 667 is 7 px off: left alone
        {708, 660},  // exactly 8 px: left alone
        {709, 669},
        {280, 260},
    };
    // The order matters because a new wrap is compared with the one in force: 707 and 708 leave
    // 660 standing, so 709 is judged as 669 against 660, 9 px off, and is applied.
    for (const auto& s : steps) {
        parent_width(s.parent);
        pass(120);
        EXPECT_EQ(wrap(label), s.wrap) << s.parent;
    }
}

TEST_F(FluidGui, NothingChangesUntilTheParentDoes) {
    // 123 is a marker that fluid would overwrite if it wrapped on creation. The later 390 is 400
    // less the margin of 10, well above the floor of 180.
    label.configure({"-wraplength", 123});
    auto keep = app_theme::fluid(label, 10, 180);
    pass(120);
    EXPECT_EQ(wrap(label), 123);
    parent_width(400);
    pass(120);
    EXPECT_EQ(wrap(label), 390);
}

TEST_F(FluidGui, LabelsOnOneParentKeepTheirOwnMargins) {
    auto other = parent.make("ttk::label", "", {"-text", "x"});
    auto a = app_theme::fluid(label, 40, 100);
    auto b = app_theme::fluid(other, 60, 100);
    // The parent's own handlers stay.
    int seen = 0;
    // Bound after both fluid calls: if this binding replaced theirs the wraps would not be set,
    // and if theirs shut it out seen would stay 0.
    tk::Command mine = parent.bind("<Configure>", [&] { ++seen; });
    parent_width(500);
    pass(120);
    EXPECT_EQ(wrap(label), 460);
    EXPECT_EQ(wrap(other), 440);
    EXPECT_EQ(seen, 1);
}

TEST_F(FluidGui, ABurstRewrapsAlongTheWayWithTheLatestWidth) {
    // With margin and floor at 0 the wrap equals the parent width, so the last event must give 400
    // + 10 * 39 = 790. Steps of 10 px exceed the 8 px tolerance, so the final width cannot be
    // passed over.
    auto keep = app_theme::fluid(label, 0, 0);
    std::vector<int> seen;
    for (int i = 0; i < 40; ++i) {
        parent_width(400 + 10 * i);
        pass(20);
        if (seen.empty() || seen.back() != wrap(label)) seen.push_back(wrap(label));
    }
    EXPECT_GE(seen.size(), 3u) << "re-wrapped during the burst, not only at its end";
    pass(150);
    EXPECT_EQ(wrap(label), 790);
}

TEST_F(FluidGui, DroppingTheHandleStopsFollowing) {
    auto keep = app_theme::fluid(label);
    parent_width(500);
    // Dropped while the re-wrap for 500 is still due. A wrap of 0 at the end means that the
    // pending one was cancelled and the later 900 was not followed either.
    keep.reset();
    pass(120);
    parent_width(900);
    pass(120);
    EXPECT_EQ(wrap(label), 0);
}

TEST_F(FluidGui, ARewrapDueAfterTheLabelIsGoneDoesNothing) {
    auto keep = app_theme::fluid(label);
    parent_width(700);  // a re-wrap is now due
    // Destroying the frame takes its child label along, while the handle is still alive and its
    // re-wrap still to come.
    parent.destroy();
    pass(200);
    EXPECT_TRUE(failures.empty());
}

class ResponsiveGui : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (!in) return;
        resize(top, 1200, 300);
        // Starting settled at 1200 puts the window on the wide side of the breakpoint of 1000
        // before responsive is called.
        ASSERT_TRUE(wait_for([&] { return top.winfo_int("width") == 1200; }));
        body = top.make("ttk::frame", "");
        body.pack({"-fill", "both", "-expand", 1});
        left = body.make("ttk::label", "", {"-text", "left"});
        right = body.make("ttk::label", "", {"-text", "right"});
        // Wide puts left across two rows beside right; narrow stacks them. The label on the right
        // therefore tells the two apart, by column 1 or row 1.
        wide = {{left, {"-row", 0, "-column", 0, "-rowspan", 2, "-sticky", "nsew"}},
                {right, {"-row", 0, "-column", 1, "-sticky", "nsew"}}};
        narrow = {{left, {"-row", 0, "-column", 0, "-sticky", "ew"}},
                  {right, {"-row", 1, "-column", 0, "-sticky", "ew"}}};
    }
    std::string info(const tk::Widget& w, const std::string& option) {
        // Tk answers with a flat list of option and value pairs, and with an empty list for a
        // widget not in a grid, which ends here as "".
        const auto items = in->call({"grid", "info", w.path()}).to_list();
        for (std::size_t i = 0; i + 1 < items.size(); i += 2)
            if (items[i].str() == option) return items[i + 1].str();
        return "";
    }
    bool is_wide() { return info(right, "-column") == "1"; }
    bool is_narrow() { return info(right, "-row") == "1"; }
    std::string weight(int column) { return str({"grid", "columnconfigure", body.path(), column, "-weight"}); }

    tk::Widget body, left, right;
    std::vector<Placement> wide, narrow;
};

TEST_F(ResponsiveGui, ArrangesAtFirstIdleThenFlipsAtTheBreakpoint) {
    auto keep = app_theme::responsive(body, wide, narrow, 1000,
                                      {{0, {"-weight", 1, "-uniform", "fish"}}, {1, {"-weight", 1, "-uniform", "fish"}}},
                                      {{0, {"-weight", 1, "-uniform", ""}}, {1, {"-weight", 0, "-uniform", ""}}});
    EXPECT_EQ(info(right, "-row"), "") << "nothing is gridded before Tk is idle";
    ASSERT_TRUE(wait_for([&] { return is_wide(); }));
    EXPECT_EQ(info(left, "-rowspan"), "2");
    EXPECT_EQ(weight(1), "1");

    struct Case { int width; bool wide; };
    // The breakpoint itself counts as wide: 1000 stays wide and 999 flips.
    const Case steps[] = {{1000, true}, {999, false}, {1000, true}, {640, false}};
    for (const auto& s : steps) {
        resize(top, s.width, 300);
        ASSERT_TRUE(wait_for([&] { return s.wide ? is_wide() : is_narrow(); })) << s.width;
    }
    // Tk's grid configure keeps options it is not given, and narrow names no -rowspan, so a 1 here
    // means the old placement was cleared first.
    EXPECT_EQ(info(left, "-rowspan"), "1") << "the wide arrangement's span does not carry over";
    EXPECT_EQ(info(left, "-sticky"), "ew");
    EXPECT_EQ(weight(1), "0");
}

TEST_F(ResponsiveGui, StayingOnOneSideRegridsNothing) {
    auto keep = app_theme::responsive(body, wide, narrow, 1000);
    ASSERT_TRUE(wait_for([&] { return is_wide(); }));
    // Moved by hand: a re-arrangement would put it back.
    in->call({"grid", "configure", right.path(), "-row", 5});
    resize(top, 1100, 300);
    ASSERT_TRUE(wait_for([&] { return top.winfo_int("width") == 1100; }));
    // Long enough for a re-arrangement set off by the resize to have run; row 5 would then be back
    // at 0.
    pass(400);
    EXPECT_EQ(info(right, "-row"), "5");
}

TEST_F(ResponsiveGui, QuickDragAcrossAndBackChangesNothing) {
    auto keep = app_theme::responsive(body, wide, narrow, 1000);
    ASSERT_TRUE(wait_for([&] { return is_wide(); }));
    in->call({"grid", "configure", right.path(), "-row", 5});
    bool steady = true;
    auto last = std::chrono::steady_clock::now();
    for (int w : {1100, 1000, 950, 900, 950, 1050, 1200}) {
        resize(top, w, 300);
        pass(40);
        const auto now = std::chrono::steady_clock::now();
        // A stall this long between two resizes could let the timer run out while the window is
        // below 1000, so the final check is skipped on such a run.
        if (now - last > std::chrono::milliseconds(140)) steady = false;
        last = now;
    }
    pass(400);
    if (steady) { EXPECT_EQ(info(right, "-row"), "5") << "the timer restarts on every resize"; }
}

TEST_F(ResponsiveGui, InnerSizeChangesDoNotHoldTheArrangementBack) {
    auto keep = app_theme::responsive(body, wide, narrow, 1000);
    ASSERT_TRUE(wait_for([&] { return is_wide(); }));
    resize(top, 800, 300);
    // Widgets inside keep changing size; only the window's own changes restart the timer.
    const auto start = std::chrono::steady_clock::now();
    bool flipped = false;
    while (!flipped && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        // A text of 1 to 30 letters changes the size the label asks for about every 30 ms; a timer
        // restarted by that would keep being put off.
        left.configure({"-text", std::string(1 + (std::rand() % 30), 'x')});
        pass(30);
        flipped = is_narrow();
    }
    EXPECT_TRUE(flipped);
}

TEST_F(ResponsiveGui, WideColumnsStayWhenNarrowHasNone) {
    auto keep = app_theme::responsive(body, wide, narrow, 1000, {{1, {"-weight", 3}}});
    ASSERT_TRUE(wait_for([&] { return is_wide(); }));
    EXPECT_EQ(weight(1), "3");
    resize(top, 900, 300);
    ASSERT_TRUE(wait_for([&] { return is_narrow(); }));
    // Column weights belong to the container and not to the gridded widgets, so the 3 survives the
    // move to narrow, which was given no column options.
    EXPECT_EQ(weight(1), "3");
}

TEST_F(ResponsiveGui, ARegridDueAfterTheContainerIsGoneDoesNothing) {
    auto keep = app_theme::responsive(body, wide, narrow, 1000, {}, {});
    ASSERT_TRUE(wait_for([&] { return is_wide(); }));
    resize(top, 800, 300);
    ASSERT_TRUE(wait_for([&] { return top.winfo_int("width") == 800; }));  // a re-grid is due
    body.destroy();
    pass(400);
    EXPECT_TRUE(failures.empty());
}

}  // namespace
