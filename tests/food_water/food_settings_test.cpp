/*
 * Tests the path that food and water settings take between the tab's text boxes, the settings file
 * and the typed values. One part runs check_settings over filled-in forms and compares the refusal
 * text, which also fixes which rule speaks first when several are broken. Another writes Areas and
 * Settings with settings_text and reads them back with read_settings, which hands limits and
 * cool-down back as box text, so they still have to pass the form check. The table of stored files
 * shows how much of a damaged file is still applied. Item keys and area bounds are tested on their
 * own.
 */
#include "food_water/food_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/user_error.h"

namespace food_water {
namespace {

// The default keys are two different listed ones, so a case that leaves them out can only be
// refused for its limits or cool-down.
FormText form(std::string food_limit, std::string water_limit, std::string cooldown, std::string food_key = "V",
              std::string water_key = "G") {
    FormText f;
    f.limits = {food_limit, water_limit};
    f.keys = {food_key, water_key};
    f.cooldown = cooldown;
    return f;
}

// Turns the outcome into text so one table can hold both results: "" when check_settings returns,
// the message when it throws UserError. Another exception type is not caught here and fails the
// test.
std::string refusal(const FormText& f) {
    try {
        check_settings(f);
        return "";
    } catch (const core::UserError& e) {
        return e.what();
    }
}

TEST(FoodSettings, FormChecksInTheirOrder) {
    struct Case {
        const char* name;
        FormText form;
        std::string message;  // empty: accepted
    };
    // The rules run in stages: every box must read as a whole number, then the ranges are checked,
    // then the keys. With "0" and "x" together the complaint is about "x", although 0 is out of
    // range too. Limits run from 1 to 100 and the cool-down from 20 to 300, ends included.
    const Case cases[] = {
        {"the ends of every range", form("1", "100", "20"), ""},
        {"cool-down 300", form("50", "50", "300"), ""},
        {"blanks and a sign around a limit", form(" +42 ", "42", "30"), ""},
        {"limit 0", form("0", "10", "30"), RANGE_TEXT},
        {"limit 101", form("10", "101", "30"), RANGE_TEXT},
        {"cool-down 19", form("10", "10", "19"), RANGE_TEXT},
        {"cool-down 301", form("10", "10", "301"), RANGE_TEXT},
        {"a huge number is out of range, not unreadable", form("99999999999999999999", "10", "30"), RANGE_TEXT},
        {"same key twice", form("10", "10", "30", "V", "V"), KEYS_TEXT},
        {"a key that is not listed", form("10", "10", "30", "Z"), KEYS_TEXT},
        {"keys are case-sensitive", form("10", "10", "30", "v"), KEYS_TEXT},
        {"a fraction", form("42.0", "10", "30"), "ค่า \"42.0\" ไม่ใช่จำนวนเต็ม"},
        {"an empty box", form("10", "", "30"), "ค่า \"\" ไม่ใช่จำนวนเต็ม"},
        {"letters in the cool-down", form("10", "10", "abc"), "ค่า \"abc\" ไม่ใช่จำนวนเต็ม"},
        {"a sign alone", form("-", "10", "30"), "ค่า \"-\" ไม่ใช่จำนวนเต็ม"},
        {"unreadable wins over a range", form("0", "x", "30"), "ค่า \"x\" ไม่ใช่จำนวนเต็ม"},
        {"a range wins over the keys", form("0", "10", "30", "V", "V"), RANGE_TEXT},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.form), c.message) << c.name;

