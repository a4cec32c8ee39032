#pragma once
// The Auto Skill form as plain data, and the readers that check it and turn it into the plan
// of a run. Every entry is held as the text the user typed (a tick box as a flag); only these
// readers make numbers of them. Each reader either returns its value or throws
// core::UserError with the Thai message that names the field (and the slot); none changes
// anything, so equal forms give equal results. Pure: no Tk, no OS.
//
// The tab (SkillPanel) reads its Tk variables into a Form and hands it here; tests build a
// Form directly.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/area.h"
#include "skill_core/vocabulary.h"
#include "skill_macro/constants.h"
#include "skill_ctrl/ctrl_setting.h"
#include "skill_presets/saved_settings.h"
#include "skill_summon/summon_header.h"

namespace skill_macro {

using skill_core::Slot;
using skill_core::SlotArray;
using skill_presets::FollowSetting;

// A number in the general format: at most six significant digits, no trailing zeros ("0.2").
std::string general_number(double value);

// One slot's row of the form, with its Left Ctrl and follow-up fields from the dialog.
// Default member values are those of a fresh tab.
struct SlotForm {
    std::string order = "0";  // 0..99; 0 = off
    bool prio = false;
    std::string fb{DEFAULTS.fb};        // fallback seconds
    std::string every{DEFAULTS.every};  // repeat seconds; empty = off
    std::string hold{DEFAULTS.hold};
    std::string wait{DEFAULTS.wait};
    std::string follow_slot{FOLLOW_NONE};  // another slot's name, or FOLLOW_NONE
    std::string follow_times = "1";
    std::string ctrl_mode{skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::None)};  // a label, never a key
    std::string ctrl_times = "1";
    std::string ctrl_delay = "1.0";
    std::string ctrl_kind{skill_summon::KIND_TURRET};  // "turret" or "totem"
    friend bool operator==(const SlotForm&, const SlotForm&) = default;
};

struct Form {
    SlotArray<SlotForm> slots;
    std::string gap{DEFAULTS.gap};
    std::string round_pause{DEFAULTS.round_pause};
    std::string click_every = general_number(skill_presets::CLICK_DEFAULT);
    bool attack_on = false;
    bool zero_ready = true;
    bool preview = true;  // read-only trial: nothing pressed or clicked

    const SlotForm& operator[](Slot s) const { return slots[skill_core::slot_index(s)]; }
    SlotForm& operator[](Slot s) { return slots[skill_core::slot_index(s)]; }
    friend bool operator==(const Form&, const Form&) = default;
};

using CtrlRois = std::map<Slot, core::Area>;
using CtrlRefs = std::map<Slot, skill_ctrl::CtrlRef>;

// The counter or summon-panel areas and remembered references of the slots that have one
// (the tab's ctrl_rois and ctrl_refs), as the readers see them.
struct CtrlStore {
    const CtrlRois& rois;
    const CtrlRefs& refs;
};

// A bound of a number field as its message writes it: an integer in plain digits, a real in
// its shortest form keeping ".0" (5.0 reads "5.0").
struct Bound {
    Bound(int v);
    Bound(double v);
    double value;
    std::string text;
};

// The text as a decimal number (blanks around it allowed) within low..high, both included.
// Throws name + " ต้องเป็นตัวเลข" for no number, name + " ต้องอยู่ระหว่าง low–high" for a
// value outside, infinite or not a number.
double number(std::string_view text, const std::string& name, const Bound& low, const Bound& high);

// The attack click interval in seconds (0.05–5.0).
double click_interval(const Form& form);

// Repeat time of a slot in seconds, any positive number; 0 when the box is empty or 0
// (the slot works from the picture as before).
double every_seconds(const Form& form, Slot slot);

// Follow-up press of a slot: after using it (and its Ctrl taps), press another slot N times.
// None = off.
std::optional<FollowSetting> follow_cfg(const Form& form, Slot slot);

// One slot's timings for a run.
struct SlotExtra {
    double fallback;  // seconds, 0..600; 0 = off
    double hold;      // seconds, 0.05..10
    double wait;      // seconds, 0.5..10; a summon slot at least hold + SUMMON_SETTLE
    skill_ctrl::CtrlSetting ctrl;
    friend bool operator==(const SlotExtra&, const SlotExtra&) = default;
};

// A planned slot's order (1..99) and priority flag.
struct PlanSlot {
    int order;
    bool priority;
    friend bool operator==(const PlanSlot&, const PlanSlot&) = default;
};

// The validated plan of one run. Every map is keyed by slot, so it walks in SLOTS order.
struct RunPlan {
    std::map<Slot, PlanSlot> plan;          // ordered slots without a repeat time
    std::map<Slot, double> timed;           // slots with a repeat time, seconds > 0
    std::map<Slot, FollowSetting> follow;   // planned or timed slots with a follow-up
    std::vector<Slot> watch;                // follow-up targets, each once, SLOTS order
    std::map<Slot, SlotExtra> extra;        // exactly the slots of plan, timed and watch
    bool attack = false;
    double click_every = 0;                 // seconds, 0.05..5.0; checked even with attack off
    double gap = 0;                         // seconds, 0.3..3
    double round_pause = 0;                 // seconds, 0..30
    friend bool operator==(const RunPlan&, const RunPlan&) = default;
};

SlotExtra slot_extra(const Form& form, const CtrlStore& store, Slot slot);

// The whole form checked in a fixed order; the first failing check is thrown: every slot's
// order and repeat time, the at-least-one rule, the follow-ups, the used slots' timings and
// Left Ctrl settings, then the gap, the round pause and the click interval.
RunPlan settings(const Form& form, const CtrlStore& store);

}  // namespace skill_macro
