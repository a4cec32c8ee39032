/*
 * Checks how a preset file is read, summed up and written back. Hand-written JSON goes through
 * parse_import, which either throws a PresetFileError, whose whole message is compared, or gives
 * presets and a count of skipped entries. The summary and screen-data tests go round the file
 * layer and build their settings with clean_data. The export tests compare the written text
 * character by character and feed it to the reader again. The tests share only constants and small
 * helpers, so they can run in any order.
 */
#include "skill_presets/preset_file.h"

#include <gtest/gtest.h>

namespace skill_presets {
namespace {

// Members without the enclosing braces, so that a case can add its own members after them.
const std::string HEAD = R"("format": "pelq-skill-preset", "version": 1)";
// One slot with an order other than 0 is enough for data to be accepted; with order 0 in every
// slot it is refused.
const std::string GOOD_DATA = R"({"slots": {"Q": [1, true]}})";

// Takes JSON members separated by commas, not a whole object: the braces and the format and
// version members are added here.
std::string one(const std::string& name_and_data) { return "{" + HEAD + ", " + name_and_data + "}"; }

// An accepted file gives "", which equals none of the messages, so a refusal that fails to happen
// shows up as a mismatch. Any other exception type passes through and fails the test.
std::string error_of(const std::string& raw) {
    try {
        parse_import(raw);
    } catch (const PresetFileError& e) {
        return e.what();
    }
    return "";
}

// The texts are spelled out here and not taken from the reader, so a change of wording there fails
// these tests.
const char* const MSG_SIZE = "ไฟล์ใหญ่เกินไปสำหรับไฟล์พรีเซ็ต (เกิน 300 KB)";
const char* const MSG_JSON = "อ่านไฟล์ไม่ได้ ไม่ใช่ไฟล์พรีเซ็ต (JSON)";
const char* const MSG_KIND = "ไม่ใช่ไฟล์พรีเซ็ตสกิลของ Pelq Fishing";
const char* const MSG_VERSION = "ไฟล์พรีเซ็ตไม่มีเลขรุ่นที่ถูกต้อง";
const char* const MSG_NEWER = "ไฟล์นี้สร้างจากโปรแกรมรุ่นใหม่กว่า ให้อัปเดตโปรแกรมก่อนนำเข้า";
const char* const MSG_ENTRY = "รูปแบบพรีเซ็ตในไฟล์ไม่ถูกต้อง";
const char* const MSG_NONE = "ไม่พบพรีเซ็ตในไฟล์";
const char* const MSG_NO_DATA = "ไม่มีข้อมูลการตั้งค่าในไฟล์";
const char* const MSG_NO_SLOT = "พรีเซ็ตนี้ไม่มีช่องสกิลที่เปิดใช้เลย (ลำดับเป็น 0 ทุกช่อง)";

// Trailing spaces are legal JSON whitespace, so the padded text still parses. The text must be
// shorter than the size, or resize would cut it.
std::string padded_to(std::string text, std::size_t size) {
    text.resize(size, ' ');
    return text;
}

// Several inputs have more than one fault, and the message tells which check came first: 300,001
// bytes of 0xff are also bad UTF-8 but are refused for their size, and format "x" with version 0
// is refused for its kind.
TEST(PresetFile, RefusalsInTheOrderTheyAreChecked) {
    struct Case {
        const char* what;
        std::string raw;
        const char* message;
    };
    // 200,000 bytes in all, below the size limit, so it is the JSON reading that has to refuse the
    // nesting.
    const std::string deep = HEAD.substr(0, 0) + std::string(100000, '[') + std::string(100000, ']');
    // The UTF-16 case gives its length of 6 because the text contains zero bytes. In the last case
    // the first entry has no slot on and three numbers follow; the two good entries behind them do
    // not rescue the file, and the error is that of the first entry.
    const Case cases[] = {
        {"300,001 bytes of anything", std::string(300001, '\xff'), MSG_SIZE},
        {"UTF-16", std::string("\xff\xfe{\0}\0", 6), MSG_JSON},
        {"bad UTF-8 inside a string", one(R"("name": "a)" "\xc3\x28" R"(", "data": )" + GOOD_DATA), MSG_JSON},
        {"an encoded surrogate", one(R"("name": ")" "\xed\xa0\x80" R"(", "data": )" + GOOD_DATA), MSG_JSON},
        {"not JSON", "{format: 1}", MSG_JSON},
        {"truncated", one(R"("data": )" + GOOD_DATA).substr(0, 30), MSG_JSON},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + one(R"("data": )" + GOOD_DATA), MSG_JSON},
        {"NaN", one(R"("data": {"slots": {"Q": [1, true]}, "gap": NaN})"), MSG_JSON},
        {"nested past the bound", deep, MSG_JSON},
        {"an array", "[" + one(R"("data": )" + GOOD_DATA) + "]", MSG_KIND},
        {"a string", R"("pelq-skill-preset")", MSG_KIND},
        {"format in other case", R"({"format": "Pelq-Skill-Preset", "version": 1, "data": )" + GOOD_DATA + "}", MSG_KIND},
        {"format missing", R"({"version": 1, "data": )" + GOOD_DATA + "}", MSG_KIND},
        {"version 1.0", R"({"format": "pelq-skill-preset", "version": 1.0, "data": )" + GOOD_DATA + "}", MSG_VERSION},
        {"version true", R"({"format": "pelq-skill-preset", "version": true, "data": )" + GOOD_DATA + "}", MSG_VERSION},
        {"version text", R"({"format": "pelq-skill-preset", "version": "1", "data": )" + GOOD_DATA + "}", MSG_VERSION},
        {"version 0", R"({"format": "pelq-skill-preset", "version": 0, "data": )" + GOOD_DATA + "}", MSG_VERSION},
        {"version -3", R"({"format": "pelq-skill-preset", "version": -3, "data": )" + GOOD_DATA + "}", MSG_VERSION},
        {"version missing", R"({"format": "pelq-skill-preset", "data": )" + GOOD_DATA + "}", MSG_VERSION},
        {"version null", R"({"format": "pelq-skill-preset", "version": null, "data": )" + GOOD_DATA + "}", MSG_VERSION},
        {"version 2", R"({"format": "pelq-skill-preset", "version": 2, "data": )" + GOOD_DATA + "}", MSG_NEWER},
        {"version huge", R"({"format": "pelq-skill-preset", "version": 18446744073709551615, "data": )" + GOOD_DATA + "}", MSG_NEWER},
        {"kind before version", R"({"format": "x", "version": 0})", MSG_KIND},
        {"newer before any entry", R"({"format": "pelq-skill-preset", "version": 2, "presets": 1})", MSG_NEWER},
        {"presets empty", one(R"("presets": [], "name": "x", "data": )" + GOOD_DATA), MSG_NONE},
        {"no data", one(R"("name": "x")"), MSG_NO_DATA},
        {"data not an object", one(R"("data": [1])"), MSG_NO_DATA},
        {"every slot off", one(R"("data": {"slots": {"Q": [0, true]}})"), MSG_NO_SLOT},
        {"first problem wins", one(R"("presets": [3, {"data": 1}])"), MSG_ENTRY},
        {"first four unusable, good ones unexamined",
         one(R"("presets": [{"data": {}}, 1, 2, 3, {"data": )" + GOOD_DATA + "}, {\"data\": " + GOOD_DATA + "}]"),
         MSG_NO_SLOT},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.raw), c.message) << c.what;
}

