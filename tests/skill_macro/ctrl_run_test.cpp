// A count slot set up through the Left Ctrl dialog alone (its area dragged with real pointer
// events, its picture remembered from the game's screen), then a run on the in-memory
// platform in which Left Ctrl is tapped when the counter shows that picture and not otherwise.
#include <algorithm>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "skill_bar.h"
#include "skill_macro/counter_picker.h"
#include "skill_macro/counter_reference.h"
#include "skill_macro/skill_fixture.h"
#include "test_window/xtest.h"

namespace {

using platform::fake::Event;
using skill_bar::Tile;
using skill_core::Group;
using skill_core::Slot;
using test_window::XInput;
using namespace skill_macro;

constexpr platform::WindowId GAME = 7;
constexpr int GX = 100, GY = 50, LCTRL = 29;

class CtrlRunTest : public SkillTest {
protected:
    void SetUp() override {
        SkillTest::SetUp();
        if (!in) return;
        ASSERT_TRUE(x);
        os.add_window(GAME, 4242, {GX, GY, 1280, 720});
        os.set_foreground(GAME);
        show("3/6");
    }
    void TearDown() override {
        if (skill) skill->tick_timer.cancel();
        SkillTest::TearDown();
    }
    // Row "a" idle at (300, 600) of the client area, the counter at (1100, 50).
    void show(const std::string& text) {
        cv::Mat desk(1080, 1920, CV_8UC3, cv::Scalar(0, 0, 0));
        skill_bar::row({Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty}, 363)
            .copyTo(desk(cv::Rect(GX + 300, GY + 600, 363, 55)));
        cv::Mat counter = desk(cv::Rect(GX + 1100, GY + 50, 90, 40));
        counter.setTo(cv::Scalar(20, 20, 20));
        cv::putText(counter, text, {8, 30}, cv::FONT_HERSHEY_SIMPLEX, 0.9, cv::Scalar(240, 240, 240), 2);
        os.set_desktop(desk);
    }
    std::string w(const std::string& rest) { return panel().dialog.path() + "." + rest; }
    void invoke(const std::string& rest) { in->call({w(rest), "invoke"}); }
    bool dialog_says(const std::string& text) { return wait_for([&] { return panel().dialog_msg.get() == text; }); }

    // Ticks every 30 ms of the fake clock for `seconds`.
    void run_for(double seconds) {
        const double end = clock.monotonic() + seconds;
        while (clock.monotonic() < end - 1e-9) {
            clock.advance(0.03);
            panel().tick();
            panel().tick_timer.cancel();
        }
    }
    int ctrl_taps() const {
        const auto& ev = os.events();
        return static_cast<int>(std::count(ev.begin(), ev.end(), Event{Event::Key, LCTRL, true, true}));
    }

    XInput x;
};

TEST_F(CtrlRunTest, ADialogSetCounterDecidesTheTaps) {
    SkillPanel& t = remake();
    t.rois[Group::A] = {300 / 1280.0, 600 / 720.0, 363 / 1280.0, 55 / 720.0};

    // The dialog: the counting mode, then the three steps.
    in->call({frame.path() + ".tables.group_b.s3_ctrl", "invoke"});
    ASSERT_TRUE(wait_for([&] { return t.dialog && t.dialog.winfo("viewable").to_bool(); }));
    invoke("mode_count");
    invoke("count.pick.button");
    ASSERT_TRUE(wait_for([&] { return !t.counter_pickers.empty() && t.counter_pickers.back()->open(); }));
    const tk::Widget picker = t.counter_pickers.back()->window();
    ASSERT_TRUE(wait_for([&] { return picker.winfo("viewable").to_bool() && picker.winfo_int("rootx") == GX; }));
    x.pointer_to(GX + 1095, GY + 45);
    x.button(true);
    x.pointer_to(GX + 1150, GY + 70);
    x.pointer_to(GX + 1195, GY + 95);
    x.button(false);
    ASSERT_TRUE(wait_for([&] { return !picker.exists(); }));
    EXPECT_EQ(t.dialog_msg.get(), COUNTER_PICKED);
    ASSERT_EQ(t.ctrl_rois.count(Slot::K3), 1u);

    show("6/6");
    invoke("count.remember.button");
    ASSERT_TRUE(dialog_says(COUNTER_REMEMBERED)) << t.dialog_msg.get();
    invoke("count.test.button");
    ASSERT_TRUE(dialog_says("ตรงกับภาพที่จำไว้ (100%) → บอทจะกด Ctrl")) << t.dialog_msg.get();
    show("3/6");
    invoke("count.test.button");
    ASSERT_TRUE(wait_for([&] { return t.dialog_msg.get().rfind("ยังไม่ตรง (", 0) == 0; })) << t.dialog_msg.get();
    invoke("ok");
    EXPECT_EQ(t.ctrl_label[Slot::K3].get(), "ตามตัวนับ · 1 ครั้ง");

    // The run: slot 3 on a repeat time, so that it is used without reading the bar.
    t.everys[Slot::K3].set("100");
    t.preview.set(false);
    t.tick_timer.cancel();
    os.clear_events();
    t.start();
    ASSERT_NE(t.start_at, 0) << t.status.get();
    run_for(3.1);
    ASSERT_TRUE(t.running) << t.status.get();
    run_for(1.5);
    EXPECT_EQ(ctrl_taps(), 0);  // the counter is not full yet

    show("6/6");
    run_for(1.0);
    EXPECT_EQ(ctrl_taps(), 1);
    run_for(1.5);
    EXPECT_EQ(ctrl_taps(), 1);  // still full: no second tap

    // It falls back and fills again: one more tap.
    show("3/6");
    run_for(1.0);
    EXPECT_EQ(ctrl_taps(), 1);
    show("6/6");
    run_for(1.0);
    EXPECT_EQ(ctrl_taps(), 2);
    EXPECT_TRUE(t.running) << t.status.get();
    t.stop();
    EXPECT_FALSE(os.held(LCTRL));
    EXPECT_TRUE(failures.empty());
}

}  // namespace
