// The Left Ctrl dialog of the tab: what it shows, which frame follows the
// mode, the summon mode box and the Ctrl count, replacing an open dialog, and closing it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "skill_macro/counter_picker.h"
#include "skill_macro/counter_reference.h"
#include "skill_macro/skill_fixture.h"
#include "test_window/xtest.h"

namespace {

using skill_core::Slot;
using skill_ctrl::CtrlMode;
using skill_ctrl::ctrl_text;
using test_window::XInput;
using namespace skill_macro;

// Drives the Left Ctrl dialog through real Tk widgets and checks the panel variables behind them.
// The helpers build widget paths under the panel's current dialog, so after a second open they
// address the new window. Edits reach the slot's variables at once, while the slot's button text
// and the saved settings change only when the dialog is closed by its ok button or by the window
// manager. Tests therefore read three places: the widgets, the panel's variables and what was
// stored.
class CtrlDialogTest : public SkillTest {
protected:
    // Reuses the panel if the test already has one, so that a second call replaces the open dialog
    // instead of starting afresh. It waits until the window is viewable, because Tk maps it only
    // while events are being handled.
    SkillPanel& open(Slot slot) {
        SkillPanel& t = skill ? panel() : remake();
        t.open_ctrl(slot);
        EXPECT_TRUE(wait_for([&] { return t.dialog && t.dialog.winfo("viewable").to_bool(); }));
        return t;
    }
    std::string w(const std::string& rest) { return panel().dialog.path() + "." + rest; }
    std::string text(const std::string& rest) { return in->call({w(rest), "cget", "-text"}).str(); }
    void invoke(const std::string& rest) { in->call({w(rest), "invoke"}); }
    // The dialog's packed children by name, top to bottom.
    std::vector<std::string> packed() {
        std::vector<std::string> out;
        const std::string prefix = panel().dialog.path() + ".";
        // Tk lists packed children in packing order, so the result also checks the layout from top
        // to bottom. A mode frame that exists but is not packed is missing here, although its
        // widgets can still be read and invoked.
        for (const tk::Obj& p : in->call({"pack", "slaves", panel().dialog.path()}).to_list())
            out.push_back(p.str().substr(prefix.size()));
        return out;
    }
    // The expected order with the mode's own frame in the middle; an empty list stands for the
    // mode without Ctrl.
    std::vector<std::string> with(const std::vector<std::string>& middle) {
        std::vector<std::string> out{"heading", "mode_none", "mode_after", "mode_count", "mode_summon"};
        out.insert(out.end(), middle.begin(), middle.end());
        out.insert(out.end(), {"chain", "message", "ok"});
        return out;
    }
    CtrlDialog& dlg() { return *panel().ctrl_dialog; }
};

TEST_F(CtrlDialogTest, OpeningShowsTheSlotsSettingWithItsTexts) {
    // A leftover message is planted before opening, so the empty text checked below shows that
    // opening clears it.
    remake().dialog_msg.set("old");
    SkillPanel& t = open(Slot::Q);
    EXPECT_EQ(t.dialog_slot, Slot::Q);
    EXPECT_EQ(in->call({"wm", "title", t.dialog.path()}).str(), "Left Ctrl ของสกิล Q");
    EXPECT_EQ(in->call({"wm", "transient", t.dialog.path()}).str(), top.path());
    EXPECT_EQ(in->call({"wm", "resizable", t.dialog.path()}).str(), "0 0");
    EXPECT_EQ(text("heading"), "สกิล Q ต้องกด Left Ctrl ไหม");
    EXPECT_EQ(t.dialog_msg.get(), "");
    EXPECT_EQ(in->call({w("message"), "cget", "-textvariable"}).str(), t.dialog_msg.name());
    EXPECT_EQ(text("mode_none"), "ไม่ใช้ Ctrl");
    EXPECT_EQ(text("mode_summon"), "ป้อม / โทเทม (กด Ctrl เปลี่ยนโหมดหลังเรียก)");
    // The fresh form: no mode frame, the follow-up off, the hidden mode box on position 1.
    EXPECT_EQ(in->call({w("mode_none"), "instate", "selected"}).to_int(), 1);
    EXPECT_EQ(packed(), with({}));
    EXPECT_EQ(in->call({w("chain.follow.slot"), "get"}).str(), "ไม่กด");
    EXPECT_EQ(in->call({w("chain.follow.times"), "get"}).str(), "1");
    // The slot's own key Q is left out of its follow-up choices.
    EXPECT_EQ(in->call({w("chain.follow.slot"), "cget", "-values"}).str(), "ไม่กด R F C V G 1 2 3 4 5");
    EXPECT_EQ(dlg().mode_text.get(), "สเถียร (กด Ctrl 1 ครั้ง)");
    EXPECT_EQ(text("ok"), "ตกลง");
    EXPECT_EQ(text("count"), "เมื่อตัวนับบนจอเต็ม (เช่น 6/6)");
    EXPECT_EQ(text("count.pick.button"), "ลากกรอบครอบตัวนับ");
    EXPECT_EQ(text("summon"), "เรียกป้อม / โทเทม (มี UI \"CTRL สลับโหมด\" ขึ้นเมื่อเรียกออกมา)");
    EXPECT_EQ(text("summon.remember.button"), "จำ UI ตอนนี้");
    EXPECT_EQ(text("summon.kind.totem"), "โทเทม");
    EXPECT_EQ(text("after.delay.text"), "รอหลังกดสกิลกี่วินาที (เท่ากับเวลาร่ายจนจบ)");
}

// Each entry and box edits its own variable of the dialog's slot, nowhere else.
TEST_F(CtrlDialogTest, TheWidgetsEditTheSlotsVariables) {
    SkillPanel& t = open(Slot::K3);
    // Two of these entries share ctrl_times, one in the after frame and one in the count frame,
    // which is why a count carries over when the mode changes.
    const std::pair<const char*, const tk::StringVar*> entries[] = {
        {"after.delay.value", &t.ctrl_delay[Slot::K3]},  {"after.times.value", &t.ctrl_times[Slot::K3]},
        {"count.test.value", &t.ctrl_times[Slot::K3]},   {"chain.follow.times", &t.follow_times[Slot::K3]},
    };
    for (const auto& [path, var] : entries) {
        // Without the delete, inserting at index 0 would put the new text in front of the old
        // value, turning 1 into 7.51.
        in->call({w(path), "delete", 0, "end"});
        in->call({w(path), "insert", 0, "7.5"});
        EXPECT_EQ(var->get(), "7.5") << path;
    }
    invoke("summon.kind.totem");
    EXPECT_EQ(t.ctrl_kind[Slot::K3].get(), "totem");
    invoke("mode_after");
    EXPECT_EQ(t.ctrl_mode[Slot::K3].get(), ctrl_text(CtrlMode::After));
    EXPECT_EQ(in->call({w("chain.follow.slot"), "cget", "-values"}).str(), "ไม่กด Q R F C V G 1 2 4 5");
    EXPECT_EQ(t.form().slots[0], SlotForm{});  // slot Q untouched
}

TEST_F(CtrlDialogTest, TheModeFrameSitsAboveTheFollowUp) {
    open(Slot::F);
    // Each click starts from the frame the previous one left, so the order matters: count is
    // reached from after and from summon, and the last step must take the frame away without
    // adding another.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"mode_after", {"after"}}, {"mode_count", {"count"}}, {"mode_summon", {"summon"}},
        {"mode_count", {"count"}}, {"mode_none", {}},
    };
    for (const auto& [button, frames] : cases) {
        invoke(button);
        EXPECT_EQ(packed(), with(frames)) << button;
    }
}

