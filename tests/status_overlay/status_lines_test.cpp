// The status overlay's texts for every state of each tab, the stored line choice and the
// window's place.
#include <gtest/gtest.h>

#include "status_overlay/status_lines.h"

namespace {

using status_overlay::FeatureState;
using status_overlay::LineChoice;
using status_overlay::Row;

// Builds a feature's state with no target set, since the word and row tests never look at the game
// window. A start_at of 0 means no countdown is pending; paused_at counts as a pause only while
// running is set.
FeatureState state(double start_at, bool running, std::optional<double> paused_at, bool preview,
                   std::string status = "") {
    FeatureState s;
    s.start_at = start_at;
    s.running = running;
    s.paused_at = paused_at;
    s.preview = preview;
    s.status = std::move(status);
    return s;
}

// The rows fix which state wins when several flags are set at once: a countdown beats everything,
// then stopped, then paused, then preview, and plain running comes last. Fishing skips the paused
// step, so the same state can give it a different word from the other two tabs.
TEST(StateWords, EachTabInEachState) {
    struct Case {
        const char* what;
        FeatureState s;
        const char* fishing;
        const char* food;
        const char* skill;
    };
    const Case cases[] = {
        {"countdown", state(12.5, false, std::nullopt, true), "กำลังเริ่ม", "กำลังเริ่ม", "กำลังเริ่ม"},
        // A countdown over a run that is still marked running says starting too.
        {"countdown while running", state(12.5, true, 3.0, false), "กำลังเริ่ม", "กำลังเริ่ม", "กำลังเริ่ม"},
        {"stopped", state(0, false, std::nullopt, true), "หยุด · F9 เริ่ม", "หยุด · F11 เริ่ม", "หยุด · Ctrl+F9 เริ่ม"},
        {"stopped, a stale pause", state(0, false, 3.0, false), "หยุด · F9 เริ่ม", "หยุด · F11 เริ่ม",
         "หยุด · Ctrl+F9 เริ่ม"},
        // Fishing has no pause: it shows what its preview box says.
        {"paused in preview", state(0, true, 3.0, true), "ดูภาพเท่านั้น", "พักรอเกม", "พักรอเกม"},
        {"paused", state(0, true, 3.0, false), "ทำงาน", "พักรอเกม", "พักรอเกม"},
        {"preview", state(0, true, std::nullopt, true), "ดูภาพเท่านั้น", "อ่านอย่างเดียว", "ตรวจอย่างเดียว"},
        {"running", state(0, true, std::nullopt, false), "ทำงาน", "ทำงาน", "ทำงาน"},
    };
    for (const Case& k : cases) {
        // Names the row in a failure of any of the three checks below, which carry no message of
        // their own.
        SCOPED_TRACE(k.what);
        EXPECT_EQ(status_overlay::fishing_word(k.s), k.fishing);
        EXPECT_EQ(status_overlay::food_word(k.s), k.food);
        EXPECT_EQ(status_overlay::skill_word(k.s), k.skill);
    }
}

// Rows come in the fixed order fishing, food, skill. A tab passed as nullopt gets no row at all,
// while a tab whose line is switched off keeps its row with the first member false.
TEST(StatusRows, OneRowPerTabTheProgramHasWithTitleDetailAndColour) {
    const FeatureState fish = state(5.0, false, std::nullopt, true, "เล่นจริง: กด A / D / Space — สลับกลับเกมภายใน 3 วินาที");
    const FeatureState food = state(0, true, 7.0, false, "อาหาร 40% น้ำ 55%");
    const FeatureState skill = state(0, false, std::nullopt, true, "สกิลหยุด");

    const auto rows = status_overlay::status_rows({true, false, true}, fish, food, skill);
    // Stops the test here on a wrong count, because indexing the rows below would otherwise read
    // past the end.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (Row{true, "ตกปลา: กำลังเริ่ม", fish.status, false}));
    EXPECT_EQ(rows[1], (Row{false, "อาหาร/น้ำ: พักรอเกม", food.status, true}));
    EXPECT_EQ(rows[2], (Row{true, "สกิล: หยุด · Ctrl+F9 เริ่ม", skill.status, false}));
    // The countdown is not yet a run: grey; a paused run still runs: green.
    EXPECT_STREQ(status_overlay::row_color(rows[0]), "#eeeeee");
    EXPECT_STREQ(status_overlay::row_color(rows[1]), "#8bffac");
    EXPECT_EQ(status_overlay::row_text(rows[1]), "อาหาร/น้ำ: พักรอเกม\nอาหาร 40% น้ำ 55%");

    const auto without_skill = status_overlay::status_rows({}, fish, food, std::nullopt);
    ASSERT_EQ(without_skill.size(), 2u);
    EXPECT_EQ(without_skill[1].title, "อาหาร/น้ำ: พักรอเกม");
    const auto fishing_only = status_overlay::status_rows({}, fish, std::nullopt, std::nullopt);
    ASSERT_EQ(fishing_only.size(), 1u);
}

// Each of the 200 letters takes three bytes, so the cut must keep 110 letters, or 330 of the 600
// bytes. Counting bytes would stop two bytes into the 37th letter and leave broken UTF-8. The
// title is not counted towards the 110.
TEST(StatusRows, DetailIsCutAt110CharactersNotBytes) {
    std::string thai;
    for (int i = 0; i < 200; ++i) thai += "ก";  // three bytes each
    const Row row{true, "สกิล: ทำงาน", thai, true};
    std::string want = "สกิล: ทำงาน\n";
    for (int i = 0; i < 110; ++i) want += "ก";
    EXPECT_EQ(status_overlay::row_text(row), want);
    // An empty detail still leaves the line break after the title.
    EXPECT_EQ(status_overlay::row_text({true, "ตกปลา: ทำงาน", "", true}), "ตกปลา: ทำงาน\n");
}

TEST(LineChoiceFile, MissingOrDamagedMeansAllOnAndTheWrittenFormIsCompact) {
    struct Case {
        const char* what;
        // No value stands for a missing file, which is a different case from a file that exists
        // but is empty.
        std::optional<std::string> text;
        LineChoice want;
    };
    // Text that cannot be parsed is dropped whole: the row cut short already says fishing is
    // false, yet every line stays on. In a valid object a member that is absent or not a boolean
    // falls back to on, so the number 0 does not mean off.
    const Case cases[] = {
        {"no file", std::nullopt, {true, true, true}},
        {"one member", R"({"food": false})", {true, false, true}},
        {"all three", R"({"fishing": false, "food": true, "skill": false})", {false, true, false}},
        {"empty file", "", {true, true, true}},
        {"cut short", R"({"fishing": false, "fo)", {true, true, true}},
        {"not an object", "[false, false, false]", {true, true, true}},
        {"a member that is no boolean", R"({"fishing": 0, "skill": "no"})", {true, true, true}},
        {"bytes that are no text", "\xff\xfe{}", {true, true, true}},
    };
    for (const Case& k : cases) EXPECT_EQ(status_overlay::read_choice(k.text), k.want) << k.what;

    // The exact text matters, spaces and member order included, because the StatusOverlayTest
    // cases compare the settings file with it literally.
    EXPECT_EQ(status_overlay::choice_text({true, false, true}), R"({"fishing": true, "food": false, "skill": true})");
    const LineChoice back = status_overlay::read_choice(status_overlay::choice_text({false, true, false}));
    EXPECT_EQ(back, (LineChoice{false, true, false}));
}

TEST(WindowPlace, LowerRightOfTheClientNeverPastItsTopLeft) {
    struct Case {
        platform::Rect client;
        int height;
        platform::Rect want;
    };
    // The window is 400 wide, 14 inside the client's right edge and 190 above its bottom. In the
    // first row x is 1920 - 414 = 1506 and y is 1080 - 190 - 60 = 830. In the third, y would be
    // 360 - 190 - 180 = -10 and is raised to 0; in the fourth, x would be 30 + 400 - 414 = 16 and
    // is raised to 30.
    const Case cases[] = {
        {{0, 0, 1920, 1080}, 60, {1506, 830, 400, 60}},
        {{100, 50, 1280, 720}, 104, {966, 476, 400, 104}},
        // Lines taller than the client minus 190: the window starts at the client's top.
        {{0, 0, 640, 360}, 180, {226, 0, 400, 180}},
        // A client narrower than 414: the window starts at its left.
        {{30, 40, 400, 800}, 60, {30, 590, 400, 60}},
    };
    for (const Case& k : cases) EXPECT_EQ(status_overlay::window_place(k.client, k.height), k.want);
}

}  // namespace

