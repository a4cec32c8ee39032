/*
 * Checks how a stored Ctrl setting is cleaned on loading and how it is worded for the user. Raw
 * JSON goes through valid_ctrl(), which fills in defaults, converts loose numbers and either drops
 * a bad part or refuses the whole setting. The result is written out again and compared as text,
 * so member order and number format are fixed too. The other tests cover the default, the names of
 * the modes and the button summary.
 */
#include "skill_ctrl/ctrl_setting.h"

#include <cmath>

#include <gtest/gtest.h>

namespace skill_ctrl {
namespace {

using skill_summon::HeaderRef;
using skill_summon::SummonKind;

// Input that is not JSON at all throws in parse, so the empty result stands only for well-formed
// data that valid_ctrl() refused.
std::optional<std::string> cleaned(const char* json) {
    auto r = valid_ctrl(core::Json::parse(json));
    if (!r) return std::nullopt;
    return core::dump(to_json(*r), core::JsonText::Utf8);
}

// A valid 5 x 5 picture: 25 pixels fit in the 4 bytes it decodes to.
const std::string PIC = R"({"h": 5, "w": 5, "bits": "gggggA=="})";

// There are two degrees of failure. A bad mode, tap count or delay refuses the setting, because
// the timing would be wrong. A bad area or reference only becomes null, and an unknown kind falls
// back to turret. A kind that is a list or an object refuses the setting all the same.
TEST(CtrlSetting, CleaningTable) {
    struct Case {
        // Numbers may arrive loosely: "3" is read as 3, 2.9 is cut to 2 and true counts as 1.
        // Null, lists, "nan" and values too large for an int are refused.
        std::string in;
        std::optional<std::string> out;
    };
    // The untouched end of the object. Cases that spell it out in full are those where an area, a
    // reference or a kind survives.
    const std::string tail = R"(, "roi": null, "ref": null, "kind": "turret"})";
    // Summon takes 0 to 2 taps and defaults to 0, while count takes 1 to 20 and defaults to 1. The
    // delay must lie within 0.1 to 15, both included, even in modes none and summon. An area may
    // end exactly on the edge, as 1 + 0 does, but 0.5 + 0.6 = 1.1 drops it. The reference must
    // suit the mode: a picture for count, a width and height for summon. The other sort becomes
    // null, and surplus members are left out.
    const Case cases[] = {
        {R"({"mode": "after"})", R"({"mode": "after", "times": 1, "delay": 1.0)" + tail},
        {R"({"mode": "summon"})", R"({"mode": "summon", "times": 0, "delay": 1.0)" + tail},
        {R"({"mode": "summon", "times": 2})", R"({"mode": "summon", "times": 2, "delay": 1.0)" + tail},
        {R"({"mode": "summon", "times": 3})", std::nullopt},
        {R"({"mode": "count", "times": 20})", R"({"mode": "count", "times": 20, "delay": 1.0)" + tail},
        {R"({"mode": "count", "times": 0})", std::nullopt},
        {R"({"mode": "count", "times": 21})", std::nullopt},
        {R"({"mode": "none", "delay": 0.1})", R"({"mode": "none", "times": 1, "delay": 0.1)" + tail},
        {R"({"mode": "after", "delay": 15})", R"({"mode": "after", "times": 1, "delay": 15.0)" + tail},
        {R"({"mode": "none", "delay": 0.09})", std::nullopt},
        {R"({"mode": "summon", "delay": 15.5})", std::nullopt},
        {R"({"mode": "after", "times": "3", "delay": "2.5"})",
         R"({"mode": "after", "times": 3, "delay": 2.5)" + tail},
        {R"({"mode": "after", "times": 2.9})", R"({"mode": "after", "times": 2, "delay": 1.0)" + tail},
        {R"({"mode": "after", "times": true, "delay": true})",
         R"({"mode": "after", "times": 1, "delay": 1.0)" + tail},
        {R"({"mode": "after", "times": null})", std::nullopt},
        {R"({"mode": "after", "times": [1]})", std::nullopt},
        {R"({"mode": "after", "times": 99999999999999999999999})", std::nullopt},
        {R"({"mode": "after", "delay": "nan"})", std::nullopt},
        {R"({"mode": "NONE"})", std::nullopt},
        {R"({"mode": null})", std::nullopt},
        {R"({"mode": ["after"]})", std::nullopt},
        {R"({"times": 1})", std::nullopt},
        {R"(["mode", "after"])", std::nullopt},
        {R"("after")", std::nullopt},
        {R"(null)", std::nullopt},
        {R"({"mode": "after", "roi": [0.5, 0.5, 0.6, 0.1]})",
         R"({"mode": "after", "times": 1, "delay": 1.0)" + tail},
        // Areas that are no four numbers are dropped alone, as are areas past the edge.
        {R"({"mode": "count", "roi": [0, 0, "0.1", 0.1]})", R"({"mode": "count", "times": 1, "delay": 1.0)" + tail},
        {R"({"mode": "count", "roi": [true, 0, 0.1, 0.1]})", R"({"mode": "count", "times": 1, "delay": 1.0)" + tail},
        {R"({"mode": "count", "roi": [0, 0, 0.1]})", R"({"mode": "count", "times": 1, "delay": 1.0)" + tail},
        {R"({"mode": "count", "roi": {"x": 0}})", R"({"mode": "count", "times": 1, "delay": 1.0)" + tail},
        {R"({"mode": "count", "roi": [1, 0, 0, 0.5], "ref": {"w": 0.5, "h": 0.2}})",
         R"({"mode": "count", "times": 1, "delay": 1.0, "roi": [1.0, 0.0, 0.0, 0.5], "ref": null, "kind": "turret"})"},
        {R"({"mode": "summon", "ref": )" + PIC + "}",
         R"({"mode": "summon", "times": 0, "delay": 1.0)" + tail},
        {R"({"mode": "summon", "kind": "totem", "ref": {"h": "0.2", "w": 0.5, "x": 1}})",
         R"({"mode": "summon", "times": 0, "delay": 1.0, "roi": null, "ref": {"w": 0.5, "h": 0.2}, "kind": "totem"})"},
        {R"({"mode": "count", "ref": {"h": 5, "w": 5, "bits": "gggggA==", "extra": [1]}})",
         R"({"mode": "count", "times": 1, "delay": 1.0, "roi": null, "ref": )" + PIC +
             R"(, "kind": "turret"})"},
        {R"({"mode": "after", "kind": "Totem"})", R"({"mode": "after", "times": 1, "delay": 1.0)" + tail},
        {R"({"mode": "after", "kind": 3})", R"({"mode": "after", "times": 1, "delay": 1.0)" + tail},
        {R"({"mode": "after", "kind": null})", R"({"mode": "after", "times": 1, "delay": 1.0)" + tail},
        {R"({"mode": "after", "kind": ["totem"]})", std::nullopt},
        {R"({"mode": "after", "kind": {}})", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cleaned(c.in.c_str()), c.out) << c.in;
    // JSON text cannot spell infinity or NaN, so these values are built directly. NaN compares
    // false with everything, so a check that only looks for values below or above the range would
    // let it through.
    for (double bad : {INFINITY, -INFINITY, NAN}) {
        EXPECT_FALSE(valid_ctrl(core::Json{{"mode", "after"}, {"times", bad}})) << bad;
        EXPECT_FALSE(valid_ctrl(core::Json{{"mode", "after"}, {"delay", bad}})) << bad;
    }
}

TEST(CtrlSetting, DefaultAndLabels) {
    EXPECT_EQ(core::dump(to_json(CTRL_DEFAULT)),
              R"({"mode": "none", "times": 1, "delay": 1.0, "roi": null, "ref": null, "kind": "turret"})");
    // Both spellings must lead back to the same mode, so no two modes may share a value or a
    // label.
    for (CtrlMode m : CTRL_MODES) {
        EXPECT_EQ(mode_from_value(mode_value(m)), m);
        EXPECT_EQ(mode_from_text(ctrl_text(m)), m);
    }
}

TEST(CtrlSetting, ButtonSummary) {
    CtrlSetting after;
    after.mode = CtrlMode::After;
    after.delay = 0.25;
    after.times = 2;
    // Differs from `after` in the delay alone, to show that a whole number of seconds prints as 1
    // and not 1.0.
    CtrlSetting whole_delay = after;
    whole_delay.delay = 1.0;
    // Count and summon need both an area and a reference before they can work. With the area alone
    // the button says the setup is unfinished and hides the tap count.
    CtrlSetting count_roi_only;
    count_roi_only.mode = CtrlMode::Count;
    count_roi_only.roi = core::Area{0.1, 0.1, 0.2, 0.1};
    // Adding the reference completes the setup, so the count appears. The delay is left out, as it
    // is shown for After only.
    CtrlSetting count_ready = count_roi_only;
    count_ready.ref = CounterPicture{5, 5, "gggggA=="};
    count_ready.times = 3;
    // Neither area nor reference is set. The kind still picks the opening word, so an unfinished
    // totem differs from an unfinished turret.
    CtrlSetting totem;
    totem.mode = CtrlMode::Summon;
    totem.kind = SummonKind::Totem;
    CtrlSetting turret_ready;
    turret_ready.mode = CtrlMode::Summon;
    turret_ready.roi = core::Area{0.1, 0.1, 0.2, 0.1};
    turret_ready.ref = HeaderRef{0.4, 0.2};
    turret_ready.times = 2;
    const std::pair<CtrlSetting, std::string> cases[] = {
        {CTRL_DEFAULT, "ไม่ใช้"},
        {after, "หลังใช้ 0.25 วิ · 2 ครั้ง"},
        {whole_delay, "หลังใช้ 1 วิ · 2 ครั้ง"},
        {count_roi_only, "ตัวนับ: ยังตั้งไม่ครบ"},
        {count_ready, "ตามตัวนับ · 3 ครั้ง"},
        {totem, "โทเทม: ยังตั้งไม่ครบ"},
        {turret_ready, "ป้อม · Ctrl 2 ครั้ง"},
    };
    for (const auto& [cfg, text] : cases) EXPECT_EQ(ctrl_summary(cfg), text);
}

}  // namespace
}  // namespace skill_ctrl