    // The table compares messages only; this checks the values that come out, with " 42 " giving
    // the number 42.
    const Settings s = check_settings(form(" 42 ", "7", "25", "1", "X"));
    EXPECT_EQ(s.limits.food, 42);
    EXPECT_EQ(s.limits.water, 7);
    EXPECT_EQ(s.cooldown, 25);
    EXPECT_EQ(s.keys.water, "X");
}

TEST(FoodSettings, ItemKeysAreTheTableOnly) {
    EXPECT_EQ(item_scan("V"), 47);
    EXPECT_EQ(item_scan("G"), 34);
    EXPECT_EQ(item_scan("1"), 2);
    EXPECT_EQ(item_scan("X"), 45);
    // The lookup does not tidy its input: a lower-case letter, a leading blank or empty text finds
    // no entry.
    EXPECT_FALSE(item_scan("v"));
    EXPECT_FALSE(item_scan(" V"));
    EXPECT_FALSE(item_scan(""));
}

TEST(FoodSettings, FileTextIsOneAsciiLineInItsOrder) {
    Areas areas;
    areas.set(Kind::water, {0.25, 0.5, 0.75, 0.5});
    // 100/1920 and 20/1080 have no short decimal form, so the file needs enough digits to give
    // back the same double. The exact comparison after reading depends on that.
    areas.set(Kind::food, {100.0 / 1920, 0.0, 0.03125, 20.0 / 1080});
    // Setting a kind again changes its value but not its position, so water still comes before
    // food in the text below.
    areas.set(Kind::water, {0.1, 0.2, 0.3, 0.4});  // replaced in its place
    Settings s;
    s.limits = {42, 10};
    s.keys = {"V", "G"};
    s.cooldown = 30;
    EXPECT_EQ(settings_text(areas, s),
              "{\"rois\": {\"water\": [0.1, 0.2, 0.3, 0.4], \"food\": [0.052083333333333336, 0.0, 0.03125, "
              "0.018518518518518517]}, \"keys\": {\"food\": \"V\", \"water\": \"G\"}, \"limits\": {\"food\": 42, "
              "\"water\": 10}, \"cooldown\": 30}");
    // Without areas "rois" is still written, as an empty object, because loading treats a file
    // that lacks it as faulty. Searching backwards from position 0 can only match at the start,
    // which makes this a prefix test.
    EXPECT_EQ(settings_text(Areas(), s).rfind("{\"rois\": {}, ", 0), 0u);

    // What is written reads back whole.
    const StoredSettings back = read_settings(settings_text(areas, s));
    EXPECT_EQ(back.fault, "");
    // Has to stop the test when it fails, since the next lines index both entries.
    ASSERT_EQ(back.areas.size(), 2u);
    EXPECT_EQ(back.areas[0].first, Kind::food);  // applied food first, whatever the file's order
    EXPECT_EQ(back.areas[0].second, (core::Area{100.0 / 1920, 0.0, 0.03125, 20.0 / 1080}));
    EXPECT_EQ(back.limits.food, "42");
    EXPECT_EQ(back.cooldown, "30");
}

// One stored file, and which values loading applies.
struct LoadCase {
    const char* name;
    std::string text;
    std::vector<Kind> areas;
    // An empty optional means loading applied nothing for that kind; values that were applied
    // before a fault are still listed here.
    PerKind<std::optional<std::string>> keys;
    PerKind<std::optional<std::string>> limits;
    std::optional<std::string> cooldown;
    bool fault;
};

// Loading goes kind by kind, with area, key and limit for food, then the same for water, then the
// cool-down. A fault ends it there and keeps what came before. With no "keys" the food area is
// already applied but the water area is not; with only water's key missing, the food key, the food
// limit and both areas stay. An unusable value that is merely skipped sets no fault.
TEST(FoodSettings, LoadingStopsAtTheFirstFaultAndSkipsUnusableValues) {
    const std::string good_keys = R"("keys": {"food": "Q", "water": "R"})";
    const std::string good_limits = R"("limits": {"food": 20, "water": 30})";
    const std::string area = "[0.1, 0.1, 0.05, 0.03]";
    // `rest` brings its own leading comma, so passing "" drops the cool-down and still leaves
    // valid JSON.
    auto file = [&](std::string rois, std::string keys, std::string limits, std::string rest = R"(, "cooldown": 45)") {
        return "{" + rois + ", " + keys + ", " + limits + rest + "}";
    };
    const std::string both = R"("rois": {"food": )" + area + R"(, "water": )" + area + "}";
    using K = PerKind<std::optional<std::string>>;
    const std::optional<std::string> none;
    const LoadCase cases[] = {
        {"a whole file", file(both, good_keys, good_limits), {Kind::food, Kind::water}, K{"Q", "R"}, K{"20", "30"}, "45", false},
        {"not JSON", "{oops", {}, {}, {}, none, true},
        {"a byte-order mark", "\xEF\xBB\xBF" + file(both, good_keys, good_limits), {}, {}, {}, none, true},
        {"not an object", "[1, 2]", {}, {}, {}, none, true},
        {"no rois: nothing at all", "{" + good_keys + ", " + good_limits + R"(, "cooldown": 45})", {}, {}, {}, none, true},
        {"no keys: the food area only", file(both, R"("other": 1)", good_limits), {Kind::food}, {}, {}, none, true},
        {"no cooldown: both kinds", file(both, good_keys, good_limits, ""), {Kind::food, Kind::water}, K{"Q", "R"},
         K{"20", "30"}, none, true},
        {"water area only", file(R"("rois": {"water": )" + area + "}", good_keys, good_limits), {Kind::water}, K{"Q", "R"},
         K{"20", "30"}, "45", false},
        {"an area past the right edge is skipped",
         file(R"("rois": {"food": [0.5, 0.5, 0.6, 0.1], "water": [0.25, 0.5, 0.75, 0.5]})", good_keys, good_limits),
         {Kind::water}, K{"Q", "R"}, K{"20", "30"}, "45", false},
        {"null, 0, strings and short lists are skipped",
         file(R"("rois": {"food": null, "water": [0.1, 0.1, 0.1]})", good_keys, good_limits), {}, K{"Q", "R"},
         K{"20", "30"}, "45", false},
        {"a non-zero number ends loading", file(R"("rois": {"food": 3})", good_keys, good_limits), {}, {}, {}, none, true},
        {"true ends loading", file(R"("rois": {"food": true})", good_keys, good_limits), {}, {}, {}, none, true},
        {"unknown keys are skipped", file(both, R"("keys": {"food": "Z", "water": "v"})", good_limits),
         {Kind::food, Kind::water}, K{none, none}, K{"20", "30"}, "45", false},
        {"a key that is a list ends loading", file(both, R"("keys": {"food": ["V"], "water": "G"})", good_limits),
         {Kind::food}, {}, {}, none, true},
        {"a key missing for water", file(both, R"("keys": {"food": "Q"})", good_limits), {Kind::food, Kind::water},
         K{"Q", none}, K{"20", none}, none, true},
        {"limits and cool-down come unchecked as box text",
         file(both, good_keys, R"("limits": {"food": 150, "water": "abc"})", R"(, "cooldown": 50.0)"),
         {Kind::food, Kind::water}, K{"Q", "R"}, K{"150", "abc"}, "50.0", false},
        {"a limit of true reads as no number", file(both, good_keys, R"("limits": {"food": true, "water": null})"),
         {Kind::food, Kind::water}, K{"Q", "R"}, K{"true", "null"}, "45", false},
    };
    for (const LoadCase& c : cases) {
        const StoredSettings s = read_settings(c.text);
        std::vector<Kind> kinds;
        // Collects the kinds in stored order, so the comparison below also fails when water comes
        // before food.
        for (const auto& [k, a] : s.areas) kinds.push_back(k);
        EXPECT_EQ(kinds, c.areas) << c.name;
        EXPECT_EQ(s.keys.food, c.keys.food) << c.name;
        EXPECT_EQ(s.keys.water, c.keys.water) << c.name;
        EXPECT_EQ(s.limits.food, c.limits.food) << c.name;
        EXPECT_EQ(s.limits.water, c.limits.water) << c.name;
        EXPECT_EQ(s.cooldown, c.cooldown) << c.name;
        // Only the presence of a fault is compared; its wording is printed if the check fails.
        EXPECT_EQ(!s.fault.empty(), c.fault) << c.name << ": " << s.fault;
    }
    // A missing file is no fault.
    EXPECT_EQ(read_settings(std::nullopt).fault, "");

    // Every loaded limit text that is not a whole number is refused later by the form check.
    for (const char* text : {"true", "null", "50.0", "[1]"})
        EXPECT_THROW(whole_number(text), core::UserError) << text;
}

TEST(FoodSettings, AreaBounds) {
    // 0.25 + 0.75 is exactly 1, so an area that touches the right edge is accepted, whereas 0.5 +
    // 0.6 passes it.
    EXPECT_TRUE(valid_area({0.25, 0.5, 0.75, 0.5}));
    EXPECT_TRUE(valid_area({0, 0, 0, 0}));
    EXPECT_FALSE(valid_area({0.5, 0.5, 0.6, 0.1}));
    EXPECT_FALSE(valid_area({-0.1, 0, 0.1, 0.1}));
    // Comparisons with NaN are false, so a check written as "refuse if too large" would let it
    // through.
    EXPECT_FALSE(valid_area({0.1, 0.1, 0.1, std::numeric_limits<double>::quiet_NaN()}));
}

}  // namespace
}  // namespace food_water