// Choosing the summon mode turns the Ctrl count into a mode position at once.
TEST_F(CtrlDialogTest, TheSummonModeStoresAClampedPosition) {
    struct Case {
        const char* times;
        const char* shown;
        const char* stored;
    };
    // The count is cut to a whole number and limited to 0 to 2: 5 becomes 2, 1.9 becomes 1 and -3
    // becomes 0. Text that gives no finite number becomes 0.
    const Case cases[] = {
        {"5", "สไนเปอร์ (กด Ctrl 2 ครั้ง)", "2"},   {"1.9", "สเถียร (กด Ctrl 1 ครั้ง)", "1"},
        {"-3", "กวาดล้าง (กด Ctrl 0 ครั้ง)", "0"},  {"abc", "กวาดล้าง (กด Ctrl 0 ครั้ง)", "0"},
        {"inf", "กวาดล้าง (กด Ctrl 0 ครั้ง)", "0"}, {"", "กวาดล้าง (กด Ctrl 0 ครั้ง)", "0"},
    };
    SkillPanel& t = open(Slot::R);
    for (const Case& c : cases) {
        // Going back to no mode first makes each case a real switch into the summon mode with the
        // raw count in place.
        invoke("mode_none");
        t.ctrl_times[Slot::R].set(c.times);
        invoke("mode_summon");
        EXPECT_EQ(dlg().mode_text.get(), c.shown) << c.times;
        EXPECT_EQ(t.ctrl_times[Slot::R].get(), c.stored) << c.times;
    }

    // A slot already in the summon mode is normalised on opening.
    t.ctrl_mode[Slot::V].set(ctrl_text(CtrlMode::Summon));
    // No mode button is clicked for this slot, so the change from 7 to 2 must come from opening
    // alone.
    t.ctrl_times[Slot::V].set("7");
    open(Slot::V);
    EXPECT_EQ(t.ctrl_times[Slot::V].get(), "2");
    EXPECT_EQ(packed(), with({"summon"}));

    // Back to a counting mode, the position stays as the count.
    invoke("mode_count");
    EXPECT_EQ(in->call({w("count.test.value"), "get"}).str(), "2");
}

