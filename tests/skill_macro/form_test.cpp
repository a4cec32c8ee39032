// The Auto Skill form read into the plan of a run: good forms and each refusal in the order the
// checks run.
#include "skill_macro/form.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/user_error.h"
#include "skill_ctrl/counter_picture.h"

namespace skill_macro {
namespace {

using skill_core::Slot;
using skill_ctrl::CtrlMode;

const std::string SUMMON_LABEL(skill_ctrl::ctrl_text(CtrlMode::Summon));
const std::string COUNT_LABEL(skill_ctrl::ctrl_text(CtrlMode::Count));

struct Fixture {
    Form form;
    CtrlRois rois;
    CtrlRefs refs;
    CtrlStore store() const { return {rois, refs}; }
};

// Acceptance has its own text, so a refusal with an empty message cannot pass for it.
std::string refusal(const Fixture& f) {
    try {
        settings(f.form, f.store());
    } catch (const core::UserError& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(FreshForm, HoldsTheTabsInitialTexts) {
    const Form f;
    for (Slot s : skill_core::SLOTS) {
        // The expected values are literal texts, so changing a default or a label breaks this test
        // even where a shared constant changes with it.
        EXPECT_EQ(f[s].order, "0");
        EXPECT_FALSE(f[s].prio);
        EXPECT_EQ(f[s].fb, "0");
        EXPECT_EQ(f[s].every, "");
        EXPECT_EQ(f[s].hold, "0.1");
        EXPECT_EQ(f[s].wait, "2.0");
        EXPECT_EQ(f[s].follow_slot, "ไม่กด");
        EXPECT_EQ(f[s].follow_times, "1");
        EXPECT_EQ(f[s].ctrl_mode, "ไม่ใช้ Ctrl");
        EXPECT_EQ(f[s].ctrl_times, "1");
        EXPECT_EQ(f[s].ctrl_delay, "1.0");
        EXPECT_EQ(f[s].ctrl_kind, "turret");
    }
    EXPECT_EQ(f.gap, "0.3");
    EXPECT_EQ(f.round_pause, "1.0");
    EXPECT_EQ(f.click_every, "0.2");
    EXPECT_FALSE(f.attack_on);
    EXPECT_TRUE(f.zero_ready);
    EXPECT_TRUE(f.preview);
}

TEST(Settings, PlanOfAFullForm) {
    Fixture f;
    f.form[Slot::Q].order = "1";
    f.form[Slot::Q].prio = true;
    // A slot is named by its label, so 2 means K2. K2 has no order or repeat time of its own and
    // comes into use as a follow-up alone.
    f.form[Slot::Q].follow_slot = "2";
    // A count may be written as 3.0 because its value is whole, while 2.5 is refused; an order may
    // not be written with a fraction at all.
    f.form[Slot::Q].follow_times = "3.0";
    f.form[Slot::R].order = " 7 ";
    f.form[Slot::R].hold = "0.25";
    f.form[Slot::F].order = "4";
    f.form[Slot::F].every = "12.5";  // a repeat time wins over the order; the flag is not read
    f.form[Slot::F].prio = true;
    f.form[Slot::F].follow_slot = "R";  // from a timed slot to a planned one
    // The order stays at 0: a repeat time alone is enough to put a slot to use.
    f.form[Slot::C].every = "300";
    f.form[Slot::V].order = "0";
    f.form[Slot::V].follow_slot = "q";  // an off slot's follow-up is never read
    f.form[Slot::V].hold = "x";
    f.form[Slot::G].order = "2";
    f.form[Slot::G].ctrl_mode = SUMMON_LABEL;
    f.form[Slot::G].ctrl_times = "0";
    f.form[Slot::G].hold = "10";
    f.form[Slot::G].wait = "2";
    f.rois[Slot::G] = {0.1, 0.1, 0.2, 0.2};
    f.refs[Slot::G] = skill_summon::HeaderRef{0.5, 0.2};
    f.form[Slot::K5].order = "9";
    f.form[Slot::K5].ctrl_mode = SUMMON_LABEL;  // a summon slot keeps a wait above hold + 3
    f.form[Slot::K5].hold = "0.1";
    f.form[Slot::K5].wait = "5";
    f.rois[Slot::K5] = {0.5, 0.5, 0.2, 0.2};
    f.refs[Slot::K5] = skill_summon::HeaderRef{0.5, 0.2};
    f.form.gap = "1e0";
    // The pause sits on its lower limit and the click interval below on its upper one; both limits
    // are allowed.
    f.form.round_pause = "0";
    f.form.click_every = "5.0";
    f.form.attack_on = true;

    const RunPlan plan = settings(f.form, f.store());
    // F is absent in spite of its order of 4, because its repeat time moved it to timed. V is
    // absent because an order of 0 means off.
    const std::map<Slot, PlanSlot> want_plan = {
        {Slot::Q, {1, true}}, {Slot::R, {7, false}}, {Slot::G, {2, false}}, {Slot::K5, {9, false}}};
    EXPECT_EQ(plan.plan, want_plan);
    EXPECT_EQ(plan.timed, (std::map<Slot, double>{{Slot::F, 12.5}, {Slot::C, 300.0}}));
    EXPECT_EQ(plan.follow, (std::map<Slot, FollowSetting>{{Slot::Q, {Slot::K2, 3}}, {Slot::F, {Slot::R, 1}}}));
    // Follow-up targets come in slot order and not in the order they were named: Q names 2 first,
    // yet R leads. R is listed although it has an order of its own.
    EXPECT_EQ(plan.watch, (std::vector<Slot>{Slot::R, Slot::K2}));
    std::vector<Slot> extra_keys;
    for (const auto& [slot, extra] : plan.extra) extra_keys.push_back(slot);
    // Extras exist for the slots in use, whether planned, timed or pressed as a follow-up, which
    // brings in K2. V and the untouched slots have none.
    EXPECT_EQ(extra_keys, (std::vector<Slot>{Slot::Q, Slot::R, Slot::F, Slot::C, Slot::G, Slot::K2, Slot::K5}));

    const SlotExtra& q = plan.extra.at(Slot::Q);
    EXPECT_EQ(q.fallback, 0.0);
    EXPECT_EQ(q.hold, 0.1);
    EXPECT_EQ(q.wait, 2.0);
    EXPECT_EQ(q.ctrl, skill_ctrl::CTRL_DEFAULT);
    EXPECT_EQ(plan.extra.at(Slot::R).hold, 0.25);
    // A summon slot waits at least its hold plus 3 seconds, so a hold of 10 gives 13.0 in place of
    // the entered 2. The result may pass the limit of 10, which applies to the typed value. K5
    // needs 3.1 and keeps its 5.
    EXPECT_EQ(plan.extra.at(Slot::G).wait, 13.0);
    EXPECT_EQ(plan.extra.at(Slot::G).ctrl.mode, CtrlMode::Summon);
    EXPECT_EQ(plan.extra.at(Slot::K5).wait, 5.0);
    EXPECT_TRUE(plan.attack);
    EXPECT_EQ(plan.click_every, 5.0);
    EXPECT_EQ(plan.gap, 1.0);
    EXPECT_EQ(plan.round_pause, 0.0);

    // Reading changes nothing: the same form gives the same plan.
    EXPECT_EQ(settings(f.form, f.store()), plan);
}

TEST(Settings, TimingsStayAsEnteredOutsideTheSummonMode) {
    Fixture f;
    f.form[Slot::Q].order = "1";
    f.form[Slot::Q].hold = "10";
    f.form[Slot::Q].wait = "2";
    f.form[Slot::Q].ctrl_mode = std::string(skill_ctrl::ctrl_text(CtrlMode::After));
    // The same hold and wait in summon mode would give 13.
    EXPECT_EQ(settings(f.form, f.store()).extra.at(Slot::Q).wait, 2.0);
}

TEST(EverySeconds, OffValuesAndAcceptedNumbers) {
    struct Case {
        const char* text;
        double seconds;
    };
    // Blank text, spaces and zero give 0, the value for off. Positive values from 0.01 to 100000
    // come through unchanged; this field has no narrow range like the fallback's 0–600.
    const Case cases[] = {{"", 0}, {"  ", 0}, {"0", 0}, {"0.0", 0}, {"0.01", 0.01}, {"100000", 100000}, {" 1e1 ", 10}};
    for (const Case& c : cases) {
        Form f;
        f[Slot::C].every = c.text;
        EXPECT_EQ(every_seconds(f, Slot::C), c.seconds) << '"' << c.text << '"';
    }
}

// Each case breaks a form that is valid as it stands (Q planned with order 1) in one way, or
// in two, to show which fault is reported first.
TEST(Settings, RefusalsInCheckOrder) {
    using Edit = std::function<void(Fixture&)>;
    struct Case {
        const char* what;
        Edit edit;
        std::string message;
    };
    // One message serves these order faults: a fraction, a text, nothing at all, a value outside
    // 0–99, 400 digits that fit no integer type, and a Thai digit.
    const std::string order_q = "ลำดับของช่อง Q ต้องเป็นเลข 0–99";
    // Text that parses as a number but is negative, infinite or nan gets this message, and so does
    // 1e999, which overflows. Text that is no number gets a shorter one. nan compares false with
    // any bound, so a plain test for less than zero would let it in.
    const std::string every_q_nonneg = "กดเป็นรอบช่อง Q ต้องเป็นตัวเลขวินาทีที่ไม่ติดลบ";
    // The last three cases hold two faults each. An order on slot 5 is reported before the gap,
    // and a follow-up on G before a hold on Q, so the follow-ups are checked across the slots
    // before the timings. collect() differs here: it finishes one slot before it reads the next.
    const std::vector<Case> cases = {
        {"order fraction", [](Fixture& f) { f.form[Slot::Q].order = "3.0"; }, order_q},
        {"order text", [](Fixture& f) { f.form[Slot::Q].order = "x"; }, order_q},
        {"order empty", [](Fixture& f) { f.form[Slot::Q].order = ""; }, order_q},
        {"order below", [](Fixture& f) { f.form[Slot::Q].order = "-1"; }, order_q},
        {"order above", [](Fixture& f) { f.form[Slot::Q].order = "100"; }, order_q},
        {"order huge", [](Fixture& f) { f.form[Slot::Q].order = std::string(400, '9'); }, order_q},
        {"order Thai digit", [](Fixture& f) { f.form[Slot::Q].order = "๑"; }, order_q},
        {"every negative", [](Fixture& f) { f.form[Slot::Q].every = "-1"; }, every_q_nonneg},
        {"every inf", [](Fixture& f) { f.form[Slot::Q].every = "inf"; }, every_q_nonneg},
        {"every nan", [](Fixture& f) { f.form[Slot::Q].every = "nan"; }, every_q_nonneg},
        {"every overflow", [](Fixture& f) { f.form[Slot::Q].every = "1e999"; }, every_q_nonneg},
        {"every text", [](Fixture& f) { f.form[Slot::Q].every = "abc"; }, "กดเป็นรอบช่อง Q ต้องเป็นตัวเลขวินาที"},
        {"every bad on an off slot", [](Fixture& f) { f.form[Slot::K3].every = "abc"; },
         "กดเป็นรอบช่อง 3 ต้องเป็นตัวเลขวินาที"},
        {"nothing planned", [](Fixture& f) { f.form[Slot::Q].order = "0"; },
         "ตั้งลำดับหรือเวลากดเป็นรอบอย่างน้อย 1 ช่อง"},
        {"follow lower-case", [](Fixture& f) { f.form[Slot::Q].follow_slot = "q"; },
         "สกิลต่อเนื่องของช่อง Q ต้องเป็นช่อง Q,R,F,C,V,G,1,2,3,4,5"},
        {"follow itself", [](Fixture& f) { f.form[Slot::Q].follow_slot = " Q "; },
         "สกิลต่อเนื่องของช่อง Q ต้องเป็นช่องอื่น"},
        {"follow count fraction",
         [](Fixture& f) {
             f.form[Slot::Q].follow_slot = "R";
             f.form[Slot::Q].follow_times = "2.5";
         },
         "จำนวนครั้งต่อเนื่องของช่อง Q ต้องเป็นจำนวนเต็ม"},
        {"follow count 0",
         [](Fixture& f) {
             f.form[Slot::Q].follow_slot = "R";
             f.form[Slot::Q].follow_times = "0";
         },
         "จำนวนครั้งต่อเนื่องของช่อง Q ต้องอยู่ระหว่าง 1–20"},
        {"follow count 21",
         [](Fixture& f) {
             f.form[Slot::Q].follow_slot = "R";
             f.form[Slot::Q].follow_times = "21";
         },
         "จำนวนครั้งต่อเนื่องของช่อง Q ต้องอยู่ระหว่าง 1–20"},
        {"follow to a timed slot",
         [](Fixture& f) {
             // A follow-up's cooldown is watched on the picture, which a slot with a repeat time
             // does not allow. The other way round is accepted: F in the full form is timed and
             // followed by R.
             f.form[Slot::Q].follow_slot = "C";
             f.form[Slot::C].every = "60";
         },
         "ช่อง Q: สกิลต่อเนื่อง C ถูกตั้งเป็นกดเป็นรอบ (ต้องดูภาพเพื่อรอคูลดาวน์) ใช้ไม่ได้"},
        {"fallback text", [](Fixture& f) { f.form[Slot::Q].fb = "abc"; }, "เวลาสำรองช่อง Q ต้องเป็นตัวเลข"},
        {"fallback above", [](Fixture& f) { f.form[Slot::Q].fb = "601"; }, "เวลาสำรองช่อง Q ต้องอยู่ระหว่าง 0–600"},
        {"hold above", [](Fixture& f) { f.form[Slot::Q].hold = "20"; }, "เวลากดช่อง Q ต้องอยู่ระหว่าง 0.05–10"},
        {"hold overflow", [](Fixture& f) { f.form[Slot::Q].hold = "-1e999"; }, "เวลากดช่อง Q ต้องอยู่ระหว่าง 0.05–10"},
        {"wait below", [](Fixture& f) { f.form[Slot::Q].wait = "0.4"; }, "รอตรวจผลช่อง Q ต้องอยู่ระหว่าง 0.5–10"},
        {"watched slot's timing",
         [](Fixture& f) {
             // R has an order of 0, but being Q's follow-up puts it in use, so its wait is
             // checked. Without that link the same fault would pass.
             f.form[Slot::Q].follow_slot = "R";
             f.form[Slot::R].wait = "11";
         },
         "รอตรวจผลช่อง R ต้องอยู่ระหว่าง 0.5–10"},
        {"Left Ctrl of a used slot",
         [](Fixture& f) { f.form[Slot::Q].ctrl_mode = COUNT_LABEL; },
         "ช่อง Q: ยังไม่ได้เลือกกรอบตัวนับ (กดปุ่ม Left Ctrl ของช่องนั้น → ขั้น 1)"},
        {"gap below", [](Fixture& f) { f.form.gap = "0.2"; }, "เว้นระหว่างปุ่มสกิล ต้องอยู่ระหว่าง 0.3–3"},
        {"gap nan", [](Fixture& f) { f.form.gap = "nan"; }, "เว้นระหว่างปุ่มสกิล ต้องอยู่ระหว่าง 0.3–3"},
        {"gap Thai digits", [](Fixture& f) { f.form.gap = "๑"; }, "เว้นระหว่างปุ่มสกิล ต้องเป็นตัวเลข"},
        {"round pause above", [](Fixture& f) { f.form.round_pause = "31"; }, "หยุดก่อนรอบใหม่ ต้องอยู่ระหว่าง 0–30"},
        {"click interval with attack off", [](Fixture& f) { f.form.click_every = "0.01"; },
         "คลิกซ้ายทุก ต้องอยู่ระหว่าง 0.05–5.0"},
        {"click interval overflow", [](Fixture& f) { f.form.click_every = "1e999"; },
         "คลิกซ้ายทุก ต้องอยู่ระหว่าง 0.05–5.0"},
        {"bad gap and bad order on 5",
         [](Fixture& f) {
             f.form.gap = "9";
             f.form[Slot::K5].order = "x";
         },
         "ลำดับของช่อง 5 ต้องเป็นเลข 0–99"},
        {"bad follow-up on G and bad hold on Q",
         [](Fixture& f) {
             f.form[Slot::Q].hold = "20";
             f.form[Slot::G].order = "2";
             f.form[Slot::G].follow_slot = "G";
         },
         "สกิลต่อเนื่องของช่อง G ต้องเป็นช่องอื่น"},
        {"bad click interval after a bad round pause",
         [](Fixture& f) {
             f.form.click_every = "x";
             f.form.round_pause = "-1";
         },
         "หยุดก่อนรอบใหม่ ต้องอยู่ระหว่าง 0–30"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.form[Slot::Q].order = "1";
        // Shows that the form is valid before the edit, so the refusal below can come from the
        // edit alone.
        ASSERT_EQ(refusal(f), "(accepted)");
        c.edit(f);
        EXPECT_EQ(refusal(f), c.message) << c.what;
    }
}

TEST(Settings, FaultsOfUnusedSlotsDoNotRefuse) {
    Fixture f;
    f.form[Slot::Q].order = "1";
    f.form[Slot::R].fb = "x";
    f.form[Slot::R].hold = "99";
    f.form[Slot::R].wait = "";
    f.form[Slot::R].ctrl_mode = COUNT_LABEL;  // no area, no picture
    // On a slot in use this would be refused; R has no order, no repeat time and is no used slot's
    // follow-up.
    f.form[Slot::R].follow_slot = "R";
    EXPECT_EQ(refusal(f), "(accepted)");
}

TEST(Number, BoundsAreWrittenAsGiven) {
    EXPECT_EQ(number("2", "n", 1, 20), 2.0);
    EXPECT_EQ(number(" 1 ", "n", 1, 20), 1.0);
    EXPECT_EQ(number("20", "n", 1, 20), 20.0);
    struct Case {
        // A bound remembers whether it was given as a whole or a real number: Bound(5.0) prints
        // 5.0 and Bound(2) prints 2. Changing the literal therefore changes the message the user
        // reads.
        Bound low, high;
        const char* range;
    };
    const Case cases[] = {{Bound(0.05), Bound(5.0), "0.05–5.0"}, {Bound(0), Bound(2), "0–2"}, {Bound(0.1), Bound(15), "0.1–15"}};
    for (const Case& c : cases) {
        try {
            number("1e6", "n", c.low, c.high);
            // Reached when number() returns normally; without it an accepted value would pass
            // unnoticed.
            ADD_FAILURE() << c.range;
        } catch (const core::UserError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("n ต้องอยู่ระหว่าง ") + c.range);
        }
    }
}

}  // namespace
}  // namespace skill_macro
