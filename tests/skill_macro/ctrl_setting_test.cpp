// A slot's Left Ctrl setting read from the form and its stored area and reference, and the
// text of its button.
#include "skill_macro/ctrl_setting.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "core/user_error.h"
#include "skill_ctrl/counter_picture.h"

namespace skill_macro {
namespace {

using skill_core::Slot;
using skill_ctrl::CtrlMode;
using skill_summon::HeaderRef;

// Checks how a slot's form texts, stored area and stored reference become one Left Ctrl setting,
// and how that setting is worded on the slot's button. The same reader works in two ways: by
// default it replaces unreadable fields and returns an incomplete setting as it is, while with the
// last argument true it throws a UserError that names the slot and the first problem found. Tables
// of small edits to a fresh fixture drive both ways, and an edit touches only slot Q.
std::string label(CtrlMode m) { return std::string(skill_ctrl::ctrl_text(m)); }

// A mask of zeros and ones, 8 rows by 12 columns, with columns 2 to 4 set, since the end of
// colRange is exclusive. Packing it gives a picture that can be unpacked again, which the strict
// reading demands.
skill_ctrl::CounterPicture picture() {
    cv::Mat shape(8, 12, CV_8UC1, cv::Scalar(0));
    shape.colRange(2, 5).setTo(1);
    return skill_ctrl::pack_shape(shape);
}

// Each case builds a new one, so no edit leaks into the next case. Area and reference live outside
// the form, which is why the reader takes the store as a separate argument.
struct Fixture {
    Form form;
    CtrlRois rois;
    CtrlRefs refs;
    CtrlStore store() const { return {rois, refs}; }
    SlotForm& q() { return form[Slot::Q]; }
    void area() { rois[Slot::Q] = {0.1, 0.2, 0.1, 0.05}; }
};

TEST(CtrlCfg, FreshSlotReadsTheDefaultBothWays) {
    const Fixture f;
    EXPECT_EQ(ctrl_cfg(f.form, f.store(), Slot::Q), skill_ctrl::CTRL_DEFAULT);
    // The strict reading accepts a fresh slot too, because the mode without Ctrl needs neither an
    // area nor a reference.
    EXPECT_EQ(ctrl_cfg(f.form, f.store(), Slot::Q, true), skill_ctrl::CTRL_DEFAULT);
}

TEST(CtrlCfg, LenientReadings) {
    using Edit = std::function<void(Fixture&)>;
    struct Case {
        const char* what;
        Edit edit;
        std::function<void(const skill_ctrl::CtrlSetting&)> check;
    };
    // The form holds the mode as its displayed label, so the key "after" matches nothing and reads
    // as no mode. The kind is held as a key and compared with case, so "Totem" falls back to the
    // turret while "totem" is accepted.
    const std::vector<Case> cases = {
        {"a mode key is no label", [](Fixture& f) { f.q().ctrl_mode = "after"; },
         [](const auto& c) { EXPECT_EQ(c.mode, CtrlMode::None); }},
        {"bad numbers take the defaults",
         [](Fixture& f) {
             f.q().ctrl_mode = label(CtrlMode::After);
             // 2.5 is not a whole count and 99 is above the longest delay of 15, so each falls
             // back to its own default while the mode is kept.
             f.q().ctrl_times = "2.5";
             f.q().ctrl_delay = "99";
         },
         [](const auto& c) {
             EXPECT_EQ(c.times, 1);
             EXPECT_EQ(c.delay, 1.0);
         }},
        {"whole count written with .0",
         [](Fixture& f) {
             f.q().ctrl_mode = label(CtrlMode::After);
             // A count is judged by its value and not its spelling, so 2.0 reads as 2. Spaces
             // around the delay are ignored, and 0.1 is the lowest delay allowed.
             f.q().ctrl_times = "2.0";
             f.q().ctrl_delay = " 0.1 ";
         },
         [](const auto& c) {
             EXPECT_EQ(c.times, 2);
             EXPECT_EQ(c.delay, 0.1);
         }},
        {"unknown kind", [](Fixture& f) { f.q().ctrl_kind = "Totem"; },
         [](const auto& c) { EXPECT_EQ(c.kind, skill_summon::SummonKind::Turret); }},
        {"totem", [](Fixture& f) { f.q().ctrl_kind = "totem"; },
         [](const auto& c) { EXPECT_EQ(c.kind, skill_summon::SummonKind::Totem); }},
        {"area and reference copied in mode none",
         [](Fixture& f) {
             // The stored area and reference are passed on even when the mode does not use them.
             f.area();
             f.refs[Slot::Q] = picture();
         },
         [](const auto& c) {
             EXPECT_EQ(c.roi, (core::Area{0.1, 0.2, 0.1, 0.05}));
             EXPECT_EQ(c.ref, skill_ctrl::CtrlRef(picture()));
         }},
        {"count without area or picture comes back as it is", [](Fixture& f) { f.q().ctrl_mode = label(CtrlMode::Count); },
         [](const auto& c) {
             // The mode is not reset when its area is missing; refusing such a setting is left to
             // the strict reading.
             EXPECT_EQ(c.mode, CtrlMode::Count);
             EXPECT_FALSE(c.roi);
         }},
    };
    for (const Case& c : cases) {
        Fixture f;
        c.edit(f);
        // The check functions do not know the case's name, so the trace adds it to any failure
        // inside them.
        SCOPED_TRACE(c.what);
        c.check(ctrl_cfg(f.form, f.store(), Slot::Q));
    }
}

TEST(CtrlCfg, StrictReadings) {
    using Edit = std::function<void(Fixture&)>;
    struct Case {
        const char* what;
        Edit edit;
        std::string message;  // empty: accepted
    };
    const std::string times_range_20 = "จำนวนครั้ง Ctrl (ช่อง Q) ต้องอยู่ระหว่าง 1–20";
    const std::vector<Case> cases = {
        {"none ignores a bad count",
         [](Fixture& f) {
             // Numbers that the chosen mode does not use are not checked, so bad text left in them
             // cannot block the slot.
             f.q().ctrl_times = "abc";
             f.q().ctrl_delay = "abc";
         },
         ""},
        {"count with a bad delay and everything else valid",
         [](Fixture& f) {
             // Only the after mode waits for a delay, so the counting mode accepts this one.
             f.q().ctrl_mode = label(CtrlMode::Count);
             f.q().ctrl_delay = "abc";
             f.area();
             f.refs[Slot::Q] = picture();
         },
         ""},
        {"summon count 0",
         [](Fixture& f) {
             // Zero presses is a valid summon position, though the after mode refuses a count of
             // 0.
             f.q().ctrl_mode = label(CtrlMode::Summon);
             f.q().ctrl_times = "0";
             f.area();
             f.refs[Slot::Q] = HeaderRef{0.4, 0.1};
         },
         ""},
        {"after, count text", [](Fixture& f) {
             f.q().ctrl_mode = label(CtrlMode::After);
             f.q().ctrl_times = "abc";
         },
         "จำนวนครั้ง Ctrl (ช่อง Q) ต้องเป็นตัวเลข"},
        {"after, count 21", [](Fixture& f) {
             f.q().ctrl_mode = label(CtrlMode::After);
             f.q().ctrl_times = "21";
         },
         times_range_20},
        {"after, count 0", [](Fixture& f) {
             f.q().ctrl_mode = label(CtrlMode::After);
             f.q().ctrl_times = "0";
         },
         times_range_20},
        {"after, count 2.5", [](Fixture& f) {
             f.q().ctrl_mode = label(CtrlMode::After);
             f.q().ctrl_times = "2.5";
         },
         "จำนวนครั้ง Ctrl (ช่อง Q) ต้องเป็นจำนวนเต็ม"},
        {"after, both numbers bad", [](Fixture& f) {
             // Both fields are bad, and the count is the one reported, so it is read before the
             // delay.
             f.q().ctrl_mode = label(CtrlMode::After);
             f.q().ctrl_times = "x";
             f.q().ctrl_delay = "x";
         },
         "จำนวนครั้ง Ctrl (ช่อง Q) ต้องเป็นตัวเลข"},
        {"after, delay 16", [](Fixture& f) {
             f.q().ctrl_mode = label(CtrlMode::After);
             f.q().ctrl_delay = "16";
         },
         "เวลารอร่ายสกิล (ช่อง Q) ต้องอยู่ระหว่าง 0.1–15"},
        {"after, delay nan", [](Fixture& f) {
             // The text nan parses as a number, so it is refused by the range check and not as
             // text that is no number.
             f.q().ctrl_mode = label(CtrlMode::After);
             f.q().ctrl_delay = "nan";
         },
         "เวลารอร่ายสกิล (ช่อง Q) ต้องอยู่ระหว่าง 0.1–15"},
        {"summon count 3", [](Fixture& f) {
             // There is no area either, yet the message is about the count: numbers are checked
             // before the area and the reference.
             f.q().ctrl_mode = label(CtrlMode::Summon);
             f.q().ctrl_times = "3";
         },
         "จำนวนครั้ง Ctrl (ช่อง Q) ต้องอยู่ระหว่าง 0–2"},
        {"count without area or picture", [](Fixture& f) { f.q().ctrl_mode = label(CtrlMode::Count); },
         "ช่อง Q: ยังไม่ได้เลือกกรอบตัวนับ (กดปุ่ม Left Ctrl ของช่องนั้น → ขั้น 1)"},
        {"summon without area", [](Fixture& f) {
             f.q().ctrl_mode = label(CtrlMode::Summon);
             f.refs[Slot::Q] = HeaderRef{0.4, 0.1};
         },
         "ช่อง Q: ยังไม่ได้เลือกกรอบป้อม/โทเทม (กดปุ่ม Left Ctrl ของช่องนั้น → ขั้น 1)"},
        {"count holding a header left from summon", [](Fixture& f) {
             // The store keeps one reference per slot, and it can be left from another mode. A
             // header is no use for counting, so it is treated as if nothing had been remembered.
             f.q().ctrl_mode = label(CtrlMode::Count);
             f.area();
             f.refs[Slot::Q] = HeaderRef{0.4, 0.1};
         },
         "ช่อง Q: ยังไม่ได้จำภาพตัวนับ (กดปุ่ม Left Ctrl ของช่องนั้น → ขั้น 2)"},
        {"count with a picture that does not unpack", [](Fixture& f) {
             // The right kind of reference is not enough: its data must also unpack, otherwise the
             // user is sent back to step 2.
             f.q().ctrl_mode = label(CtrlMode::Count);
             f.area();
             f.refs[Slot::Q] = skill_ctrl::CounterPicture{8, 12, "!!"};
         },
         "ช่อง Q: ยังไม่ได้จำภาพตัวนับ (กดปุ่ม Left Ctrl ของช่องนั้น → ขั้น 2)"},
        {"summon holding a counter picture", [](Fixture& f) {
             f.q().ctrl_mode = label(CtrlMode::Summon);
             f.area();
             f.refs[Slot::Q] = picture();
         },
         "ช่อง Q: ยังไม่ได้จำ UI ป้อม/โทเทม (กดปุ่ม Left Ctrl ของช่องนั้น → ขั้น 2 ตอน UI ขึ้นอยู่)"},
        {"summon with a header out of range", [](Fixture& f) {
             // The header has the right type, but 1.5 is out of range where 0.4 was accepted
             // above, so it counts as not remembered.
             f.q().ctrl_mode = label(CtrlMode::Summon);
             f.area();
             f.refs[Slot::Q] = HeaderRef{1.5, 0.1};
         },
         "ช่อง Q: ยังไม่ได้จำ UI ป้อม/โทเทม (กดปุ่ม Left Ctrl ของช่องนั้น → ขั้น 2 ตอน UI ขึ้นอยู่)"},
    };
    for (const Case& c : cases) {
        Fixture f;
        c.edit(f);
        // This stays empty when nothing is thrown, so accepted and refused cases share one
        // comparison. An exception of another type is not caught and fails the test.
        std::string got;
        try {
            ctrl_cfg(f.form, f.store(), Slot::Q, true);
        } catch (const core::UserError& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.message) << c.what;
    }
}

TEST(CtrlButtonText, EachKindOfSetting) {
    using Edit = std::function<void(Fixture&)>;
    struct Case {
        Edit edit;
        std::string text;
    };
    // A complete setting shows its numbers, and one without its area and reference says that it is
    // not fully set up instead. The follow-up is added after an arrow even when the mode itself is
    // off, as in the last case.
    const std::vector<Case> cases = {
        {[](Fixture&) {}, "ไม่ใช้"},
        {[](Fixture& f) {
             f.q().ctrl_mode = label(CtrlMode::After);
             f.q().ctrl_delay = "1.5";
             f.q().ctrl_times = "2";
         },
         "หลังใช้ 1.5 วิ · 2 ครั้ง"},
        {[](Fixture& f) {
             f.q().ctrl_mode = label(CtrlMode::Count);
             f.q().ctrl_times = "3";
             f.area();
             f.refs[Slot::Q] = picture();
         },
         "ตามตัวนับ · 3 ครั้ง"},
        {[](Fixture& f) { f.q().ctrl_mode = label(CtrlMode::Count); }, "ตัวนับ: ยังตั้งไม่ครบ"},
        {[](Fixture& f) {
             f.q().ctrl_mode = label(CtrlMode::Summon);
             f.q().ctrl_kind = "totem";
             f.q().ctrl_times = "1";
             f.area();
             f.refs[Slot::Q] = HeaderRef{0.4, 0.1};
         },
         "โทเทม · Ctrl 1 ครั้ง"},
        {[](Fixture& f) { f.q().ctrl_mode = label(CtrlMode::Summon); }, "ป้อม: ยังตั้งไม่ครบ"},
        {[](Fixture& f) {
             f.q().follow_slot = "2";
             f.q().follow_times = "3";
         },
         "ไม่ใช้ → 2×3"},
    };
    for (const Case& c : cases) {
        Fixture f;
        c.edit(f);
        EXPECT_EQ(ctrl_button_text(f.form, f.store(), Slot::Q), c.text);
    }
}

// A follow-up count of 0 cannot be read, so no text is returned and the caller can leave the
// button as it was. Slot R has no such error and still gets its text, so one slot's bad input does
// not affect another.
TEST(CtrlButtonText, UnreadableFollowUpKeepsTheOldText) {
    Fixture f;
    f.q().follow_slot = "2";
    f.q().follow_times = "0";
    EXPECT_EQ(ctrl_button_text(f.form, f.store(), Slot::Q), std::nullopt);
    EXPECT_EQ(ctrl_button_text(f.form, f.store(), Slot::R), "ไม่ใช้");
}

}  // namespace
}  // namespace skill_macro