namespace {

// Only y may change: every expected place keeps its x and size. A moved window stays inside the
// client, with 8 pixels between it and the area it was moved off.
TEST(ClearOf, TheWindowKeepsOffEveryAreaTheFeaturesRead) {
    struct Case {
        const char* what;
        platform::Rect place;
        std::vector<platform::Rect> read;
        platform::Rect want;
        // Defaulted so that a row names a client only when it needs another one, as the full HD
        // row does.
        platform::Rect client{200, 150, 1280, 720};
    };
    // 1280 x 720 at (200, 150): the standard strip and its band, as fishing grabs them, and the
    // strip alone, as the food tab's probe reads it.
    const platform::Rect grabbed{459, 445, 763, 140};
    // Ends at y 585 like the grabbed area, so moving below either gives 593, but its top is 550
    // instead of 445, so moving above gives different places.
    const platform::Rect strip{459, 550, 763, 35};
    const platform::Rect dragged{250, 200, 300, 60};  // fishing's own area, far from the strip
    const platform::Rect none{0, 0, 0, 0};
    // Below is tried before above: 585 + 8 = 593 fits a height of 140, but with 280 it would end
    // at 873, past the client's bottom at 870, so the window goes to 445 - 8 - 280 = 157. The
    // nearest clear place does not always win: in the skill bar row 648, under the bar, is also
    // clear and closer, yet 392, above the strip, is expected. When no place clears every area,
    // the first one listed is still kept clear, so fishing's grab has to come first.
    const Case cases[] = {
        // Fishing's grab alone.
        {"over the strip: moved below it", {1066, 430, 400, 140}, {grabbed}, {1066, 593, 400, 140}},
        {"no room below: moved above it", {1066, 430, 400, 280}, {grabbed}, {1066, 157, 400, 280}},
        {"no room either way: left", {1066, 430, 400, 700}, {grabbed}, {1066, 430, 400, 700}},
        {"beside the strip: left", {1230, 430, 400, 140}, {grabbed}, {1230, 430, 400, 140}},
        {"touching its right edge only: left", {1222, 430, 400, 140}, {grabbed}, {1222, 430, 400, 140}},
        {"no grabbed area: left", {1066, 430, 400, 140}, {none}, {1066, 430, 400, 140}},
        {"full HD: left", {1506, 830, 400, 60}, {{388, 444, 1144, 208}}, {1506, 830, 400, 60},
         {0, 0, 1920, 1080}},
        // What the other features read.
        {"fishing's area dragged elsewhere: moved below the food tab's strip", {1066, 530, 400, 150},
         {dragged, strip}, {1066, 593, 400, 150}},
        {"a skill bar below the strip: moved above it", {1066, 530, 400, 150},
         {dragged, strip, {900, 600, 500, 40}}, {1066, 392, 400, 150}},
        {"a number box under the lines: moved below the box", {1066, 620, 400, 60}, {grabbed, {1300, 630, 80, 30}},
         {1066, 668, 400, 60}},
        {"a Left Ctrl area below the box and the grab above it: above the grab", {1066, 620, 400, 60},
         {grabbed, {1300, 630, 80, 30}, {1100, 700, 40, 40}}, {1066, 377, 400, 60}},
        {"nowhere clear of them all: clear of fishing's grab, over the bar", {1066, 430, 400, 280},
         {grabbed, {1100, 200, 300, 40}}, {1066, 157, 400, 280}},
        {"an empty area among them counts for nothing", {1066, 620, 400, 60}, {grabbed, none, {1300, 630, 80, 30}},
         {1066, 668, 400, 60}},
    };
    for (const Case& k : cases) EXPECT_EQ(status_overlay::clear_of(k.place, k.client, k.read), k.want) << k.what;
}

}  // namespace
