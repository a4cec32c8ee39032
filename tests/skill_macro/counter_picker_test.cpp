// The counter and summon-panel area picker through the tab, under real pointer and key events:
// the countdown and when it opens nothing, the drawn outlines, the live checks, what an
// accepted box changes, and what a refused one or Escape leaves alone.
#include <gtest/gtest.h>

#include "game_window/game_window.h"
#include "skill_macro/counter_picker.h"
#include "skill_macro/skill_fixture.h"
#include "test_window/xtest.h"

namespace {

using skill_core::Group;
using skill_core::Slot;
using skill_ctrl::CtrlMode;
using skill_ctrl::ctrl_text;
using test_window::XInput;
using namespace skill_macro;

constexpr platform::WindowId GAME = 7;
constexpr platform::WindowId OURS = 8;
constexpr int GX = 100, GY = 50, GW = 1280, GH = 720;

class CounterPickerTest : public SkillTest {
protected:
    void SetUp() override {
        SkillTest::SetUp();
        if (!in) return;
        ASSERT_TRUE(x);
        os.add_window(GAME, 4242, {GX, GY, GW, GH});
        os.add_window(OURS, os.own_pid(), {0, 0, 780, 390});
        os.set_foreground(GAME);
        os.set_desktop(cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(30, 40, 50)));
    }
    // The tab's loop does not run: the tests set the run flags themselves.
    SkillPanel& tab() {
        if (!skill) {
            remake();
            panel().tick_timer.cancel();
        }
        return panel();
    }
    bool waits_done() {
        return wait_for([&] {
            for (const tk::Timer& t : tab().ctrl_countdowns)
                if (t.pending()) return false;
            return true;
        });
    }
    // Presses step 1 and waits for the picker to lie over the game.
    CounterPicker& pick(Slot slot) {
        SkillPanel& t = tab();
        t.pick_counter(slot);
        EXPECT_EQ(t.dialog_msg.get(), COUNTER_PICK_WAIT);
        EXPECT_TRUE(wait_for([&] { return !t.counter_pickers.empty() && t.counter_pickers.back()->open(); }));
        CounterPicker& p = *t.counter_pickers.back();
        const tk::Widget top = p.window();
        EXPECT_TRUE(wait_for([&] {
            return top.winfo("viewable").to_bool() && top.winfo_int("rootx") == GX && top.winfo_int("rooty") == GY &&
                   top.winfo_int("width") == GW && top.winfo_int("height") == GH;
        }));
        return p;
    }
    std::vector<std::string> items(CounterPicker& p, const char* type, const char* colour_option,
                                   const char* colour) {
        std::vector<std::string> out;
        for (const tk::Obj& id : p.canvas().call({"find", "all"}).to_list())
            if (p.canvas().call({"type", id}).str() == type &&
                p.canvas().call({"itemcget", id, colour_option}).str() == colour)
                out.push_back(id.str());
        return out;
    }
    std::string coords(CounterPicker& p, const std::string& item) { return p.canvas().call({"coords", item}).str(); }
    // Press at one client point, move through the middle to another, and hold.
    void drag(CounterPicker& p, int x0, int y0, int x1, int y1) {
        x.pointer_to(GX + x0, GY + y0);
        x.button(true);
        ASSERT_TRUE(wait_for([&] { return items(p, "rectangle", "-outline", "cyan").size() == 1; }));
        x.pointer_to(GX + (x0 + x1) / 2, GY + (y0 + y1) / 2);
        x.pointer_to(GX + x1, GY + y1);
    }
    bool hint_is(CounterPicker& p, const std::string& fill, const std::string& text) {
        return wait_for([&] { return p.hint_fill() == fill && p.hint() == text; });
    }

    XInput x;
};

