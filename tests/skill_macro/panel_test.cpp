// The Auto Skill tab built into the main window: its widgets and texts, the state of a fresh
// tab, commands bound to their own slot or row, the width breakpoint of the slot table, how the
// main window meets the tab, and pictures of the tab in both looks.
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "main_window/app_fixture.h"
#include "skill_macro/skill_panel.h"

namespace {

using skill_core::Slot;
using skill_macro::SkillPanel;

// Builds the main window and looks at the Auto Skill tab from outside, through Tk commands on
// widget paths, next to the panel's own variables. tab() creates the window on first use and has
// to run before path(), text_of() and grid_of(), which find widgets below the third notebook page.
// Buttons are pressed with "invoke", so the binding from widget to command is tested too. The last
// tests cover the layout at different widths, the link to fishing, closing, and screenshots of
// both looks.
class PanelTest : public AppTest {
protected:
    // Reuses the window if there is one, so repeated calls in a test give the same tab.
    SkillPanel& tab() {
        main_window::App& a = app ? *app : make();
        EXPECT_TRUE(a.skill);
        return *a.skill;
    }
    std::string path(const std::string& rest) { return app->pages[2]->inner().path() + "." + rest; }
    std::string text_of(const std::string& rest) { return in->call({path(rest), "cget", "-text"}).str(); }
    // "grid info" answers with a flat list of keys and values, such as "-row 5 -column 0", so the
    // loop steps by two. A key that is not there gives an empty string.
    std::string grid_of(const std::string& rest, const char* key) {
        const tk::Obj info = in->call({"grid", "info", path(rest)});
        const auto items = info.to_list();
        for (std::size_t i = 0; i + 1 < items.size(); i += 2)
            if (items[i].str() == key) return items[i + 1].str();
        return "";
    }
};

TEST_F(PanelTest, TabShowsEveryPartWithItsTexts) {
    SkillPanel& t = tab();
    EXPECT_EQ(text_of("title"), "สกิลอัตโนมัติ");
    EXPECT_EQ(text_of("steps.pick_a"), "เลือกแถบ Q R F C V G");
    EXPECT_EQ(text_of("steps.pick_b"), "เลือกแถบ 1 2 3 4 5");
    EXPECT_EQ(text_of("steps.test"), "ทดสอบการตรวจจับ");
    EXPECT_EQ(text_of("steps.toggle"), "เริ่ม/หยุด (Ctrl+F9)");
    EXPECT_EQ(text_of("presets.row.load"), "โหลด");
    EXPECT_EQ(text_of("presets.row.import"), "นำเข้าไฟล์…");
    EXPECT_EQ(text_of("tables.group_a"), "แถบ Q R F C V G");
    EXPECT_EQ(text_of("tables.group_b"), "แถบ 1 2 3 4 5");
    for (const char* g : {"group_a", "group_b"}) {
        EXPECT_EQ(in->call({path(std::string("tables.") + g), "cget", "-style"}).str(), "Tight.TLabelframe");
        EXPECT_EQ(text_of(std::string("tables.") + g + ".head1"), "ลำดับ\n(0=ปิด)");
        EXPECT_EQ(text_of(std::string("tables.") + g + ".head7"), "Left Ctrl\n(กดเพื่อตั้ง)");
    }
    // Six slot rows under Q R F C V G and five under 1 2 3 4 5, nine columns each.
    EXPECT_EQ(in->call({"grid", "size", path("tables.group_a")}).str(), "9 7");
    EXPECT_EQ(in->call({"grid", "size", path("tables.group_b")}).str(), "9 6");
    EXPECT_EQ(text_of("tables.group_b.s5_key"), "5");
    // The heading takes row 0, so the fifth slot is in row 5.
    EXPECT_EQ(grid_of("tables.group_b.s5_key", "-row"), "5");
    EXPECT_EQ(in->call({path("tables.group_a.sQ_order"), "cget", "-to"}).to_double(), 99.0);
    EXPECT_EQ(text_of("buttons.start"), "Start");
    EXPECT_EQ(text_of("buttons.reset"), "คืนค่าเริ่มต้น");
    EXPECT_EQ(in->call({t.preset_box.path(), "cget", "-state"}).str(), "readonly");

    // A fresh tab without a settings file.
    EXPECT_EQ(t.form(), skill_macro::Form{});
    EXPECT_EQ(t.status.get(), skill_macro::START_STATUS);
    EXPECT_EQ(t.summary.get(), "ยังไม่ได้อ่านแถบสกิล");
    EXPECT_EQ(t.roi_text[skill_core::Group::A].get(), "ยังไม่เลือก");
    EXPECT_EQ(t.roi_text[skill_core::Group::B].get(), "ยังไม่เลือก");
    for (Slot s : skill_core::SLOTS) {
        EXPECT_EQ(t.slot_text[s].get(), "-");
        EXPECT_EQ(t.ctrl_label[s].get(), "ไม่ใช้");
    }
    EXPECT_EQ(in->call({path("tables.group_a.sQ_ctrl"), "cget", "-text"}).str(), "ไม่ใช้");
    // Tcl puts braces around list items that contain spaces.
    EXPECT_EQ(in->call({t.preset_box.path(), "cget", "-values"}).str(),
              "{1 · (ว่าง)} {2 · (ว่าง)} {3 · (ว่าง)} {4 · (ว่าง)}");
    EXPECT_EQ(t.preset_pick.get(), "1 · (ว่าง)");
    EXPECT_FALSE(t.running);
    EXPECT_EQ(t.start_at, 0);
    EXPECT_FALSE(t.closed);
    EXPECT_EQ(t.config_path, dir / "skill-macro.json");
}

TEST_F(PanelTest, FormVariablesRoundTripThroughThePlainForm) {
    SkillPanel& t = tab();
    skill_macro::Form f;
    f[Slot::K3].order = "4";
    f[Slot::K3].prio = true;
    f[Slot::K3].follow_slot = "Q";
    f.gap = "0.5";
    f.attack_on = true;
    f.preview = false;
    t.put_form(f);
    EXPECT_EQ(t.form(), f);
    EXPECT_EQ(t.orders[Slot::K3].get(), "4");
    const skill_macro::RunPlan plan = skill_macro::settings(t.form(), t.ctrl_store());
    // K3 is the only slot switched on, and it follows Q, so the plan has to watch Q although Q
    // itself is off.
    EXPECT_EQ(plan.watch, std::vector<Slot>{Slot::Q});
    t.refresh_ctrl_text(Slot::K3);
    // The follow count was left at its default of 1, which gives "Q×1".
    EXPECT_EQ(t.ctrl_label[Slot::K3].get(), "ไม่ใช้ → Q×1");
}

TEST_F(PanelTest, EachLeftCtrlButtonOpensItsOwnSlot) {
    SkillPanel& t = tab();
    // The first and last rows of both tables, where a button bound to the wrong slot would show.
    for (Slot s : {Slot::Q, Slot::G, Slot::K1, Slot::K5}) {
        const std::string group = skill_core::group_of(s) == skill_core::Group::A ? "group_a" : "group_b";
        in->call({path("tables." + group + ".s" + std::string(skill_core::slot_name(s)) + "_ctrl"), "invoke"});
        EXPECT_EQ(t.dialog_slot, s);
    }
}

TEST_F(PanelTest, AttackAndTrialBoxesStopButTheZeroBoxDoesNot) {
    SkillPanel& t = tab();
    // A marker text: if it is still there after the click, the command did not stop anything.
    t.status.set("x");
    in->call({path("settings.reading.zero"), "invoke"});
    EXPECT_EQ(t.status.get(), "x");
    EXPECT_FALSE(t.zero_ready.get());
    for (const char* box : {"settings.clicks.attack", "trial"}) {
        t.status.set("x");
        // A start time other than 0 stands for a countdown under way; stopping has to clear it.
        t.start_at = 12.0;
        in->call({path(box), "invoke"});
        EXPECT_EQ(t.status.get(), skill_macro::STOPPED_STATUS) << box;
        EXPECT_EQ(t.start_at, 0) << box;
    }
}

TEST_F(PanelTest, GroupTablesSideBySideFrom1240PixelsStackedBelow) {
    tab();
    struct Case {
        int width;
        const char* row;
        const char* column;
    };
    // Tries both sides of the limit, then goes back below it, so the change from side by side to
    // stacked is tested too.
    for (const Case& c : {Case{1239, "1", "0"}, Case{1240, "0", "1"}, Case{1000, "1", "0"}}) {
        in->call({"wm", "geometry", app->root.path(), std::to_string(c.width) + "x700"});
        // The new size reaches the tab through window events, so the layout is waited for and not
        // read at once.
        EXPECT_TRUE(wait_for([&] {
            return grid_of("tables.group_b", "-row") == c.row && grid_of("tables.group_b", "-column") == c.column;
        })) << c.width;
        EXPECT_EQ(grid_of("tables.group_a", "-row"), "0") << c.width;
        EXPECT_EQ(grid_of("tables.group_a", "-column"), "0") << c.width;
    }
}

TEST_F(PanelTest, FishingWaitsWhileAutoSkillCountsDown) {
    SkillPanel& t = tab();
    // Only the countdown is set, not running, so waiting to start is already enough to block
    // fishing.
    t.start_at = 5.0;
    app->fishing->run().start();
    EXPECT_EQ(app->fishing->status.get(), "ปิดโหมดสกิลอัตโนมัติก่อน (Ctrl+F9) จึงเริ่มตกปลาได้");
    // The refused start must not leave a countdown of its own.
    EXPECT_EQ(app->fishing->run().state().start_at, 0);
}

TEST_F(PanelTest, ClosingTheWindowClosesTheTab) {
    tab();
    // A second owner keeps the panel alive after the window closes, so its state can still be
    // read.
    std::shared_ptr<SkillPanel> kept = app->skill;
    app->close();
    EXPECT_TRUE(kept->closed);
    // The tick that was due runs once more and arms no other.
    EXPECT_TRUE(wait_for([&] { return !kept->tick_timer.pending(); }));
    in->update();
    // Checked again after more events were handled, to catch a timer armed late.
    EXPECT_FALSE(kept->tick_timer.pending());
}

// Pictures of the tab for a person to look at, in both looks, with the window tall enough to
// show all of it.
TEST_F(PanelTest, ScreenshotsInBothLooks) {
    // The window under test stays on the in-memory platform; the real one is needed only to grab
    // pixels from the screen.
    auto real = platform::make_platform();
    const std::filesystem::path out = std::filesystem::path(PELQ_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(out);
    for (const char* look : {"light", "dark"}) {
        // Written before make(), because the window picks its look while it is built.
        core::write_file_atomic(dir / "ui-theme.json", std::string("{\"mode\": \"") + look + "\"}");
        main_window::App& a = make();
        ASSERT_EQ(a.theme->mode(), look);
        in->call({"wm", "geometry", a.root.path(), "1250x1060+0+0"});
        // The grab takes what is visible on the screen, so another window on top would end up in
        // the picture.
        in->call({"raise", a.root.path()});
        a.notebook.call({"select", 2});
        const tk::Widget& page = a.pages[2]->canvas();
        const std::string help = path("help");
        // Waits until the layout has settled: the asked height is reached, the page is visible,
        // the notebook fills its frame, the help text has left the wrap length of 500, and the
        // tables are side by side, as 1250 is above the limit of 1240.
        ASSERT_TRUE(wait_for([&] {
            in->update();
            return a.root.winfo_int("height") == 1060 && a.holder->ready() && !a.holder->waiting() &&
                   page.winfo("viewable").to_bool() &&
                   a.notebook.winfo_int("width") == a.holder->frame().winfo_int("width") &&
                   in->call({help, "cget", "-wraplength"}).str() != "500" &&
                   grid_of("tables.group_b", "-column") == "1";
        }));
        const int x = a.root.winfo_int("rootx"), y = a.root.winfo_int("rooty");
        // The area is given as left, top, right and bottom, so width and height are added to the
        // corner.
        const cv::Mat rgb = real->grab({x, y, x + a.root.winfo_int("width"), y + a.root.winfo_int("height")});
        cv::Mat bgr;
        // imwrite() expects blue first; without this step red and blue would be swapped in the
        // file.
        cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
        const auto file = out / (std::string("auto-skill-") + look + ".png");
        ASSERT_TRUE(cv::imwrite(file.string(), bgr)) << file;
        // The window has to be gone before the next round builds one with the other look.
        a.root.destroy();
        app.reset();
    }
}

}  // namespace
