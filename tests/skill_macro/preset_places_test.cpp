/*
 * Checks the rules behind four numbered preset places: the labels shown for them, reading a place
 * back from its label, tidying a typed name, keeping names apart and importing presets from a
 * file. Places are indexed 0 to 3 in the calls and shown as 1 to 4 in the texts. An import takes
 * two steps: plan_import chooses targets from the places it is given, and store_import then writes
 * the items and settles their names. The question text is built from the plan, so it can be shown
 * before anything is stored.
 */
#include "skill_macro/preset_places.h"

#include <gtest/gtest.h>

#include "skill_presets/preset_file.h"

namespace skill_macro {
namespace {

using core::Json;
using skill_presets::PresetItem;

PresetPlace place(const std::string& name) { return PresetPlace{name, Json::object()}; }

// Indexes are 0-based, so {2, "x"} fills the place shown as 3. Places that are not listed keep the
// empty state of a default PresetPlaces.
PresetPlaces filled(std::initializer_list<std::pair<int, const char*>> names) {
    PresetPlaces places;
    for (const auto& [i, name] : names) places[static_cast<std::size_t>(i)] = place(name);
    return places;
}

PresetItem item(const std::string& name, int order = 1) {
    // Just slot Q is given; clean_data turns this partial form into the data type a PresetItem
    // carries.
    Json data = {{"slots", {{"Q", {order, false}}}}};
    return PresetItem{name, skill_presets::clean_data(data)};
}

TEST(PresetLabels, NumberEachPlaceAndMarkTheEmptyOnes) {
    const std::vector<std::string> empty = {"1 · (ว่าง)", "2 · (ว่าง)", "3 · (ว่าง)", "4 · (ว่าง)"};
    EXPECT_EQ(preset_labels(PresetPlaces{}), empty);
    // A place holding a preset with an empty name is still filled, so its label ends after the
    // separator instead of showing the empty mark.
    const std::vector<std::string> some = {"1 · ", "2 · (ว่าง)", "3 · ฟาร์ม", "4 · (ว่าง)"};
    EXPECT_EQ(preset_labels(filled({{0, ""}, {2, "ฟาร์ม"}})), some);
}

TEST(PresetLabels, ThePlaceIsReadFromTheFirstWord) {
    // The number is 1-based in the label and 0-based in the result, then held within 0 to 3: "9"
    // would give 8 and becomes 3, "0" would give -1 and becomes 0, and a number too long for an
    // int also ends at 3. The first word must be a whole number starting at the first character,
    // so a leading blank or "1.5" gives no place.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"1 · (ว่าง)", 0}, {"4 · x", 3}, {"9 · x", 3}, {"0 · x", 0}, {"-3 x", 0},
        {"+2 · x", 1}, {"99999999999999999999999 x", 3}, {"", std::nullopt},
        {"x · 1", std::nullopt}, {" 1 · x", std::nullopt}, {"1.5 · x", std::nullopt},
    };
    for (const auto& [label, want] : cases) EXPECT_EQ(place_of_label(label), want) << label;
}

TEST(PresetNames, TheNameBoxIsTidiedAndCut) {
    // The Thai letter takes three bytes in UTF-8, so this text tells a limit counted in characters
    // from one counted in bytes: 30 characters are cut to 1 + 23 = 24.
    const std::string thirty = "ก" + std::string(29, 'x');
    // Runs of white space, the wide and the no-break blank included, become one blank and the ends
    // are trimmed before the cut. So 23 letters, two blanks and "y" first become 25 characters,
    // and the cut to 24 drops just the "y". A box with nothing left gets a default name numbered
    // from the index, 2 giving 3.
    const std::pair<std::string, std::string> cases[] = {
        {"  two   words  ", "two words"},
        {"a\tb\nc\u3000d\u00a0e", "a b c d e"},
        {thirty, "ก" + std::string(23, 'x')},
        {std::string(23, 'x') + "  y", std::string(23, 'x') + " "},  // the cut may leave a blank
        {"", "พรีเซ็ต 3"},
        {" \t ", "พรีเซ็ต 3"},
    };
    for (const auto& [box, want] : cases) EXPECT_EQ(place_name(box, 2), want) << box;
}

// A clash needs two things: the place being named already holds a preset, and a different place
// has exactly the same name.
TEST(PresetNames, OnlyARenameOntoAnotherPlacesNameClashes) {
    const PresetPlaces ab = filled({{0, "A"}, {1, "B"}});
    EXPECT_TRUE(name_clashes(ab, 1, "A"));
    EXPECT_FALSE(name_clashes(ab, 0, "A"));  // its own name again
    EXPECT_FALSE(name_clashes(ab, 1, "C"));
    EXPECT_FALSE(name_clashes(filled({{0, "A"}}), 1, "A"));  // an empty place is never refused
    EXPECT_FALSE(name_clashes(ab, 1, "a"));  // case matters
}

TEST(PresetNames, UniqueNamesCountUpAndStayWithinTheLimit) {
    const std::string name24 = "ก" + std::string(23, 'n');
    const std::string name20 = "ก" + std::string(19, 'n');
    // "A" and "A (2)" are both taken, so asking for "A" has to count on to "A (3)". The third name
    // is already at the limit of 24 characters.
    PresetPlaces places = filled({{0, "A"}, {1, "A (2)"}, {2, name24.c_str()}});
    EXPECT_EQ(unique_preset_name(places, "B", 3), "B");
    EXPECT_EQ(unique_preset_name(places, "A", 3), "A (3)");
    EXPECT_EQ(unique_preset_name(places, "A", 0), "A");  // the place being filled does not count
    // The suffix " (2)" takes four characters, so the name gives up its last four: 20 + 4 = 24.
    EXPECT_EQ(unique_preset_name(places, name24, 3), name20 + " (2)");

    // The cut is taken from the name given, not from the last candidate.
    PresetPlaces twice = filled({{0, name24.c_str()}, {1, (name20 + " (2)").c_str()}});
    EXPECT_EQ(unique_preset_name(twice, name24, 3), name20 + " (3)");
}

TEST(ImportPlan, EmptyPlacesFillFirstTheSelectedOneLeading) {
    struct Case {
        const char* what;
        PresetPlaces places;
        int selected;
        int presets;
        std::vector<int> targets;
        bool replacing;
    };
    // The selected place leads if it is empty, then the other empty ones follow in rising order,
    // up to the number of presets. With 1 and 3 empty and index 2 selected that gives {2, 0}. With
    // no empty place the selected one is the single target and its preset is replaced.
    const Case cases[] = {
        {"1 and 3 empty, 3 selected", filled({{1, "b"}, {3, "d"}}), 2, 2, {2, 0}, false},
        {"2 and 4 empty, 1 selected", filled({{0, "a"}, {2, "c"}}), 0, 1, {1}, false},
        {"only 4 empty", filled({{0, "a"}, {1, "b"}, {2, "c"}}), 0, 3, {3}, false},
        {"all empty", PresetPlaces{}, 1, 4, {1, 0, 2, 3}, false},
        {"all filled", filled({{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}}), 1, 2, {1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PresetItem> items;
        for (int i = 0; i < c.presets; ++i) items.push_back(item("p" + std::to_string(i)));
        const ImportPlan plan = plan_import(c.places, c.selected, items);
        EXPECT_EQ(plan.targets, c.targets);
        // The items are cut to the number of targets, so items[i] belongs to targets[i]: three
        // presets with one empty place leave just "p0" in the plan.
        ASSERT_EQ(plan.items.size(), c.targets.size());
        for (std::size_t i = 0; i < plan.items.size(); ++i) EXPECT_EQ(plan.items[i].name, "p" + std::to_string(i));
        EXPECT_EQ(plan.replacing.has_value(), c.replacing);
        if (c.replacing) {
            EXPECT_EQ(plan.replacing->name, "b");
        }
    }
}

TEST(ImportPlan, TheQuestionListsEachPresetAndWhatItReplaces) {
    const PresetItem first = item("ฟาร์ม", 2);
    const std::string summary = skill_presets::summary(first.data);
    const ImportPlan fresh = plan_import(filled({{1, "b"}, {3, "d"}}), 2, {first, item("x")});
    EXPECT_EQ(import_question(fresh, 2),
              "นำเข้าพรีเซ็ต 2 ชุดจากไฟล์:\n"
              "• \"ฟาร์ม\" → พรีเซ็ต 3\n   " + summary + "\n"
              "• \"x\" → พรีเซ็ต 1\n   " + skill_presets::summary(item("x").data) + "\n"
              "\nการตั้งค่าที่แสดงอยู่ตอนนี้ไม่เปลี่ยน · กด \"โหลด\" เมื่อต้องการใช้");

    // With four filled places the second item is dropped: the count reads 1, and an extra line
    // names the preset that will be lost.
    const ImportPlan over = plan_import(filled({{0, "a"}, {1, "เดิม"}, {2, "c"}, {3, "d"}}), 1, {first, item("x")});
    EXPECT_EQ(import_question(over, 1),
              "นำเข้าพรีเซ็ต 1 ชุดจากไฟล์:\n"
              "• \"ฟาร์ม\" → พรีเซ็ต 2\n   " + summary + "\n"
              "\nพรีเซ็ต 2 \"เดิม\" เดิมจะถูกแทนที่\n"
              "\nการตั้งค่าที่แสดงอยู่ตอนนี้ไม่เปลี่ยน · กด \"โหลด\" เมื่อต้องการใช้");
}

TEST(ImportPlan, StoredPresetsGetNamesUniqueOneAfterAnother) {
    PresetPlaces places = filled({{0, "A"}});
    // Place 0 is filled, so the targets are 1, 2 and 3. Names are compared with the places as
    // filled so far: the second "B" meets the first one just stored, and "A" meets the preset that
    // was there before.
    const ImportPlan plan = plan_import(places, 0, {item("B"), item("B"), item("A")});
    store_import(places, plan);
    // The lines below dereference these places, so the test has to end here if one was left empty.
    ASSERT_TRUE(places[1] && places[2] && places[3]);
    EXPECT_EQ(places[1]->name, "B");
    EXPECT_EQ(places[2]->name, "B (2)");
    EXPECT_EQ(places[3]->name, "A (2)");
    EXPECT_EQ(places[1]->data, skill_presets::to_json(item("B").data));

    // Replacing the selected place may keep the replaced preset's name.
    PresetPlaces full = filled({{0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}});
    // The place being overwritten is left out of the name comparison; otherwise "C" would clash
    // with itself and come out as "C (2)".
    store_import(full, plan_import(full, 2, {item("C")}));
    EXPECT_EQ(full[2]->name, "C");
}

TEST(ImportPlan, TheDoneTextAddsTheScreenDataNoteThenTheSkippedCount) {
    const std::string head = "นำเข้าพรีเซ็ตแล้ว 2 ชุด (ยังไม่ได้ใช้ · กด \"โหลด\")";
    const std::string screen =
        " · พื้นที่/ภาพของตัวนับหรือป้อม-โทเทมมาจากจอของเพื่อน ถ้าขนาดเกมไม่เท่ากันให้ลากกรอบและจำภาพใหม่ที่ปุ่ม Left Ctrl";
    EXPECT_EQ(import_done_text(2, false, 0), head);
    EXPECT_EQ(import_done_text(2, true, 0), head + screen);
    EXPECT_EQ(import_done_text(2, true, 3), head + screen + " · ข้ามพรีเซ็ตที่ใช้ไม่ได้ 3 ชุด");
    EXPECT_EQ(import_done_text(2, false, 1), head + " · ข้ามพรีเซ็ตที่ใช้ไม่ได้ 1 ชุด");
}

}  // namespace
}  // namespace skill_macro