TEST_F(CounterPickerTest, AnAcceptedBoxReplacesTheAreaAndDropsTheReference) {
    SkillPanel& t = tab();
    t.ctrl_mode[Slot::F].set(ctrl_text(CtrlMode::Count));
    t.ctrl_times[Slot::F].set("2");
    t.ctrl_rois[Slot::F] = {0.1, 0.1, 0.05, 0.03};
    t.ctrl_refs[Slot::F] = skill_ctrl::CounterPicture{8, 8, "AAAAAAAAAAA="};
    t.ref_shapes[Slot::F] = std::nullopt;
    t.rois[Group::A] = {0.25, 0.75, 0.25, 0.0625};
    CounterPicker& p = pick(Slot::F);
    const std::vector<std::string> text = items(p, "text", "-fill", "yellow");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(p.canvas().call({"itemcget", text[0], "-text"}).str(),
              "ลากครอบเฉพาะตัวเลขตัวนับของสกิล F (เช่น 0/6) · Esc ยกเลิก\n"
              "กรอบแดง = อาหาร/น้ำ · เขียว = แถบสกิล (ห้ามทับ)");
    const auto rows = items(p, "rectangle", "-outline", "lime");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(coords(p, rows[0]), "320.0 540.0 640.0 585.0");
    EXPECT_EQ(p.canvas().cget("-cursor").str(), "cross");

    // Drawn up and to the left, over the slot's own old area.
    drag(p, 260, 110, 140, 80);
    EXPECT_TRUE(hint_is(p, "lime", "กรอบ 120×30 px · ปล่อยเมาส์เพื่อยืนยัน")) << p.hint();
    x.button(false);
    ASSERT_TRUE(wait_for([&] { return !p.open(); }));
    EXPECT_EQ(t.ctrl_rois[Slot::F], (core::Area{140.0 / GW, 80.0 / GH, 120.0 / GW, 30.0 / GH}));
    EXPECT_EQ(t.ctrl_refs.count(Slot::F), 0u);
    EXPECT_EQ(t.ref_shapes.count(Slot::F), 0u);
    EXPECT_EQ(t.ctrl_label[Slot::F].get(), "ตัวนับ: ยังตั้งไม่ครบ");
    EXPECT_EQ(t.dialog_msg.get(), COUNTER_PICKED);
    EXPECT_EQ(t.status.get(), "บันทึกการตั้งค่าสกิลแล้ว");
    EXPECT_TRUE(stored());
    EXPECT_TRUE(failures.empty());
}

// A click is a box of 0 x 0: refused in red with the picker left open; a box over the skill
// bar or another slot's area is refused live and on release; Escape then stores nothing.
TEST_F(CounterPickerTest, RefusedBoxesKeepThePickerOpenAndEscapeLeavesTheSlotAlone) {
    SkillPanel& t = tab();
    const core::Area mine{0.5, 0.1, 0.05, 0.03};
    t.ctrl_rois[Slot::Q] = mine;
    t.ctrl_refs[Slot::Q] = skill_summon::HeaderRef{0.5, 0.2};
    t.ctrl_rois[Slot::K1] = {400.0 / GW, 200.0 / GH, 100.0 / GW, 30.0 / GH};
    t.ctrl_mode[Slot::K1].set(ctrl_text(skill_ctrl::CTRL_MODES[0]));  // its area still counts
    t.rois[Group::B] = {700.0 / GW, 600.0 / GH, 300.0 / GW, 55.0 / GH};
    CounterPicker& p = pick(Slot::Q);

    x.pointer_to(GX + 600, GY + 300);
    x.button(true);
    x.button(false);
    EXPECT_TRUE(hint_is(p, "red", "ยังไม่ผ่าน: กรอบเล็กเกินไป (0×0 px)\nลากใหม่ได้เลย (Esc = ยกเลิก)")) << p.hint();
    EXPECT_TRUE(p.open());

    const struct {
        int x0, y0, x1, y1;
        const char* why;
    } refused[] = {
        {650, 580, 750, 610, "กรอบทับกับแถบสกิล"},
        {450, 220, 520, 250, "กรอบทับกับพื้นที่ของสกิลอื่น"},
        {100, 100, 600, 140, "กรอบใหญ่เกินไป · ให้ครอบเฉพาะตัวเลข เช่น 0/6"},
    };
    for (const auto& r : refused) {
        drag(p, r.x0, r.y0, r.x1, r.y1);
        EXPECT_TRUE(hint_is(p, "orange", r.why)) << p.hint();
        x.button(false);
        EXPECT_TRUE(hint_is(p, "red", std::string("ยังไม่ผ่าน: ") + r.why + "\nลากใหม่ได้เลย (Esc = ยกเลิก)"));
        EXPECT_EQ(items(p, "rectangle", "-outline", "cyan").size(), 1u);
    }
    ASSERT_TRUE(wait_for([&] { return in->call({"focus"}).str().rfind(p.window().path(), 0) == 0; }));
    x.escape();
    ASSERT_TRUE(wait_for([&] { return !p.open(); }));
    EXPECT_EQ(t.ctrl_rois[Slot::Q], mine);
    EXPECT_EQ(t.ctrl_refs.count(Slot::Q), 1u);
    EXPECT_EQ(t.dialog_msg.get(), COUNTER_PICK_WAIT);
    EXPECT_FALSE(stored());
}

