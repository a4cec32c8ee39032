// The row picker's window under real pointer and key events.
#include "skill_macro/bar_picker.h"
#include "skill_macro/area_checks.h"

#include <gtest/gtest.h>

#include "core/user_error.h"
#include "game_window/game_window.h"
#include "platform/fake/fake_platform.h"
#include "tk/testing.h"
#include "test_window/xtest.h"

namespace {

using skill_core::Group;
using test_window::XInput;
using namespace skill_macro;

constexpr platform::WindowId GAME = 7;
// The game's client area on the screen; canvas pixels are screen pixels minus its corner.
constexpr int GX = 100, GY = 50, GW = 1280, GH = 720;

class BarPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        in = tk::testing::shared_interp();
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        ASSERT_TRUE(x);
        in->set_error_handler([this](const tk::Failure& f) { failures.push_back(f.type + ": " + f.message); });
        parent = tk::Widget::root(*in).make("toplevel", in->unique_name("main"));
        in->call({"wm", "withdraw", parent.path()});
        os.add_window(GAME, 4242, {GX, GY, GW, GH});
        os.set_foreground(GAME);
        os.set_desktop(cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(40, 60, 80)));
    }
    void TearDown() override {
        if (!in) return;
        picker.reset();
        if (parent.exists()) parent.destroy();
        in->update();
        in->set_error_handler(nullptr);
        EXPECT_TRUE(failures.empty()) << failures.front();
    }

    bool wait_for(const std::function<bool()>& done) { return in->run_until(done, 10.0); }

    BarPicker& open(Group group, std::vector<core::Area> food = {}, std::optional<core::Area> other = std::nullopt) {
        BarPicker::Hooks hooks;
        hooks.touches_food = [food](const core::Area& roi) {
            const FoodSide side{food, {}};
            return overlaps_food(roi, &side);
        };
        hooks.store = [this](const core::Area& roi) { stored.push_back(roi); };
        hooks.refused = [this](const std::string& text) { refusals.push_back(text); };
        picker = open_bar_picker(parent, os, true, group, food, other, std::move(hooks));
        const tk::Widget top = picker->window();
        EXPECT_TRUE(wait_for([&] {
            return top.winfo("viewable").to_bool() && top.winfo_int("rootx") == GX && top.winfo_int("rooty") == GY &&
                   top.winfo_int("width") == GW && top.winfo_int("height") == GH;
        }));
        return *picker;
    }
    std::vector<std::string> items(const char* colour) {
        std::vector<std::string> out;
        for (const tk::Obj& id : picker->canvas().call({"find", "all"}).to_list())
            if (picker->canvas().call({"type", id}).str() == "rectangle" &&
                picker->canvas().call({"itemcget", id, "-outline"}).str() == colour)
                out.push_back(id.str());
        return out;
    }
    std::string coords(const std::string& item) { return picker->canvas().call({"coords", item}).str(); }
    void drag(int x0, int y0, int x1, int y1) {
        x.pointer_to(x0, y0);
        x.button(true);
        ASSERT_TRUE(wait_for([&] { return items("cyan").size() == 1; }));
        x.pointer_to((x0 + x1) / 2, (y0 + y1) / 2);
        x.pointer_to(x1, y1);
    }
    bool closed() {
        return wait_for([&] { return !picker->open(); });
    }

    tk::Interp* in = nullptr;
    XInput x;
    platform::fake::FakePlatform os;
    tk::Widget parent;
    std::unique_ptr<BarPicker> picker;
    std::vector<core::Area> stored;
    std::vector<std::string> refusals;
    std::vector<std::string> failures;
};

