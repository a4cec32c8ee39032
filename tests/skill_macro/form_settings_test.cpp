/*
 * Covers the passage between the form's texts and the saved settings. collect() turns a form into
 * a record and throws a UserError at the first bad entry. apply_settings() goes the other way,
 * from JSON into an existing form and the separate maps of Left Ctrl areas and references, and
 * takes the parts it can read instead of refusing the whole. reset_form() brings back the initial
 * texts and empties both maps.
 */
#include "skill_macro/form_settings.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/user_error.h"
#include "skill_core/vocabulary.h"

namespace skill_macro {
namespace {

using core::Json;
using skill_core::Slot;
using skill_ctrl::CtrlMode;
using skill_summon::HeaderRef;

// The form holds a mode as its label text, not as the enum, so the tests write and compare these
// texts.
const std::string NONE_LABEL(skill_ctrl::ctrl_text(CtrlMode::None));
const std::string SUMMON_LABEL(skill_ctrl::ctrl_text(CtrlMode::Summon));
const std::string AFTER_LABEL(skill_ctrl::ctrl_text(CtrlMode::After));

// A food/water area at the left edge: Left Ctrl areas there are dropped.
const TouchesFood AT_LEFT_EDGE = [](const core::Area& roi) { return roi[0] < 0.1; };

// Returns the refusal's message, or an empty text when collect() accepts the form.
std::string error_of(const Form& form) {
    try {
        collect(form, CtrlStore{CtrlRois{}, CtrlRefs{}});
    } catch (const core::UserError& e) {
        return e.what();
    }
    return "";
}

TEST(Collect, AFreshFormGivesTheDefaultRecord) {
    const skill_presets::SavedSettings rec = collect(Form{}, CtrlStore{CtrlRois{}, CtrlRefs{}});
    ASSERT_EQ(rec.slots.size(), skill_core::SLOT_COUNT);
    for (std::size_t i = 0; i < rec.slots.size(); ++i) {
        const auto& s = rec.slots[i];
        EXPECT_EQ(s.slot, skill_core::SLOTS[i]);
        EXPECT_EQ(s.order, 0);
        EXPECT_FALSE(s.priority);
        EXPECT_EQ(s.extra, (skill_presets::SavedSlotExtra{0.0, 0.0, std::nullopt, 0.1, 2.0, skill_ctrl::CTRL_DEFAULT}));
    }
    EXPECT_EQ(rec.gap, 0.3);
    EXPECT_EQ(rec.round_pause, 1.0);
    EXPECT_EQ(rec.attack, (skill_presets::AttackSetting{false, 0.2}));
    EXPECT_TRUE(rec.zero_ready);
}

TEST(Collect, ReadsOrdersAsWholeNumbersAndNumbersAsReals) {
    Form form;
    form[Slot::Q].order = " 7 ";
    form[Slot::Q].fb = "600";
    form[Slot::Q].ctrl_mode = AFTER_LABEL;
    form[Slot::Q].ctrl_times = "abc";  // the Left Ctrl setting never refuses here
    form[Slot::R].follow_slot = "Q";
    form[Slot::R].follow_times = "3";
    const auto rec = collect(form, CtrlStore{CtrlRois{}, CtrlRefs{}});
    EXPECT_EQ(rec.slots[0].order, 7);
    EXPECT_EQ(rec.slots[0].extra.fallback, 600.0);
    ASSERT_TRUE(rec.slots[0].extra.ctrl);
    EXPECT_EQ(rec.slots[0].extra.ctrl->mode, CtrlMode::After);
    // The unreadable count falls back to 1 while the chosen mode is kept.
    EXPECT_EQ(rec.slots[0].extra.ctrl->times, 1);
    EXPECT_EQ(rec.slots[1].extra.follow, (skill_presets::FollowSetting{Slot::Q, 3}));
}

TEST(Collect, TheFirstBadEntryNamesItself) {
    const std::string order_q = "ลำดับของช่อง Q ต้องเป็นเลข 0–99";
    struct Case { std::function<void(Form&)> edit; std::string message; };
    // Rows with two faults fix the order of the checks. A bad hold on Q is reported before a bad
    // order on R, so each slot is read through before the next one. Within a slot the fallback
    // comes before the repeat time, and that before the hold; the gap comes before the click
    // interval. An order must be written as a whole number, so 7.0 is refused although its value
    // is whole.
    const Case cases[] = {
        {[](Form& f) { f[Slot::Q].order = "7.0"; }, order_q},
        {[](Form& f) { f[Slot::Q].order = ""; }, order_q},
        {[](Form& f) { f[Slot::Q].order = "100"; }, order_q},
        {[](Form& f) { f[Slot::Q].order = "-1"; }, order_q},
        {[](Form& f) { f[Slot::Q].hold = "x"; f[Slot::R].order = "x"; }, "เวลากดช่อง Q ต้องเป็นตัวเลข"},
        {[](Form& f) { f[Slot::Q].wait = "11"; }, "รอตรวจผลช่อง Q ต้องอยู่ระหว่าง 0.5–10"},
        {[](Form& f) { f[Slot::R].fb = "601"; f[Slot::R].every = "-1"; }, "เวลาสำรองช่อง R ต้องอยู่ระหว่าง 0–600"},
        {[](Form& f) { f[Slot::R].every = "-1"; f[Slot::R].hold = "x"; }, "กดเป็นรอบช่อง R ต้องเป็นตัวเลขวินาทีที่ไม่ติดลบ"},
        {[](Form& f) { f[Slot::K5].follow_slot = "5"; }, "สกิลต่อเนื่องของช่อง 5 ต้องเป็นช่องอื่น"},
        {[](Form& f) { f.gap = "9"; f.click_every = "9"; }, "เว้นระหว่างปุ่มสกิล ต้องอยู่ระหว่าง 0.3–3"},
        {[](Form& f) { f.round_pause = "x"; }, "หยุดก่อนรอบใหม่ ต้องเป็นตัวเลข"},
        {[](Form& f) { f.click_every = "9"; }, "คลิกซ้ายทุก ต้องอยู่ระหว่าง 0.05–5.0"},
    };
    for (const auto& c : cases) {
        Form form;
        c.edit(form);
        EXPECT_EQ(error_of(form), c.message);
    }
}

// A form whose every field differs from what any case below stores, so that each case shows
// exactly what it changed.
Form marked() {
    Form f;
    for (Slot s : skill_core::SLOTS) {
        SlotForm& row = f[s];
        row.order = "9";
        row.prio = true;
        row.fb = "1";
        row.every = "5";
        row.hold = "0.3";
        row.wait = "4";
        row.follow_times = "4";
        row.ctrl_times = "2";
    }
    f.gap = "2";
    f.round_pause = "3";
    f.click_every = "1";
    f.attack_on = true;
    f.zero_ready = false;
    return f;
}

// The form as lines of text, so that a failed comparison shows the fields that differ.
std::string show(const Form& f) {
    std::string out;
    for (Slot s : skill_core::SLOTS) {
        const SlotForm& r = f[s];
        out += std::string(skill_core::slot_name(s)) + ": " + r.order + (r.prio ? " prio" : "") + " fb=" + r.fb +
               " every=" + r.every + " hold=" + r.hold + " wait=" + r.wait + " follow=" + r.follow_slot + "x" +
               r.follow_times + " ctrl=" + r.ctrl_mode + "/" + r.ctrl_times + "/" + r.ctrl_delay + "/" + r.ctrl_kind + "\n";
    }
    out += "gap=" + f.gap + " pause=" + f.round_pause + " click=" + f.click_every + (f.attack_on ? " attack" : "") +
           (f.zero_ready ? " zero" : "") + (f.preview ? " preview" : "");
    return out;
}

// What a record that holds no global setting puts on the form.
void missing_globals(Form& f) {
    f.attack_on = false;
    f.click_every = "0.2";
    f.zero_ready = true;
    // The gap and pause texts differ from a fresh form, which starts with 0.3 and 1.0, so a
    // default Form cannot stand in for this function.
    f.gap = "0.5";
    f.round_pause = "1";
}

// expect edits a second marked form into the wanted result. Whatever it does not touch must come
// out of apply_settings() unchanged.
struct ApplyCase {
    const char* what;
    const char* data;
    std::function<void(Form&)> expect;
};

TEST(ApplySettings, TakesWhatReadsAndStopsEachPartAtItsFirstFault) {
    const ApplyCase cases[] = {
        {"order and priority", R"({"slots": {"Q": [7, 1]}})",
         [](Form& f) { f[Slot::Q].order = "7"; missing_globals(f); }},
        {"order out of range: extra still applies", R"({"slots": {"Q": [150, false]}, "extra": {"Q": {"hold": 0.2}}})",
         [](Form& f) { f[Slot::Q].hold = "0.2"; missing_globals(f); }},
        {"one element: the slot ends, the next goes on",
         R"({"slots": {"Q": [7], "R": [3, false]}, "extra": {"Q": {"hold": 0.2}}})",
         [](Form& f) {
             // Q's order is taken before the missing priority ends the slot. Q's extra part is
             // then not read, so its hold stays at 0.3; an order that is merely out of range, as
             // in the case above, does not block the extra part.
             f[Slot::Q].order = "7";
             f[Slot::R].order = "3";
             f[Slot::R].prio = false;
             missing_globals(f);
         }},
        {"text order, cut real order", R"({"slots": {"Q": ["7", 0], "R": [7.9, true]}})",
         [](Form& f) {
             // The text 7 is read as a number, 7.9 is cut to 7 and not rounded to 8, and a
             // priority of 0 counts as false.
             f[Slot::Q].order = "7";
             f[Slot::Q].prio = false;
             f[Slot::R].order = "7";
             missing_globals(f);
         }},
        {"timings keep their own text",
         R"({"extra": {"Q": {"fallback": 600, "hold": 0.1, "wait": " 2.5 "}, "R": {"hold": 20, "wait": 2.0},)"
         R"( "F": {"hold": "abc", "wait": 3}}})",
         [](Form& f) {
             // Numbers keep the form they have in the JSON: 600 stays 600, 2.0 stays 2.0, and a
             // text keeps its spaces. R's hold of 20 is out of range and skipped, yet its wait is
             // taken. F's hold cannot be read as a number, which ends that slot's steps, so its
             // wait of 3 is not taken.
             f[Slot::Q].fb = "600";
             f[Slot::Q].hold = "0.1";
             f[Slot::Q].wait = " 2.5 ";
             f[Slot::R].wait = "2.0";
             missing_globals(f);
         }},
        {"repeat times",
         R"({"extra": {"Q": {"every_s": 90}, "R": {"every_s": 0}, "F": {"every_s": 1.23456}, "C": {"every": 2},)"
         R"( "V": {"every_s": null, "every": 5}, "G": {}}})",
         [](Form& f) {
             // every_s is in seconds, while every is multiplied by 60, so 2 becomes 120. When both
             // keys are present every_s wins even if null, which is why V ends up empty and not at
             // 300. G has neither key and keeps its 5.
             f[Slot::Q].every = "90";
             f[Slot::R].every = "";
             f[Slot::F].every = "1.235";
             f[Slot::C].every = "120";
             f[Slot::V].every = "";
             missing_globals(f);
         }},
        {"follow-ups",
         R"({"extra": {"Q": {"follow": {"slot": "R", "times": 3}}, "R": {"follow": {"slot": "R", "times": 3}},)"
         R"( "F": {"follow": {"slot": "R"}}, "C": {"follow": {"slot": "R", "times": 21}}, "V": {"follow": null},)"
         R"( "G": {"follow": {"slot": "q", "times": 2}},)"
         R"( "1": {"hold": 0.2, "follow": {"slot": "Q", "times": "x"}, "ctrl": {"mode": "after", "times": 3}}}})",
         [](Form& f) {
             // Q's follow-up is the valid one. The others name their own slot, lack a count,
             // exceed 20, are null or use a lower-case name; each ends with no follow-up while its
             // count text stays at 4.
             f[Slot::Q].follow_slot = "R";
             f[Slot::Q].follow_times = "3";
             for (Slot s : {Slot::R, Slot::F, Slot::C, Slot::V, Slot::G}) f[s].follow_slot = std::string(FOLLOW_NONE);
             f[Slot::K1].hold = "0.2";  // an unreadable count ends slot 1's steps: no Left Ctrl
             missing_globals(f);
         }},
        {"attack and the rest", R"({"attack": {"enabled": true, "interval": 7}, "zero_ready": 0, "gap": "0.8", "round_pause": 0})",
         [](Form& f) {
             // The interval of 7 lies above the limit of 5.0, so click_every keeps its 1, but the
             // switch beside it is still taken.
             f.attack_on = true;
             f.zero_ready = false;
             f.gap = "0.8";
             f.round_pause = "0";
         }},
        {"gap out of range", R"({"gap": 5, "round_pause": 31})",
         [](Form& f) {
             // An out-of-range value leaves the form's text alone, whereas a missing one writes
             // the default. The marked gap and pause are therefore saved before missing_globals()
             // overwrites them, then put back.
             const std::string gap = f.gap, pause = f.round_pause;
             missing_globals(f);
             f.gap = gap;
             f.round_pause = pause;
         }},
        {"attack not a mapping: no global changes", R"({"attack": true, "gap": 0.8})", [](Form&) {}},
        {"slots not a mapping: nothing per slot, globals still", R"({"slots": [], "extra": {"Q": {"hold": 0.2}}})",
         [](Form& f) { missing_globals(f); }},
        {"not a mapping", "[1, 2]", [](Form&) {}},
        {"null", "null", [](Form&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Form got = marked();
        Form want = marked();
        c.expect(want);
        CtrlRois rois;
        CtrlRefs refs;
        apply_settings(Json::parse(c.data), got, rois, refs, AT_LEFT_EDGE);
        EXPECT_EQ(show(got), show(want));
        EXPECT_TRUE(rois.empty() && refs.empty());
    }
}

TEST(ApplySettings, LeftCtrlSettingsBringTheirAreasUnlessTheyTouchFood) {
    const core::Area old_area{0.5, 0.5, 0.1, 0.1};
    const skill_ctrl::CtrlRef old_ref = HeaderRef{0.3, 0.3};
    CtrlRois rois;
    CtrlRefs refs;
    // Each slot starts with an old area and reference, so replaced, removed and kept entries can
    // be told apart.
    for (Slot s : {Slot::Q, Slot::R, Slot::F, Slot::C}) {
        rois[s] = old_area;
        refs[s] = old_ref;
    }
    Form form = marked();
    // Q's area starts at 0.6 and passes AT_LEFT_EDGE; R's starts at 0.05, below 0.1, and is
    // dropped. F has an area but no reference, and C names an unknown mode.
    const Json data = Json::parse(R"({"extra": {
        "Q": {"ctrl": {"mode": "summon", "times": 2, "delay": 3, "roi": [0.6, 0.1, 0.2, 0.2], "ref": {"w": 0.5, "h": 0.25}, "kind": "totem"}},
        "R": {"ctrl": {"mode": "summon", "times": 1, "roi": [0.05, 0.1, 0.2, 0.2], "ref": {"w": 0.5, "h": 0.25}}},
        "F": {"ctrl": {"mode": "count", "roi": [0.6, 0.1, 0.2, 0.2]}},
        "C": {"ctrl": {"mode": "bogus"}}}})");
    apply_settings(data, form, rois, refs, AT_LEFT_EDGE);

    EXPECT_EQ(form[Slot::Q].ctrl_mode, SUMMON_LABEL);
    EXPECT_EQ(form[Slot::Q].ctrl_times, "2");
    // The delay is written as a real number, so 3 becomes 3.0, while the count stays a whole 2.
    EXPECT_EQ(form[Slot::Q].ctrl_delay, "3.0");
    EXPECT_EQ(form[Slot::Q].ctrl_kind, "totem");
    EXPECT_EQ(rois.at(Slot::Q), (core::Area{0.6, 0.1, 0.2, 0.2}));
    EXPECT_EQ(refs.at(Slot::Q), skill_ctrl::CtrlRef(HeaderRef{0.5, 0.25}));
    // Touching the food/water area: settings taken, area and reference dropped.
    EXPECT_EQ(form[Slot::R].ctrl_mode, SUMMON_LABEL);
    EXPECT_EQ(form[Slot::R].ctrl_kind, "turret");
    EXPECT_FALSE(rois.contains(Slot::R) || refs.contains(Slot::R));
    // An area without a reference removes the old reference.
    EXPECT_EQ(rois.at(Slot::F), (core::Area{0.6, 0.1, 0.2, 0.2}));
    EXPECT_FALSE(refs.contains(Slot::F));
    // A refused setting leaves everything as it was.
    EXPECT_EQ(form[Slot::C], marked()[Slot::C]);
    EXPECT_EQ(rois.at(Slot::C), old_area);
    EXPECT_EQ(refs.at(Slot::C), old_ref);
}

TEST(ResetForm, BringsBackAFreshFormAndKeepsTheTrialSwitch) {
    Form form = marked();
    // A fresh form has this switch on, so only the off position can show that the reset keeps it.
    form.preview = false;
    CtrlRois rois{{Slot::Q, core::Area{0.5, 0.5, 0.1, 0.1}}};
    CtrlRefs refs{{Slot::Q, HeaderRef{0.3, 0.3}}};
    reset_form(form, rois, refs);
    Form want;
    want.preview = false;
    EXPECT_EQ(form, want);
    EXPECT_TRUE(rois.empty() && refs.empty());
    EXPECT_EQ(form[Slot::Q].ctrl_mode, NONE_LABEL);
}

}  // namespace
}  // namespace skill_macro