TEST(PresetFile, GoodFiles) {
    struct Case {
        const char* what;
        std::string raw;
        std::vector<std::string> names;
        int skipped;
    };
    // An entry without a name, used to fill the places after the fourth.
    const std::string g = R"({"data": )" + GOOD_DATA + "}";
    // The name has spaces at both ends and a run of three inside, which must come out as single
    // spaces between words. The "app" value and the unknown "extra_key" must not lead to a
    // refusal.
    const std::string thai = one(R"("app": "9.9.9", "name": "  ฟาร์ม   บอส ", "extra_key": 1, "data": )" +
                                 std::string(R"({"slots": {"Q": [1, true], "5": [2, false]},
        "extra": {"Q": {"fallback": 3, "every_s": 30, "follow": {"slot": "5", "times": 2}, "hold": 0.2, "wait": 3,
                        "ctrl": {"mode": "count", "times": 2, "delay": 0.5, "roi": [0.1, 0.1, 0.2, 0.1],
                                 "ref": {"h": 5, "w": 5, "bits": "gggggA=="}, "kind": "totem"}},
                  "5": {"every": 2, "ctrl": {"mode": "summon", "times": 1, "roi": [0.5, 0.5, 0.2, 0.2],
                                             "ref": {"w": 0.4, "h": 0.2}}}},
        "gap": 0.4, "round_pause": 2, "attack": {"enabled": true, "interval": 0.5}, "zero_ready": false})"));
    // Of the six entries the first four are examined: the number is skipped and three are kept.
    // The two beyond the fourth count as skipped too, which makes 1 + 2 = 3. Exactly 300,000 bytes
    // is still accepted, one byte more is not.
    const Case cases[] = {
        {"Thai name and every optional field", thai, {"ฟาร์ม บอส"}, 0},
        {"with a byte-order mark", "\xEF\xBB\xBF" + thai, {"ฟาร์ม บอส"}, 0},
        {"exactly 300,000 bytes", padded_to(thai, 300000), {"ฟาร์ม บอส"}, 0},
        {"no name", one(R"("data": )" + GOOD_DATA), {"พรีเซ็ตที่นำเข้า"}, 0},
        {"name cleans to nothing", one(R"("name": " \t ", "data": )" + GOOD_DATA), {"พรีเซ็ตที่นำเข้า"}, 0},
        {"presets as an object reads the top level",
         one(R"("presets": {"a": 1}, "name": "top", "data": )" + GOOD_DATA), {"top"}, 0},
        {"six entries, the second a number",
         one(R"("presets": [{"name": "1", "data": )" + GOOD_DATA + "}, 5, " +
             R"({"name": "3", "data": )" + GOOD_DATA + "}, " + R"({"name": "4", "data": )" + GOOD_DATA + "}, " +
             g + ", " + g + "]"),
         {"1", "3", "4"}, 3},
        {"duplicate keys: the later wins", one(R"("name": "a", "name": "b", "data": )" + GOOD_DATA), {"b"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImportResult r;
        // A refusal here ends the whole test, so the cases after it are not run; the trace above
        // names the case at fault.
        ASSERT_NO_THROW(r = parse_import(c.raw));
        std::vector<std::string> names;
        for (const auto& p : r.presets) names.push_back(p.name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(r.skipped, c.skipped);
    }

    const auto r = parse_import(thai);
    const SavedSettings& d = r.presets[0].data;
    // Q's 30 comes straight from "every_s". Slot 5 has only "every", which is in minutes: 2
    // becomes 120 seconds.
    EXPECT_EQ(summary(d), "ช่องที่ใช้: Q 5 · Priority: Q · กดเป็นรอบ: Q/30วิ 5/120วิ · "
                          "Ctrl: Q กด Ctrl เมื่อตัวนับบนจอเต็มแล้ว, 5 ป้อม / โทเทม · "
                          "กดต่อเนื่อง: Q→5×2 · คลิกซ้าย: ทุก 0.5 วิ");
    EXPECT_TRUE(has_screen_data(d));
    // Slots are held in a fixed order with Q first, so index 0 finds the "totem" given in Q's
    // ctrl.
    EXPECT_EQ(d.slots[0].extra.ctrl->kind, skill_summon::SummonKind::Totem);
    EXPECT_FALSE(d.zero_ready);
    EXPECT_EQ(d.round_pause, 2.0);
}

// Takes the bare data object, without format, version or name, and cleans it without parse_import.
SavedSettings settings(const std::string& json) {
    return clean_data(core::Json::parse(json));
}

TEST(PresetFile, SummaryLines) {
    // F is not switched on, so its 99 seconds and its ctrl stay out of the line, yet it is still
    // named as the slot that follows Q. Only Q has the true flag and so appears under Priority.
    EXPECT_EQ(summary(settings(R"({"slots": {"Q": [1, true], "R": [2, false], "1": [3, false]},
        "extra": {"Q": {"follow": {"slot": "F", "times": 2}, "ctrl": {"mode": "after"}},
                  "R": {"every_s": 30}, "1": {"every_s": 1.5, "ctrl": {"mode": "summon"}},
                  "F": {"every_s": 99, "ctrl": {"mode": "after"}}},
        "attack": {"enabled": true, "interval": 0.2}})")),
              "ช่องที่ใช้: Q R 1 · Priority: Q · กดเป็นรอบ: R/30วิ 1/1.5วิ · "
              "Ctrl: Q กด Ctrl หลังใช้สกิลนี้เสร็จ, 1 ป้อม / โทเทม · กดต่อเนื่อง: Q→F×2 · คลิกซ้าย: ทุก 0.2 วิ");
    // A ctrl mode of "none" leaves out the Ctrl part altogether, while the left-click part is
    // written even when it is off.
    EXPECT_EQ(summary(settings(R"({"slots": {"2": [1, false]}, "extra": {"2": {"ctrl": {"mode": "none"}}}})")),
              "ช่องที่ใช้: 2 · คลิกซ้าย: ปิด");
    // Large numbers take the short exponent form: 1000000 is shown as 1e+06.
    EXPECT_EQ(summary(settings(R"({"slots": {"G": [1, false]}, "extra": {"G": {"every_s": 1000000}}})")),
              "ช่องที่ใช้: G · กดเป็นรอบ: G/1e+06วิ · คลิกซ้าย: ปิด");
    EXPECT_EQ(summary(SavedSettings{}), "ช่องที่ใช้: - · คลิกซ้าย: ปิด");
}

TEST(PresetFile, ScreenData) {
    // The count mode alone says nothing about a screen; it takes an area or a reference size, as
    // the next two checks show.
    EXPECT_FALSE(has_screen_data(settings(R"({"slots": {"Q": [1, false]},
        "extra": {"Q": {"ctrl": {"mode": "count"}}}})")));
    // Only a slot that is off keeps a counter area: still the sender's screen.
    EXPECT_TRUE(has_screen_data(settings(R"({"slots": {"Q": [1, false]},
        "extra": {"R": {"ctrl": {"mode": "count", "roi": [0.1, 0.1, 0.1, 0.1]}}}})")));
    EXPECT_TRUE(has_screen_data(settings(R"({"slots": {"Q": [1, false]},
        "extra": {"R": {"ctrl": {"mode": "summon", "ref": {"w": 0.3, "h": 0.1}}}}})")));
}

TEST(PresetFile, ExportTextForm) {
    // The name ends in a space after an escaped quote, and "rois" is no part of a preset: the
    // space and the rows must both be missing from the text.
    const core::Json item = core::Json::parse(R"({"name": "ฟาร์ม \"q\\\" ", "data": {
        "slots": {"Q": [1, true]}, "extra": {"Q": {"every_s": 90, "wait": 2}, "R": {"every_s": 0.00001}},
        "rois": {"a": [0, 0, 1, 1]}}})");
    const std::string text = export_text(item, "3.4.2-a-very-long-build-tag");
    // The app text is cut to 20 characters. Quotes and backslashes in the name are escaped again.
    std::string want = R"({"format": "pelq-skill-preset", "version": 1, "app": "3.4.2-a-very-long-bu", )"
                       R"("name": "ฟาร์ม \"q\\\"", "data": {"slots": {"Q": [1, true])";
    // All eleven slots are written in this fixed order, those not in the input as order 0 and
    // false.
    for (const char* s : {"R", "F", "C", "V", "G", "1", "2", "3", "4", "5"}) want += std::string(", \"") + s + "\": [0, false]";
    // "every" is derived from "every_s" in minutes: 90 / 60 = 1.5, while 0.00001 seconds comes out
    // as 0.0. Whole numbers gain a ".0", since the comparison is on text and not on values.
    want += R"(}, "extra": {"Q": {"fallback": 0.0, "every_s": 90.0, "follow": null, "hold": 0.1, "wait": 2.0, "every": 1.5}, )"
            R"("R": {"fallback": 0.0, "every_s": 1e-05, "follow": null, "hold": 0.1, "wait": 2.0, "every": 0.0})";
    for (const char* s : {"F", "C", "V", "G", "1", "2", "3", "4", "5"}) {
        want += std::string(", \"") + s +
                R"(": {"fallback": 0.0, "every_s": 0.0, "follow": null, "hold": 0.1, "wait": 2.0, "every": 0.0})";
    }
    want += R"(}, "gap": 0.5, "round_pause": 1.0, "attack": {"enabled": false, "interval": 0.2}, "zero_ready": true}})";
    EXPECT_EQ(text, want);

    // An empty name is replaced on export by a different default from the one used on import; an
    // empty app text stays empty.
    EXPECT_NE(export_text(core::Json::parse(R"({"name": "", "data": )" + GOOD_DATA + "}"), "")
                  .find(R"("app": "", "name": "พรีเซ็ต")"),
              std::string::npos);
    try {
        export_text(core::Json::parse(R"({"name": "x", "data": {"slots": {}}})"), "");
        // FAIL returns from the test and does not throw, so the handler below sees only the
        // exporter's own refusal.
        FAIL() << "no slot on";
    } catch (const PresetFileError& e) {
        EXPECT_EQ(std::string(e.what()), MSG_NO_SLOT);
    }
}

TEST(PresetFile, ExportedTextImportsBack) {
    const core::Json item = core::Json::parse(R"({"name": "ทดสอบ", "data": {"slots": {"Q": [3, true], "V": [1, false]},
        "extra": {"V": {"every_s": 45.5, "ctrl": {"mode": "after", "times": 2, "delay": 0.25}}}}})");
    const std::string text = export_text(item, "3.4.2");
    const ImportResult r = parse_import(text);
    // Must stop the test on failure, because the lines below index the first preset.
    ASSERT_EQ(r.presets.size(), 1u);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(r.presets[0].name, "ทดสอบ");
    EXPECT_EQ(r.presets[0].data, clean_data(item["data"]));
    // The closing quote in the search text keeps "every_s" from matching. The minutes value
    // belongs to the exported text and is not in the settings' own JSON.
    EXPECT_EQ(core::dump(to_json(r.presets[0].data)).find("\"every\""), std::string::npos);
    // Exporting the imported preset gives the same text again, so nothing drifts over repeated
    // round trips.
    EXPECT_EQ(export_text(r.presets[0], "3.4.2"), text);
}

}  // namespace
}  // namespace skill_presets