// Either way round, the same area in fractions of the client area; the live hint and the drawn
// rectangle follow the pointer, and the window closes once the area is taken.
TEST_F(BarPickerTest, ADragEitherWayStoresTheSameArea) {
    const struct {
        int x0, y0, x1, y1;
    } drags[] = {{GX + 200, GY + 550, GX + 563, GY + 605}, {GX + 563, GY + 605, GX + 200, GY + 550}};
    for (const auto& d : drags) {
        BarPicker& p = open(Group::A);
        EXPECT_EQ(p.hint(), "");
        drag(d.x0, d.y0, d.x1, d.y1);
        EXPECT_TRUE(wait_for([&] { return p.hint() == "กรอบ 363×55 px · ปล่อยเมาส์เพื่อยืนยัน"; })) << p.hint();
        EXPECT_EQ(p.hint_fill(), "lime");
        EXPECT_EQ(coords(items("cyan").at(0)), "200.0 550.0 563.0 605.0");
        x.button(false);
        ASSERT_TRUE(closed());
    }
    const core::Area want{200.0 / GW, 550.0 / GH, 363.0 / GW, 55.0 / GH};
    EXPECT_EQ(stored, (std::vector<core::Area>{want, want}));
    EXPECT_TRUE(refusals.empty());
}

// Past the window's edge the rectangle is drawn where the pointer is, measured at the edge.
TEST_F(BarPickerTest, ADragPastTheEdgeEndsAtTheEdge) {
    open(Group::A);
    drag(GX + 1000, GY + 600, GX + 1500, GY + 655);
    EXPECT_TRUE(wait_for([&] { return coords(items("cyan").at(0)) == "1000.0 600.0 1500.0 655.0"; }));
    x.button(false);
    ASSERT_TRUE(closed());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0] + stored[0][2], 1.0);
    EXPECT_EQ(stored[0][2] * GW, 280.0);
}

// A click is a rectangle 0 pixels high: refused, the window stays for another try, and a new
// press replaces the old rectangle while the red hint stays until the pointer moves.
TEST_F(BarPickerTest, ARefusedReleaseKeepsTheWindowForAnotherTry) {
    BarPicker& p = open(Group::A);
    x.pointer_to(GX + 400, GY + 300);
    x.button(true);
    x.button(false);
    const std::string issue = "สูง 0 px ไม่เหมาะ (ควรประมาณ 30–120 px ตามขนาดช่องสกิล)";
    ASSERT_TRUE(wait_for([&] { return refusals.size() == 1; }));
    EXPECT_EQ(refusals[0], "เลือกแถบ Q R F C V G ไม่ผ่าน: " + issue);
    EXPECT_EQ(p.hint(), "ยังไม่ผ่าน: " + issue + "\nลากใหม่ได้เลย (Esc = ยกเลิก)");
    EXPECT_EQ(p.hint_fill(), "red");
    EXPECT_TRUE(p.open());

    // A too-narrow drag, then a good one from a new press.
    drag(GX + 100, GY + 100, GX + 150, GY + 150);
    EXPECT_TRUE(wait_for([&] { return p.hint_fill() == "orange"; }));
    x.button(false);
    ASSERT_TRUE(wait_for([&] { return refusals.size() == 2; }));
    EXPECT_NE(refusals[1].find("ไม่ตรงรูปแถว"), std::string::npos) << refusals[1];
    x.pointer_to(GX + 500, GY + 500);
    x.button(true);
    ASSERT_TRUE(wait_for([&] { return coords(items("cyan").at(0)) == "500.0 500.0 500.0 500.0"; }));
    EXPECT_EQ(items("cyan").size(), 1u);
    EXPECT_EQ(p.hint_fill(), "red");
    x.pointer_to(GX + 800, GY + 550);
    x.button(false);
    ASSERT_TRUE(closed());
    EXPECT_EQ(stored.size(), 1u);
}

