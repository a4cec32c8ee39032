#pragma once
// The Left Ctrl dialog of one slot: whether and when Left Ctrl is tapped after the slot's
// skill, the counter or summon-panel area and reference behind it, and the follow-up skill.
// Its widgets are bound straight to the tab's per-slot variables, so every edit is in the form
// at once; closing it refreshes the slot's button and saves. GUI thread.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "skill_core/vocabulary.h"
#include "skill_ctrl/ctrl_setting.h"
#include "tk/interp.h"
#include "tk/variable.h"
#include "tk/widget.h"

namespace skill_macro {

class SkillPanel;

// The summon mode box's entries for a kind, "name (กด Ctrl n ครั้ง)" with n counted from 0;
// a kind that is none reads as the turret.
std::vector<std::string> summon_mode_labels(std::string_view kind);

// The summon mode a Ctrl count names: the number truncated toward zero and clamped to
// 0..MAX_PRESSES; 0 for a text that is no finite number.
int summon_position(std::string_view times);

// The follow-up choices of a slot: "ไม่กด", then every other slot in SLOTS order.
std::vector<std::string> follow_choices(skill_core::Slot slot);

// One open dialog: its widgets and the commands wired to them. It lives until the next
// dialog is opened, so a handler never outlives the object it runs in.
class CtrlDialog {
public:
    CtrlDialog(SkillPanel& tab, skill_core::Slot slot);
    CtrlDialog(const CtrlDialog&) = delete;
    CtrlDialog& operator=(const CtrlDialog&) = delete;

    skill_core::Slot slot() const { return slot_; }
    tk::Widget window;
    std::map<skill_ctrl::CtrlMode, tk::Widget> frames;  // after, count, summon
    tk::Widget chain;
    tk::Widget message;
    tk::Widget mode_box;  // the summon mode box
    tk::StringVar mode_text;

    void show_mode();
    std::vector<std::string> mode_labels() const;
    void sync_modes();
    void pick_mode();
    void change_kind();
    void show_chain();
    void done();

private:
    // The heading and the mode choices, then one frame a Left Ctrl mode (shown only in that
    // mode), the follow-up, the message line and the button.
    void build();
    tk::Widget build_after();   // after a fixed time
    tk::Widget build_count();   // when the on-screen counter shows the remembered picture
    tk::Widget build_summon();  // a summoned turret or totem switched to a chosen mode
    void build_chain();
    tk::Obj command(void (CtrlDialog::*fn)(), const char* what);
    tk::Obj call_out(void (SkillPanel::*fn)(skill_core::Slot), const char* what);

    SkillPanel& tab_;
    skill_core::Slot slot_;
    std::vector<tk::Command> handlers_;
};

}  // namespace skill_macro
