// The tab's form variables read into the plain form and back, and the readers on them.
#include "skill_macro/ctrl_setting.h"
#include "skill_macro/form.h"
#include "skill_macro/skill_panel.h"

namespace skill_macro {

using skill_core::SLOTS;

// Takes a snapshot of the boxes as text, without checking it, so it works on a half-filled form. A
// new field must be added both here and in put_form(): if it is missed here it keeps its Form
// default, and the next load or reset would write that default over what the user entered.
Form SkillPanel::form() const {
    Form f;
    for (Slot s : SLOTS) {
        SlotForm& row = f[s];
        row.order = orders[s].get();
        row.prio = prios[s].get();
        row.fb = fbs[s].get();
        row.every = everys[s].get();
        row.hold = holds[s].get();
        row.wait = waits[s].get();
        row.follow_slot = follow_slot[s].get();
        row.follow_times = follow_times[s].get();
        row.ctrl_mode = ctrl_mode[s].get();
        row.ctrl_times = ctrl_times[s].get();
        row.ctrl_delay = ctrl_delay[s].get();
        row.ctrl_kind = ctrl_kind[s].get();
    }
    f.gap = gap.get();
    f.round_pause = round_pause.get();
    f.click_every = click_every.get();
    f.attack_on = attack_on.get();
    f.zero_ready = zero_ready.get();
    f.preview = preview.get();
    return f;
}

// Writes every variable, changed or not, so the caller should start from form() or a complete
// Form. Button labels are not touched; refresh_ctrl_text() has to follow.
void SkillPanel::put_form(const Form& f) const {
    for (Slot s : SLOTS) {
        const SlotForm& row = f[s];
        orders[s].set(row.order);
        prios[s].set(row.prio);
        fbs[s].set(row.fb);
        everys[s].set(row.every);
        holds[s].set(row.hold);
        waits[s].set(row.wait);
        follow_slot[s].set(row.follow_slot);
        follow_times[s].set(row.follow_times);
        ctrl_mode[s].set(row.ctrl_mode);
        ctrl_times[s].set(row.ctrl_times);
        ctrl_delay[s].set(row.ctrl_delay);
        ctrl_kind[s].set(row.ctrl_kind);
    }
    gap.set(f.gap);
    round_pause.set(f.round_pause);
    click_every.set(f.click_every);
    attack_on.set(f.attack_on);
    zero_ready.set(f.zero_ready);
    preview.set(f.preview);
}

// With no slot given all labels are redone, from one snapshot. It reads the stored areas and
// references as well, so call it after those are updated. A slot for which no text comes back
// keeps its old label.
void SkillPanel::refresh_ctrl_text(std::optional<Slot> slot) {
    const Form f = form();
    auto one = [&](Slot s) {
        if (const auto text = ctrl_button_text(f, ctrl_store(), s)) ctrl_label[s].set(*text);
    };
    if (slot) {
        one(*slot);
    } else {
        for (Slot s : SLOTS) one(s);
    }
}

}  // namespace skill_macro