// The mode chosen while the picker is open decides the limits and the closing message; the
// instructions drawn at opening stay.
TEST_F(CounterPickerTest, TheModeNowDecidesTheLimits) {
    SkillPanel& t = tab();
    t.ctrl_mode[Slot::V].set(ctrl_text(CtrlMode::Summon));
    CounterPicker& p = pick(Slot::V);
    const std::vector<std::string> text = items(p, "text", "-fill", "yellow");
    ASSERT_EQ(text.size(), 1u);
    const std::string drawn = p.canvas().call({"itemcget", text[0], "-text"}).str();
    EXPECT_EQ(drawn.substr(0, drawn.find(" · ")), "ลากครอบ UI สลับโหมดของป้อม/โทเทม สกิล V");
    drag(p, 100, 100, 600, 200);
    EXPECT_TRUE(hint_is(p, "lime", "กรอบ 500×100 px · ปล่อยเมาส์เพื่อยืนยัน")) << p.hint();
    t.ctrl_mode[Slot::V].set(ctrl_text(CtrlMode::Count));
    x.pointer_to(GX + 601, GY + 200);
    EXPECT_TRUE(hint_is(p, "orange", "กรอบใหญ่เกินไป · ให้ครอบเฉพาะตัวเลข เช่น 0/6")) << p.hint();
    t.ctrl_mode[Slot::V].set(ctrl_text(CtrlMode::Summon));
    // Past the right edge the drawn box follows the pointer; the measured one ends at the edge.
    x.pointer_to(GX + GW + 40, GY + 200);
    EXPECT_TRUE(wait_for([&] {
        return coords(p, items(p, "rectangle", "-outline", "cyan").at(0)) == "100.0 100.0 1320.0 200.0";
    }));
    EXPECT_TRUE(hint_is(p, "orange", "กรอบใหญ่เกินไป · ให้ครอบเฉพาะ UI สลับโหมดของป้อม/โทเทม")) << p.hint();
    x.pointer_to(GX + 500, GY + 200);
    x.button(false);
    ASSERT_TRUE(wait_for([&] { return !p.open(); }));
    EXPECT_EQ(t.dialog_msg.get(), PANEL_PICKED);
    EXPECT_EQ(t.ctrl_rois[Slot::V], (core::Area{100.0 / GW, 100.0 / GH, 400.0 / GW, 100.0 / GH}));
    EXPECT_EQ(t.ctrl_label[Slot::V].get(), "ป้อม: ยังตั้งไม่ครบ");
}

TEST_F(CounterPickerTest, WhenTheCountdownOpensNothing) {
    SkillPanel& t = tab();
    // Refused at the press while fishing or Auto Skill runs or counts down.
    struct Busy {
        bool* flag;
        double* at;
    };
    for (const Busy& b : {Busy{&fishing_runs, nullptr}, Busy{&fishing_counts_down, nullptr}, Busy{&t.running, nullptr},
                          Busy{nullptr, &t.start_at}}) {
        if (b.flag) *b.flag = true;
        if (b.at) *b.at = 5;
        t.dialog_msg.set("");
        t.pick_counter(Slot::R);
        EXPECT_EQ(t.dialog_msg.get(), COUNTER_PICK_BUSY);
        if (b.flag) *b.flag = false;
        if (b.at) *b.at = 0;
    }
    EXPECT_TRUE(t.ctrl_countdowns.empty());

    // Busy by the countdown's end: nothing opens and the countdown line stays.
    for (const Busy& b : {Busy{&fishing_counts_down, nullptr}, Busy{&t.running, nullptr}, Busy{nullptr, &t.start_at}}) {
        t.pick_counter(Slot::R);
        if (b.flag) *b.flag = true;
        if (b.at) *b.at = 5;
        ASSERT_TRUE(waits_done());
        if (b.flag) *b.flag = false;
        if (b.at) *b.at = 0;
        EXPECT_TRUE(t.counter_pickers.empty());
        EXPECT_EQ(t.dialog_msg.get(), COUNTER_PICK_WAIT);
    }
    EXPECT_TRUE(os.grabs().empty());

    // Our own window in front, or a game too small.
    t.pick_counter(Slot::R);
    os.set_foreground(OURS);
    ASSERT_TRUE(waits_done());
    EXPECT_EQ(t.dialog_msg.get(), game_window::SWITCH_TO_GAME);
    os.set_foreground(GAME);
    os.window(GAME).client = {GX, GY, 639, 480};
    t.pick_counter(Slot::R);
    ASSERT_TRUE(waits_done());
    EXPECT_EQ(t.dialog_msg.get(), game_window::TOO_SMALL);
    EXPECT_TRUE(t.counter_pickers.empty());
}

// A failure once the window exists takes it down before the error goes on.
TEST_F(CounterPickerTest, AFailedOpeningLeavesNoWindow) {
    tab();
    auto children = [&] { return top.winfo("children").to_list().size(); };
    const std::size_t before = children();
    const cv::Mat wrong(GH, GW, CV_16UC3, cv::Scalar(0, 0, 0));
    EXPECT_ANY_THROW(CounterPicker(top, os, {GX, GY, GW, GH}, wrong, "x", {}, {}, {}));
    in->update();
    EXPECT_EQ(children(), before);

    // Through the tab the reason lands in the dialog's line.
    os.set_grabber([](const platform::Box& b) { return cv::Mat(b.height(), b.width(), CV_16UC3, cv::Scalar(0)); });
    tab().pick_counter(Slot::Q);
    ASSERT_TRUE(waits_done());
    EXPECT_NE(tab().dialog_msg.get(), COUNTER_PICK_WAIT);
    EXPECT_EQ(children(), before);
}

}  // namespace
