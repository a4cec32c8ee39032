/*
 * Checks how the skill settings become one line of JSON on disk and how they come back, including
 * from damaged or oddly shaped files. The form's data, areas, preset places and chosen index are
 * merged into one record, turned into text and written; reading gives either a record or a problem
 * text. A record that was read is then taken apart by separate readers for areas, places and
 * index, which fall back instead of failing. Tests that touch the disk share a fixture with a
 * directory of its own, while the others work on parsed JSON in memory.
 */
#include "skill_macro/settings_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/files.h"
#include "skill_presets/saved_settings.h"

namespace skill_macro {
namespace {

namespace fs = std::filesystem;
using core::Json;

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run in parallel out of each other's
        // directory.
        dir = fs::temp_directory_path() /
              ("pelq-skill-file-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so leftovers of an earlier run may be here; they would upset the
        // file count and the missing-file test.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = dir / SETTINGS_FILE;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // bytes are on file before the caller reads them.
    void put(const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path dir;
    fs::path path;
};

Json parse(const char* text) { return Json::parse(text); }

TEST_F(SettingsFileTest, WritesOneAsciiLineInRecordOrder) {
    // Only Q is on; every other slot carries its defaults, like a form that was just reset.
    skill_presets::SavedSettings data = skill_presets::clean_data(
        parse(R"({"slots": {"Q": [3, true]}, "extra": {"Q": {"fallback": 600, "hold": 1e-05}}})"));
    // Set after cleaning, so these exact values reach the writer: 0.00001 must come out as 1e-05,
    // and 0.05 replaces whatever cleaning made of the hold given above.
    data.slots[0].extra.hold = 0.05;
    data.slots[0].extra.every_s = 0.00001;
    data.slots[0].extra.follow = skill_presets::FollowSetting{skill_core::Slot::R, 2};
    data.slots.resize(2);  // keep the expected text short; the writer does not care

    PresetPlaces places;
    places[1] = PresetPlace{"ชุด \"A\"\\\t\x7f", parse(R"({"slots": {"Q": [1, false]}, "gap": 0.5, "x": 2})")};
    // "b" goes in before "a" to show that members keep insertion order and are not sorted.
    Json rois = Json::object();
    rois["b"] = parse("[0.1, 0.8, 0.5, 0.05]");
    rois["a"] = parse("[0, 0.5, 1, 0.25]");

    const std::string text = settings_text(settings_record(skill_presets::to_json(data), rois, places, 1));
    EXPECT_EQ(text,
              R"({"slots": {"Q": [3, true], "R": [0, false]}, )"
              R"("extra": {"Q": {"fallback": 600.0, "every_s": 1e-05, "follow": {"slot": "R", "times": 2}, "hold": 0.05, "wait": 2.0}, )"
              R"("R": {"fallback": 0.0, "every_s": 0.0, "follow": null, "hold": 0.1, "wait": 2.0}}, )"
              R"("gap": 0.5, "round_pause": 1.0, "attack": {"enabled": false, "interval": 0.2}, "zero_ready": true, )"
              R"("rois": {"b": [0.1, 0.8, 0.5, 0.05], "a": [0, 0.5, 1, 0.25]}, )"
              R"("presets": [null, {"name": "\u0e0a\u0e38\u0e14 \"A\"\\\t\u007f", )"
              R"("data": {"slots": {"Q": [1, false]}, "gap": 0.5, "x": 2}}, null, null], "preset_index": 1})");

    // The file must hold exactly the text from above, with no newline added at the end.
    write_settings_file(path, settings_record(skill_presets::to_json(data), rois, places, 1));
    EXPECT_EQ(core::read_file(path), text);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left

    // What was written reads back to the same record, and so to the same text.
    const SettingsRead back = read_settings_file(path);
    ASSERT_TRUE(back.record) << back.problem;
    EXPECT_EQ(back.problem, "");
    EXPECT_EQ(settings_text(*back.record), text);
}

// "presets" keeps its second position although its old value was the number 5, "mine" survives
// untouched, and "preset_index", absent before, goes to the end.
TEST(SettingsRecord, ReplacesThePlaceMembersWhereTheyStandAndAppendsTheRest) {
    PresetPlaces places;
    places[3] = PresetPlace{"x", Json::object()};
    const Json stored = parse(R"({"gap": 0.8, "presets": 5, "mine": [1], "rois": {"a": [0, 0, 1, 1]}})");
    EXPECT_EQ(settings_text(settings_record(stored, Json::object(), places, 3)),
              R"({"gap": 0.8, "presets": [null, null, null, {"name": "x", "data": {}}], "mine": [1], )"
              R"("rois": {}, "preset_index": 3})");
    // Without a readable stored object only the three members are written.
    EXPECT_EQ(settings_text(settings_record(Json::object(), Json::object(), PresetPlaces{}, 0)),
              R"({"rois": {}, "presets": [null, null, null, null], "preset_index": 0})");
}

TEST_F(SettingsFileTest, AFileThatCannotBeUsedGivesNoRecordAReasonAndStaysOnDisk) {
    struct Case { const char* what; std::string bytes; const char* reason; };
    // The "too deep" text is well-formed JSON, 100 nested arrays, and still counts as not JSON.
    // The "huge" one is also well-formed, but its wrapping puts it 9 bytes over
    // SETTINGS_MAX_BYTES, so size alone rejects it.
    const Case cases[] = {
        {"empty", "", "ไม่ใช่ JSON"},
        {"truncated", R"({"slots": {"Q": [1, true]}, "gap)", "ไม่ใช่ JSON"},
        {"not json", "hello", "ไม่ใช่ JSON"},
        {"array", "[1, 2]", "ไม่มีข้อมูลการตั้งค่า"},
        {"text", "\"slots\"", "ไม่มีข้อมูลการตั้งค่า"},
        {"invalid utf-8", "{\"presets\": [{\"name\": \"\xff\xfe\", \"data\": {}}]}", "ไม่ใช่ UTF-8"},
        {"too deep", std::string(100, '[') + std::string(100, ']'), "ไม่ใช่ JSON"},
        {"huge", "{\"x\": \"" + std::string(SETTINGS_MAX_BYTES, 'a') + "\"}", "ใหญ่เกิน 4194304 ไบต์"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.bytes);
        const SettingsRead read = read_settings_file(path);
        EXPECT_FALSE(read.record);
        // Searches for the reason instead of comparing whole texts, since the problem also names
        // the file.
        EXPECT_NE(read.problem.find(c.reason), std::string::npos) << read.problem;
        EXPECT_NE(read.problem.find("skill-macro.json"), std::string::npos);
        // Reading must leave the bad bytes alone, so that the user's file can still be rescued.
        EXPECT_EQ(core::read_file(path), c.bytes);
    }
}

TEST_F(SettingsFileTest, AMissingFileIsNoProblemButAnUnreadableOneIs) {
    SettingsRead read = read_settings_file(path);
    EXPECT_FALSE(read.record);
    EXPECT_EQ(read.problem, "");

    // A directory under the file's name exists but cannot be read as a file, whatever rights the
    // test runs with.
    fs::create_directory(path);
    read = read_settings_file(path);
    EXPECT_FALSE(read.record);
    EXPECT_NE(read.problem.find("อ่านไฟล์ skill-macro.json ไม่ได้ ("), std::string::npos) << read.problem;
}

TEST_F(SettingsFileTest, AFailedWriteThrowsWithTheSystemsReasonAndKeepsTheOldFile) {
    put("{\"gap\": 1.0}");
    // A path whose parent is a file: refused even for root.
    EXPECT_THROW(
        {
            try {
                write_settings_file(path / SETTINGS_FILE, Json::object());
            } catch (const std::runtime_error& e) {
                // The expected words come from the system's own error category, so the check
                // doesn't depend on one platform's wording.
                EXPECT_NE(std::string(e.what()).find(std::make_error_code(std::errc::not_a_directory).message()),
                          std::string::npos)
                    << e.what();
                // Thrown again so that EXPECT_THROW outside sees it; swallowed here, the test
                // would fail.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(core::read_file(path), "{\"gap\": 1.0}");

    // The failed attempt must not stop a later write to the proper path from replacing the old
    // content.
    write_settings_file(path, parse(R"({"gap": 2.0})"));
    EXPECT_EQ(core::read_file(path), R"({"gap": 2.0})");
}

// A missing key, a missing "rois" and a "rois" that is an array or text all give null, so callers
// have one case to handle.
TEST(StoredParts, AreasComeFromAnObjectOnly) {
    EXPECT_EQ(stored_area(parse(R"({"rois": {"a": [0, 0, 1, 1]}})"), "a"), parse("[0, 0, 1, 1]"));
    EXPECT_TRUE(stored_area(parse(R"({"rois": {"a": [0, 0, 1, 1]}})"), "b").is_null());
    EXPECT_TRUE(stored_area(parse(R"({"rois": [[0, 0, 1, 1]]})"), "a").is_null());
    EXPECT_TRUE(stored_area(parse(R"({"rois": "a"})"), "a").is_null());
    EXPECT_TRUE(stored_area(parse("{}"), "a").is_null());
}

TEST(StoredParts, PlacesTakeOnlyWellShapedEntries) {
    // The first letter takes three bytes in UTF-8 but counts as one character. The name is cut to
    // 24 characters, that letter and 23 x's; a cut at 24 bytes would leave only 21.
    const std::string thirty = "ก" + std::string(29, 'x');
    const Json record = Json{{"presets", Json::array({
        Json{{"name", thirty}, {"data", {{"gap", 1}}}, {"extra", 1}},
        Json{{"name", 5}, {"data", Json::object()}},  // name is no text
        Json{{"name", "no data"}},
        Json{{"name", ""}, {"data", Json::object()}},
        Json{{"name", "fifth"}, {"data", Json::object()}},
    })}};
    PresetPlaces places;
    // Filled beforehand to show that a badly shaped entry, here the one whose name is a number,
    // leaves its place as it was instead of clearing it.
    places[1] = PresetPlace{"kept", Json::object()};
    read_places(record, places);
    ASSERT_TRUE(places[0]);
    EXPECT_EQ(places[0]->name, "ก" + std::string(23, 'x'));
    EXPECT_EQ(places[0]->data, parse(R"({"gap": 1})"));
    EXPECT_EQ(places[1], (PresetPlace{"kept", Json::object()}));
    // An entry without data is skipped as well, so this place stays empty. An empty name, by
    // contrast, is accepted, and the fifth entry has no place to go to.
    EXPECT_FALSE(places[2]);
    ASSERT_TRUE(places[3]);
    EXPECT_EQ(places[3]->name, "");

    PresetPlaces two;
    read_places(parse(R"({"presets": [{"name": "a", "data": {}}, null]})"), two);
    EXPECT_TRUE(two[0]);
    EXPECT_FALSE(two[1] || two[2] || two[3]);
    PresetPlaces none;
    // An object with the key "0" is not taken for a list.
    read_places(parse(R"({"presets": {"0": {"name": "a", "data": {}}}})"), none);
    EXPECT_FALSE(none[0]);
}

// The result stays within 0 to 3, the four places. Fractions are cut, so 1.9 gives 1; number text
// and true are converted; 1e300 and the 23-digit text, far beyond an int, end at 3. What cannot be
// a number gives 0.
TEST(StoredParts, PresetIndexIsCutClampedOrZero) {
    const std::pair<const char*, int> cases[] = {
        {R"({"preset_index": 7})", 3},     {R"({"preset_index": -2})", 0},
        {R"({"preset_index": 1.9})", 1},   {R"({"preset_index": "2"})", 2},
        {R"({"preset_index": true})", 1},  {R"({"preset_index": null})", 0},
        {R"({"preset_index": "x"})", 0},   {R"({"preset_index": [1]})", 0},
        {R"({"preset_index": 1e300})", 3}, {R"({"preset_index": "99999999999999999999999"})", 3},
        {"{}", 0},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(stored_preset_index(parse(text)), want) << text;
}

}  // namespace
}  // namespace skill_macro