TEST_F(BarPickerTest, FoodAreasAreOutlinedAndRefusedTheOtherRowIsNot) {
    const core::Area food{0.5, 0.5, 0.1, 0.1};
    const core::Area other{0.125, 0.75, 0.25, 0.0625};
    BarPicker& p = open(Group::B, {food, {0.9, 0.9, 0.5, 0.5}}, other);
    // The broken food area is not drawn.
    ASSERT_EQ(items("red").size(), 1u);
    EXPECT_EQ(coords(items("red")[0]), "640.0 360.0 768.0 432.0");
    ASSERT_EQ(items("lime").size(), 1u);
    EXPECT_EQ(coords(items("lime")[0]), "160.0 540.0 480.0 585.0");

    // Ending 2 pixels left of the food area: within the margin.
    drag(GX + 400, GY + 380, GX + 638, GY + 430);
    EXPECT_TRUE(wait_for([&] { return p.hint() == FOOD_TOUCH; })) << p.hint();
    x.button(false);
    ASSERT_TRUE(wait_for([&] { return refusals.size() == 1; }));
    EXPECT_EQ(refusals[0], std::string("เลือกแถบ 1 2 3 4 5 ไม่ผ่าน: ") + FOOD_TOUCH);

    // Right over the other row's area: taken.
    drag(GX + 150, GY + 580, GX + 400, GY + 630);
    x.button(false);
    ASSERT_TRUE(closed());
    EXPECT_EQ(stored.size(), 1u);
}

// Escape (before or during a drag), a close request and a release with no press since the
// window opened all store nothing.
TEST_F(BarPickerTest, EscapeCloseRequestAndAStrayReleaseStoreNothing) {
    enum { EscapeBefore, EscapeDuring, CloseRequest, StrayRelease };
    for (int way : {EscapeBefore, EscapeDuring, CloseRequest, StrayRelease}) {
        BarPicker& p = open(Group::A);
        if (way == StrayRelease) {
            in->call({"event", "generate", p.canvas().path(), "<B1-Motion>", "-x", 300, "-y", 300});
            in->call({"event", "generate", p.canvas().path(), "<ButtonRelease-1>", "-x", 400, "-y", 355});
            in->update();
            EXPECT_TRUE(p.open());
            EXPECT_EQ(p.hint(), "");
            p.close();
            continue;
        }
        // On X11 a borderless window gets keys while the pointer is over it.
        x.pointer_to(GX + 600, GY + 300);
        if (way == EscapeDuring) drag(GX + 200, GY + 550, GX + 563, GY + 605);
        if (way == CloseRequest) {
            x.close_request(*in, p.window().path());
        } else {
            ASSERT_TRUE(wait_for([&] { return in->call({"focus"}).str().rfind(p.window().path(), 0) == 0; }));
            x.escape();
        }
        EXPECT_TRUE(closed()) << way;
        x.button(false);
        in->update();
    }
    EXPECT_TRUE(stored.empty());
    EXPECT_TRUE(refusals.empty());
}

// Refusals before the window exists leave nothing on the screen; a failure once it exists
// takes the window down before the error goes on.
TEST_F(BarPickerTest, AFailedOpeningLeavesNoWindow) {
    auto children = [&] { return parent.winfo("children").to_list().size(); };
    os.add_window(8, os.own_pid(), {0, 0, 800, 600});
    os.set_foreground(8);
    try {
        open_bar_picker(parent, os, true, Group::A, {}, std::nullopt, {});
        ADD_FAILURE() << "opened over our own window";
    } catch (const core::UserError& e) {
        EXPECT_STREQ(e.what(), game_window::SWITCH_TO_GAME);
    }
    EXPECT_TRUE(os.grabs().empty());
    EXPECT_EQ(children(), 0u);

    // A picture the toolkit cannot show fails after the window was made.
    const cv::Mat wrong(GH, GW, CV_16UC3, cv::Scalar(0, 0, 0));
    EXPECT_ANY_THROW(BarPicker(parent, os, {GX, GY, GW, GH}, wrong, Group::A, {}, std::nullopt, {}));
    in->update();
    EXPECT_EQ(children(), 0u);
}

}  // namespace
