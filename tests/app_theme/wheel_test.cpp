// The wheel goes to the ScrollFrame under the pointer as the X server stacks windows, so
// these run alone on the display.
#include <memory>

#include <gtest/gtest.h>

#include "app_theme/gui_fixture.h"
#include "app_theme/scroll_frame.h"

namespace {

using app_theme::ScrollFrame;

class WheelGui : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (!in) return;
        in->call({"wm", "geometry", top.path(), "300x330+40+40"});
        in->call({"raise", top.path()});
        for (int i = 0; i < 3; ++i) {
            frames.push_back(std::make_unique<ScrollFrame>(top));
            // Three equal bands, whatever size the canvases ask for.
            frames.back()->frame().configure({"-width", 300, "-height", 100});
            in->call({"grid", "propagate", frames.back()->frame().path(), 0});
            frames.back()->frame().pack({"-fill", "both", "-expand", 1});
            targets.push_back(frames.back()->inner().make("ttk::frame", "", {"-width", 1000, "-height", 1000}));
            targets.back().pack();
        }
        ASSERT_TRUE(wait_for([&] {
            for (auto& f : frames)
                if (f->vbar().winfo("manager").str() != "grid" || f->hbar().winfo("manager").str() != "grid")
                    return false;
            return true;
        }));
        in->update();
    }
    // A wheel event over the top-left part of `over`, delivered to `to` as Tk would to the
    // focus.
    void wheel(const tk::Widget& over, int delta, bool shift = false, const tk::Widget* to = nullptr) {
        const int x = over.winfo_int("rootx") + std::min(over.winfo_int("width") / 2, 30);
        const int y = over.winfo_int("rooty") + std::min(over.winfo_int("height") / 2, 30);
        in->call({"event", "generate", (to ? *to : over).path(), shift ? "<Shift-MouseWheel>" : "<MouseWheel>",
                  "-delta", delta, "-rootx", x, "-rooty", y, "-when", "now"});
    }
    int top_of(int i) { return static_cast<int>(frames[i]->canvas().call({"canvasy", 0}).to_double()); }
    int left_of(int i) { return static_cast<int>(frames[i]->canvas().call({"canvasx", 0}).to_double()); }

    std::vector<std::unique_ptr<ScrollFrame>> frames;
    std::vector<tk::Widget> targets;
};

TEST_F(WheelGui, NotchesScrollTheFrameUnderThePointerOnce) {
    struct Case { int delta; int expected_top; };
    const Case steps[] = {
        {-120, 60},   // one notch down: 3 units of 20 px
        {-240, 180},  // two notches
        {30, 120},    // a small high-resolution step still moves one notch, up
        {-180, 240},  // 1.5 notches round to 2
        {300, 120},   // 2.5 notches round to 2
    };
    for (const auto& s : steps) {
        wheel(targets[1], s.delta, false, &top);  // the pointer decides, not the event's widget
        EXPECT_EQ(top_of(1), s.expected_top) << s.delta;
    }
    EXPECT_EQ(top_of(0), 0);
    EXPECT_EQ(top_of(2), 0);
}

TEST_F(WheelGui, ShiftScrollsSideways) {
    wheel(targets[2], -120, true);
    EXPECT_EQ(left_of(2), 60);
    EXPECT_EQ(top_of(2), 0);
    wheel(targets[2], 120, true);
    EXPECT_EQ(left_of(2), 0);
}

TEST_F(WheelGui, WidgetsWithTheirOwnWheelAndOtherWindowsAreLeftAlone) {
    auto text = targets[0].make("text", "", {"-width", 20, "-height", 3});
    text.place({"-x", 0, "-y", 0});
    auto combo = targets[0].make("ttk::combobox", "");
    combo.place({"-x", 0, "-y", 80});
    in->update();
    wheel(text, -120);
    wheel(combo, -120);
    EXPECT_EQ(top_of(0), 0);

    auto other = tk::Widget::root(*in).make("toplevel", "");
    in->call({"wm", "geometry", other.path(), "100x100+600+40"});
    ASSERT_TRUE(wait_for([&] { return other.winfo("viewable").to_bool(); }));
    in->update();
    wheel(other, -120);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(top_of(i), 0);
    other.destroy();
}

// The drop-down of a combo box is a toplevel of its own whose path lies under the combo box,
// so inside the tab by name only; its scroll bar (12 values, 10 shown) is no widget of the tab.
TEST_F(WheelGui, AnOpenDropDownIsNotTheTab) {
    auto combo = targets[0].make("ttk::combobox", "", {"-state", "readonly"});
    std::vector<tk::Obj> values;
    for (int i = 1; i <= 12; ++i) values.emplace_back(i);
    combo.configure({"-values", tk::Obj::list(values)});
    combo.place({"-x", 0, "-y", 0});
    in->update();
    in->call({"ttk::combobox::Post", combo.path()});
    const std::string popdown = combo.path() + ".popdown";
    ASSERT_TRUE(wait_for([&] { return in->call({"winfo", "viewable", popdown}).to_bool(); }));
    in->update();
    const tk::Widget list(*in, popdown + ".f.l");
    const tk::Widget bar(*in, popdown + ".f.sb");
    ASSERT_EQ(bar.winfo("manager").str(), "grid");

    wheel(bar, -120);
    wheel(list, -120);
    EXPECT_EQ(top_of(0), 0);
    // Tk's own bindings still move the list.
    EXPECT_GT(list.call({"yview"}).to_list().at(0).to_double(), 0.0);
    in->call({"ttk::combobox::Unpost", combo.path()});
}

}  // namespace