TEST_F(CtrlDialogTest, PickingAModeAndSwitchingTheKind) {
    SkillPanel& t = open(Slot::C);
    invoke("mode_summon");
    invoke("summon.kind.totem");
    // Tcl puts braces around list items that contain spaces, hence the braces in the expected
    // text.
    EXPECT_EQ(in->call({dlg().mode_box.path(), "cget", "-values"}).str(),
              "{ฮีล (กด Ctrl 0 ครั้ง)} {แทงค์ (กด Ctrl 1 ครั้ง)} {โจมตี (กด Ctrl 2 ครั้ง)}");
    // Setting the current index does not send the selection event, so the test generates it as a
    // user's choice would. Index 2 is also the number of Ctrl presses, so it is stored as 2.
    in->call({dlg().mode_box.path(), "current", 2});
    in->call({"event", "generate", dlg().mode_box.path(), "<<ComboboxSelected>>"});
    EXPECT_EQ(t.ctrl_times[Slot::C].get(), "2");
    // The position survives a change of kind; only the label for position 2 changes.
    invoke("summon.kind.turret");
    EXPECT_EQ(dlg().mode_text.get(), "สไนเปอร์ (กด Ctrl 2 ครั้ง)");
    EXPECT_EQ(t.ctrl_times[Slot::C].get(), "2");

    // A kind that is none lists the turret's modes.
    t.ctrl_kind[Slot::C].set("ป้อม");
    invoke("mode_summon");
    EXPECT_EQ(in->call({dlg().mode_box.path(), "cget", "-values"}).str(),
              "{กวาดล้าง (กด Ctrl 0 ครั้ง)} {สเถียร (กด Ctrl 1 ครั้ง)} {สไนเปอร์ (กด Ctrl 2 ครั้ง)}");
}

