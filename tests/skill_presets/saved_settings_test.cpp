/*
 * Tests the path from a parsed preset to SavedSettings and back to JSON. clean_data replaces
 * missing or bad fields with defaults, but throws PresetFileError when the data is no object or no
 * slot is switched on. The helpers therefore wrap the field under test in a preset whose slot Q is
 * on, so that a bad field shows up as a default and not as a refusal. to_json then writes the
 * cleaned form, which must survive a second cleaning unchanged.
 */
#include "skill_presets/saved_settings.h"

#include <gtest/gtest.h>

#include "skill_core/vocabulary.h"

namespace skill_presets {
namespace {

// Both refusal texts are compared whole, so a change of wording in the implementation has to be
// made here too.
const char* const NO_DATA = "ไม่มีข้อมูลการตั้งค่าในไฟล์";
const char* const NO_SLOT = "พรีเซ็ตนี้ไม่มีช่องสกิลที่เปิดใช้เลย (ลำดับเป็น 0 ทุกช่อง)";

SavedSettings clean(const std::string& json) {
    return clean_data(core::Json::parse(json));
}

// Returns an empty string when nothing was thrown, so a missing refusal fails the comparison. An
// exception of another type is not caught and fails the test by itself.
std::string error_of(const core::Json& data) {
    try {
        clean_data(data);
    } catch (const PresetFileError& e) {
        return e.what();
    }
    return "";
}

// Settings with slot Q on (order 1) and one more stored member per case.
SavedSettings with_q(const std::string& more) {
    // The comma goes in only when there is something to add, because JSON allows no trailing
    // comma. The argument must be bare members, such as "gap": 5, without outer braces.
    return clean(R"({"slots": {"Q": [1, false]})" + (more.empty() ? "" : ", " + more) + "}");
}
// Reads slots[0] because Q comes first in the slot list, whatever order number it has.
SavedSlotExtra q_extra(const std::string& fields) {
    return with_q(R"("extra": {"Q": {)" + fields + "}}").slots[0].extra;
}

TEST(SavedSettings, RefusesWhatIsNoSettings) {
    for (const char* bad : {"[]", R"("text")", "5", "null"}) {
        EXPECT_EQ(error_of(core::Json::parse(bad)), NO_DATA) << bad;
    }
    // These are objects, so they get past the first check and fail on the slots instead. Slots
    // given as an array count as having none switched on, even though the entry inside looks
    // active.
    for (const char* none_on : {"{}", R"({"slots": {"Q": [0, true], "R": [0]}})",
                                R"({"slots": [[1, true]]})"}) {
        EXPECT_EQ(error_of(core::Json::parse(none_on)), NO_SLOT) << none_on;
    }
}

TEST(SavedSettings, OneActiveSlotIsEnoughAndTheRestDefault) {
    const SavedSettings s = with_q("");
    // An ASSERT, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(s.slots.size(), 11u);
    EXPECT_EQ(s.slots[0].slot, Slot::Q);
    EXPECT_EQ(s.slots[0].order, 1);
    for (std::size_t i = 1; i < 11; ++i) {
        EXPECT_EQ(s.slots[i].slot, skill_core::SLOTS[i]);
        EXPECT_EQ(s.slots[i].order, 0);
        EXPECT_FALSE(s.slots[i].priority);
        EXPECT_EQ(s.slots[i].extra, DEFAULT_EXTRA);
    }
    // rfind with start position 0 can match only at the very beginning, so this is a "starts with"
    // test. It also fixes the order in which slots are written.
    EXPECT_EQ(core::dump(to_json(s)).rfind(R"({"slots": {"Q": [1, false], "R": [0, false], "F": [0, false], )", 0), 0u);
}

TEST(SavedSettings, SlotOrderAndPriority) {
    struct Case {
        const char* entry;
        int order;
        bool priority;
    };
    // The order number must be an integer no higher than 99; anything else becomes 0, including
    // 5.0, "5" and true. Priority is judged separately: [100, true] loses its order but keeps its
    // priority. For priority, true, 1 and 1.0 count as set, while 2 and "true" do not. An entry
    // with one element is dropped as a whole, and elements after the second are ignored. The
    // largest unsigned 64-bit number must not wrap round into a valid order.
    const Case cases[] = {
        {"[99, false]", 99, false}, {"[100, true]", 0, true}, {"[-1, false]", 0, false},
        {"[5.0, false]", 0, false}, {R"(["5", false])", 0, false}, {"[true, false]", 0, false},
        {"[3]", 0, false},          {R"([3, 1, "x"])", 3, true},  {"[200, true]", 0, true},
        {"[4, 1.0]", 4, true},      {"[4, 0]", 4, false},         {"[4, 2]", 4, false},
        {R"([4, "true"])", 4, false}, {"[18446744073709551615, true]", 0, true},
    };
    for (const auto& c : cases) {
        // R stays on with order 1, otherwise the rows where Q ends at 0 would be refused outright.
        const SavedSettings s =
            clean(std::string(R"({"slots": {"R": [1, false], "Q": )") + c.entry + "}}");
        EXPECT_EQ(s.slots[0].order, c.order) << c.entry;
        EXPECT_EQ(s.slots[0].priority, c.priority) << c.entry;
    }
}

TEST(SavedSettings, NumbersOutOfRangeTakeTheirDefault) {
    struct Case {
        const char* field;
        // A pointer to member lets one table check different fields of the same struct.
        double SavedSlotExtra::*member;
        double want;
    };
    // An out-of-range number is not moved to the nearest limit: a hold of 20 becomes the default
    // 0.1. The limits themselves are accepted, as 0.05 for hold and 600 for fallback show, and
    // booleans or numeric strings are not taken as numbers.
    const Case cases[] = {
        {R"("hold": 20)", &SavedSlotExtra::hold, 0.1},
        {R"("hold": 0.01)", &SavedSlotExtra::hold, 0.1},
        {R"("hold": true)", &SavedSlotExtra::hold, 0.1},
        {R"("hold": "0.5")", &SavedSlotExtra::hold, 0.1},
        {R"("hold": 0.05)", &SavedSlotExtra::hold, 0.05},
        {R"("wait": 10)", &SavedSlotExtra::wait, 10.0},
        {R"("fallback": 600)", &SavedSlotExtra::fallback, 600.0},
        {R"("fallback": 601)", &SavedSlotExtra::fallback, 0.0},
        {R"("fallback": 1e308)", &SavedSlotExtra::fallback, 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(q_extra(c.field).*c.member, c.want) << c.field;

    struct Global {
        const char* more;
        double SavedSettings::*member;
        double want;
    };
    const Global globals[] = {
        {"", &SavedSettings::gap, 0.5},
        {R"("gap": 5)", &SavedSettings::gap, 0.5},
        {R"("gap": 0.3)", &SavedSettings::gap, 0.3},
        {R"("round_pause": 30)", &SavedSettings::round_pause, 30.0},
        {R"("round_pause": 31)", &SavedSettings::round_pause, 1.0},
    };
    for (const auto& g : globals) EXPECT_EQ(with_q(g.more).*g.member, g.want) << g.more;
}

TEST(SavedSettings, AttackAndFlags) {
    // 0.04 falls back to the default 0.2, while 5 is accepted as it stands.
    EXPECT_EQ(with_q(R"("attack": {"interval": 0.04})").attack.interval, 0.2);
    EXPECT_EQ(with_q(R"("attack": {"interval": 5})").attack.interval, 5.0);
    // A number can set a flag, 1 for on and 0 for off. An attack that is no object leaves the
    // attack off, and the string "false" leaves zero_ready on, as it is when the field is missing.
    EXPECT_TRUE(with_q(R"("attack": {"enabled": 1})").attack.enabled);
    EXPECT_FALSE(with_q(R"("attack": true)").attack.enabled);
    EXPECT_TRUE(with_q("").zero_ready);
    EXPECT_FALSE(with_q(R"("zero_ready": 0)").zero_ready);
    EXPECT_TRUE(with_q(R"("zero_ready": "false")").zero_ready);
}

TEST(SavedSettings, RepeatTime) {
    struct Case {
        const char* fields;
        double seconds;
    };
    // every_s is in seconds and the older every in minutes, so 5 becomes 5 * 60 = 300. If every_s
    // is present at all it wins, even when null or negative: the result is then 0 and not 300. The
    // upper limit of 1440 minutes applies to every, while every_s takes values as large as 1e9.
    const Case cases[] = {
        {R"("every_s": null, "every": 5)", 0.0}, {R"("every_s": -5, "every": 5)", 0.0},
        {R"("every": 5)", 300.0},                {R"("every": 0.05)", 0.0},
        {R"("every": 1441)", 0.0},               {R"("every": 1440)", 86400.0},
        {R"("every_s": 0.05)", 0.05},            {R"("every_s": 1e9)", 1e9},
        {"", 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(q_extra(c.fields).every_s, c.seconds) << c.fields;

    // The way back from seconds to minutes: 90 / 60 = 1.5. Values under 6 seconds or over 86400
    // have no counterpart in minutes and give 0.
    const std::pair<double, double> minutes[] = {
        {5.9, 0.0}, {6, 0.1}, {90, 1.5}, {86400, 1440.0}, {86401, 0.0}};
    for (const auto& [s, m] : minutes) EXPECT_EQ(legacy_minutes(s), m) << s;
}

TEST(SavedSettings, FollowUps) {
    struct Case {
        const char* follow;
        std::optional<FollowSetting> want;
    };
    // One fault drops the whole follow-up; nothing is repaired. The count must be an integer from
    // 1 to 20, the slot name must match in case, and a slot cannot follow itself, which is why Q
    // is refused here.
    const Case cases[] = {
        {R"({"slot": "R", "times": 3})", FollowSetting{Slot::R, 3}},
        {R"({"slot": "5", "times": 20, "extra": 1})", FollowSetting{Slot::K5, 20}},
        {R"({"slot": "F", "times": 1})", FollowSetting{Slot::F, 1}},  // F is off: kept
        {R"({"slot": "Q", "times": 3})", std::nullopt},
        {R"({"slot": "r", "times": 3})", std::nullopt},
        {R"({"slot": "X", "times": 3})", std::nullopt},
        {R"({"slot": "R", "times": 0})", std::nullopt},
        {R"({"slot": "R", "times": 21})", std::nullopt},
        {R"({"slot": "R", "times": 2.0})", std::nullopt},
        {R"({"slot": "R", "times": true})", std::nullopt},
        {R"({"slot": "R"})", std::nullopt},
        {R"(["R", 3])", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(q_extra(std::string(R"("follow": )") + c.follow).follow, c.want) << c.follow;
    }
    // A target outside a narrower slot list is refused too.
    const Slot only_q[] = {Slot::Q};
    const auto s = clean_data(
        core::Json::parse(R"({"slots": {"Q": [1, false]}, "extra": {"Q": {"follow": {"slot": "R", "times": 2}}}})"),
        only_q);
    ASSERT_EQ(s.slots.size(), 1u);
    EXPECT_FALSE(s.slots[0].extra.follow);
}

TEST(SavedSettings, LeftCtrlAndUnknownFields) {
    const SavedSettings s = clean(R"({"slots": {"Q": [1, false], "x": [2, true]},
        "extra": {"Q": {"ctrl": {"mode": "after", "times": 2, "extra": 1}, "note": "x"},
                  "R": {"ctrl": {"mode": "NONE"}}},
        "rois": {"a": [0, 0, 1, 1]}, "gap": 0.4})");
    ASSERT_TRUE(s.slots[0].extra.ctrl);
    EXPECT_EQ(s.slots[0].extra.ctrl->times, 2);
    EXPECT_FALSE(s.slots[1].extra.ctrl);
    // An unset ctrl is left out of the output altogether, whereas an unset follow is written as
    // null.
    EXPECT_EQ(core::dump(to_json(s.slots[1].extra)),
              R"({"fallback": 0.0, "every_s": 0.0, "follow": null, "hold": 0.1, "wait": 2.0})");
    const core::Json j = to_json(s);
    EXPECT_FALSE(j.contains("rois"));
    EXPECT_FALSE(j["slots"].contains("x"));
    EXPECT_FALSE(j["extra"]["Q"].contains("note"));
    // Fields missing from the input ctrl are written out with their defaults, and the unknown
    // member "extra" is gone.
    EXPECT_EQ(core::dump(j["extra"]["Q"]["ctrl"]),
              R"({"mode": "after", "times": 2, "delay": 1.0, "roi": null, "ref": null, "kind": "turret"})");
    std::vector<std::string> keys;
    // Collected into a vector so that the order of the keys is checked as well as their names.
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"slots", "extra", "gap", "round_pause", "attack", "zero_ready"}));
}

TEST(SavedSettings, RoundTripKeepsIntegersAndRealsApart) {
    const SavedSettings s = clean(R"({"slots": {"Q": [7, true]}, "extra": {"Q": {"fallback": 600,
        "follow": {"slot": "R", "times": 2}}}, "round_pause": 2})");
    const std::string text = core::dump(to_json(s));
    EXPECT_NE(text.find(R"("Q": [7, true])"), std::string::npos);
    EXPECT_NE(text.find(R"("fallback": 600.0)"), std::string::npos);
    EXPECT_NE(text.find(R"({"slot": "R", "times": 2})"), std::string::npos);
    EXPECT_NE(text.find(R"("round_pause": 2.0)"), std::string::npos);
    // Cleaning the written form again must change nothing, so loading and saving repeatedly cannot
    // make settings drift.
    EXPECT_EQ(clean_data(to_json(s)), s);
}

TEST(SavedSettings, InputIsNeverChanged) {
    // Both values are ones that cleaning converts, 1 to true and minutes to seconds, so an edit
    // made in place would show in the comparison.
    const core::Json in = core::Json::parse(R"({"slots": {"Q": [1, 1]}, "extra": {"Q": {"every": 2}}})");
    const core::Json copy = in;
    clean_data(in);
    EXPECT_EQ(in, copy);
}

}  // namespace
}  // namespace skill_presets
