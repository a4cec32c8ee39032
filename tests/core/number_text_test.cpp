/*
 * Checks how typed text and JSON values become numbers. An empty optional means the input was
 * refused, which is kept apart from a number too large or too small for a double: that one is
 * accepted as infinity or zero.
 */
#include "core/number_text.h"

#include <cmath>

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(NumberText, RealTexts) {
    struct Case {
        const char* text;
        std::optional<double> want;
    };
    // Spaces around the number and a leading plus are accepted. A second sign, an exponent without
    // digits, hexadecimal and inner spaces are refused.
    const Case cases[] = {
        {"0.5", 0.5},   {" 2.5 ", 2.5}, {"+1", 1.0},     {"-3e2", -300.0}, {".5", 0.5},
        {"5.", 5.0},    {"1e400", INFINITY}, {"1e-400", 0.0}, {"", {}},     {"abc", {}},
        {"1.2.3", {}},  {"--1", {}},    {"1e", {}},      {"0x10", {}},     {"1 2", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_real_text(c.text), c.want) << c.text;
    EXPECT_TRUE(std::isinf(*parse_real_text("-Infinity")));
    // NaN is unequal to itself, so it cannot stand in the table above.
    EXPECT_TRUE(std::isnan(*parse_real_text("nan")));
}

// Out of a double's range, the value's size decides, not the exponent's sign alone.
TEST(NumberText, RealTextsBeyondADouble) {
    // This is 10^400, so with "e-10" it is still 10^390 and infinite. The tiny one is 10^-401, and
    // "e+10" leaves 10^-391, which is still zero as a double.
    const std::string big = "1" + std::string(400, '0');
    const std::string tiny = "0." + std::string(400, '0') + "1";
    struct Case {
        std::string text;
        double want;
    };
    const Case cases[] = {
        {big + "e-10", INFINITY},       {big, INFINITY},
        {"-" + big + "e-10", -INFINITY}, {tiny, 0.0},
        {tiny + "e+10", 0.0},           {"1e-99999999999999999999", 0.0},
        {"1e99999999999999999999", INFINITY},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_real_text(c.text), c.want) << c.text;
}

TEST(NumberText, WholeTexts) {
    struct Case {
        const char* text;
        std::optional<double> want;
    };
    // Only digits with an optional sign count as whole: "1e3" is refused although its value is
    // whole.
    const Case cases[] = {
        {"7", 7.0}, {" 7 ", 7.0}, {"-2", -2.0}, {"+3", 3.0}, {"7.5", {}}, {"", {}}, {"1e3", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_whole_text(c.text), c.want) << c.text;
    EXPECT_EQ(parse_whole_text(std::string(400, '9')), INFINITY);
}

TEST(NumberText, JsonConversions) {
    // Reals are cut towards zero, so 12.7 gives 12 and -0.5 gives zero.
    EXPECT_EQ(json_whole(Json(12.7), false), 12.0);
    EXPECT_EQ(json_whole(Json(-0.5), false), 0.0);
    // The second argument decides whether a boolean counts as 1 or 0 or is refused.
    EXPECT_FALSE(json_whole(Json(true), false));
    EXPECT_EQ(json_whole(Json(true), true), 1.0);
    EXPECT_FALSE(json_whole(Json(INFINITY), true));
    EXPECT_FALSE(json_whole(Json(nullptr), true));
    EXPECT_FALSE(json_whole(Json::array({1}), true));
    EXPECT_EQ(json_real(Json("0.2"), false), 0.2);
    EXPECT_EQ(json_real(Json(false), true), 0.0);
    EXPECT_FALSE(json_real(Json(false), false));
    EXPECT_FALSE(json_real(Json::object(), true));
}

}  // namespace
}  // namespace core