// The step buttons act for the dialog's own slot, in both frames.
TEST_F(CtrlDialogTest, TheStepButtonsActForTheDialogsSlot) {
    SkillPanel& t = open(Slot::G);
    // Both frames use the same child names for their steps. The dialog is still in the mode
    // without Ctrl, so neither frame is packed, yet invoke works on them.
    for (const char* frame : {"count", "summon"}) {
        invoke(std::string(frame) + ".remember.button");
        EXPECT_EQ(t.dialog_msg.get(), NEED_AREA) << frame;
        // Clearing the message makes sure the second NEED_AREA comes from the test button and is
        // not left from the remember button.
        t.dialog_msg.set("");
        invoke(std::string(frame) + ".test.button");
        EXPECT_EQ(t.dialog_msg.get(), NEED_AREA) << frame;
        invoke(std::string(frame) + ".pick.button");
        EXPECT_EQ(t.dialog_msg.get(), COUNTER_PICK_WAIT) << frame;
    }
    // Each pick adds one countdown, and the second click leaves the first in the list, so two
    // frames give two.
    EXPECT_EQ(t.ctrl_countdowns.size(), 2u);
    t.ctrl_countdowns.clear();
}

TEST_F(CtrlDialogTest, OpeningAnotherDropsTheFirstUnsaved) {
    SkillPanel& t = open(Slot::Q);
    // A copy of the handle is kept because t.dialog is about to name the new window.
    const tk::Widget first = t.dialog;
    invoke("mode_after");
    t.ctrl_delay[Slot::Q].set("2.5");
    open(Slot::R);
    EXPECT_FALSE(first.exists());
    EXPECT_EQ(t.dialog_slot, Slot::R);
    // Dropping the dialog neither refreshes the button nor saves, but the edited delay stays in
    // its variable, as the 2.5 below shows.
    EXPECT_EQ(t.ctrl_label[Slot::Q].get(), "ไม่ใช้");
    EXPECT_FALSE(stored());
    EXPECT_EQ(t.ctrl_delay[Slot::Q].get(), "2.5");
    // A dialog whose window went behind our back is replaced all the same.
    t.dialog.destroy();
    open(Slot::R);
    EXPECT_TRUE(t.dialog.exists());
    EXPECT_TRUE(failures.empty());
}

// "ตกลง" and the window's close button both refresh the slot's button and save.
TEST_F(CtrlDialogTest, OkAndTheCloseButtonSaveAlike) {
    XInput x;
    ASSERT_TRUE(x);
    for (bool by_button : {true, false}) {
        // Removing the settings file each round keeps the first round's save from satisfying the
        // check in the second.
        std::filesystem::remove(config());
        SkillPanel& t = open(Slot::K2);
        invoke("mode_after");
        // The delays differ so that the second label cannot be the one left by the first round.
        t.ctrl_delay[Slot::K2].set(by_button ? "2.5" : "3");
        t.follow_slot[Slot::K2].set("Q");
        const tk::Widget win = t.dialog;
        if (by_button)
            invoke("ok");
        else
            x.close_request(*in, win.path());
        // The close request travels through the X server, so events must be handled before the
        // window goes.
        ASSERT_TRUE(wait_for([&] { return !win.exists(); })) << by_button;
        EXPECT_FALSE(t.dialog);
        EXPECT_EQ(t.ctrl_label[Slot::K2].get(), std::string("หลังใช้ ") + (by_button ? "2.5" : "3") + " วิ · 1 ครั้ง → Q×1");
        EXPECT_EQ(t.status.get(), "บันทึกการตั้งค่าสกิลแล้ว");
        EXPECT_TRUE(stored());
    }
    // The settings come back after a restart.
    SkillPanel& again = remake();
    EXPECT_EQ(again.ctrl_label[Slot::K2].get(), "หลังใช้ 3 วิ · 1 ครั้ง → Q×1");
}

}  // namespace
