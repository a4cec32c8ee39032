/*
 * Pins down the exact text that JSON values and real numbers are written as. Reals take the
 * shortest digits that read back to the same double and always show that they are real, while
 * strings are escaped either to pure ASCII or to UTF-8.
 */
#include "core/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using core::Json;

TEST(FormatReal, MatchesTheShortestRoundTripForm) {
    struct Case { double in; const char* out; };
    // The rows mark where the form changes: 1e15 is written out in full and 1e16 takes an
    // exponent; 0.0001 is written out and 1e-05 is not. A whole value keeps ".0", so it cannot be
    // read back as an integer.
    const Case cases[] = {
        {600.0, "600.0"}, {2.0, "2.0"}, {0.1, "0.1"}, {1e-05, "1e-05"}, {0.0001, "0.0001"},
        {1.5e-07, "1.5e-07"}, {1e16, "1e+16"}, {1e15, "1000000000000000.0"},
        {123456789012345678.0, "1.2345678901234568e+17"}, {-0.0, "-0.0"}, {0.30000000000000004, "0.30000000000000004"},
        {-2.5, "-2.5"}, {1e300, "1e+300"}, {5e-324, "5e-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::format_real(c.in), c.out) << c.out;
    EXPECT_EQ(core::format_real(std::numeric_limits<double>::infinity()), "Infinity");
    EXPECT_EQ(core::format_real(-std::numeric_limits<double>::infinity()), "-Infinity");
    EXPECT_EQ(core::format_real(std::nan("")), "NaN");
}

TEST(Dump, UsesSpacedSeparatorsAndKeepsInsertionOrder) {
    Json j = Json::object();
    j["z"] = 7;
    // "a" is added after "z", so an object that sorted its keys would fail here.
    j["a"] = 600.0;
    j["list"] = Json::array({1, true, nullptr, "x"});
    j["empty"] = Json::object();
    j["none"] = Json::array();
    EXPECT_EQ(core::dump(j), R"({"z": 7, "a": 600.0, "list": [1, true, null, "x"], "empty": {}, "none": []})");
}

TEST(Dump, EscapesTextForAsciiAndUtf8Forms) {
    struct Case { std::string in; const char* ascii; const char* utf8; };
    // A character past U+FFFF needs two escapes: U+1F600 less 0x10000 is 0xF600, whose upper ten
    // bits give d83d and lower ten de00. The byte 0x7f is escaped only in the ASCII form.
    const Case cases[] = {
        {"ก", "\"\\u0e01\"", "\"ก\""},
        {"😀", "\"\\ud83d\\ude00\"", "\"😀\""},
        {"a\"b\\c", R"("a\"b\\c")", R"("a\"b\\c")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")", R"("\n\r\t\b\f")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")", R"("\u0001\u001f")"},
        {"\x7f", R"("\u007f")", "\"\x7f\""},
        {"\xff", "\"\\ufffd\"", "\"\xef\xbf\xbd\""},  // a stray byte is not passed through
        {"\xe0\xb8", "\"\\ufffd\\ufffd\"", "\"\xef\xbf\xbd\xef\xbf\xbd\""},  // truncated sequence
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::dump(Json(c.in)), c.ascii);
        EXPECT_EQ(core::dump(Json(c.in), core::JsonText::Utf8), c.utf8);
    }
}

TEST(Dump, KeepsIntegersAndRealsApartAcrossARoundTrip) {
    // 18446744073709551615 is the largest unsigned 64-bit value. Passing through a double would
    // round it up by one, and a signed integer could not hold it.
    auto j = Json::parse(R"({"order": 7, "delay": 600.0, "big": 18446744073709551615, "neg": -3})");
    EXPECT_EQ(core::dump(j), R"({"order": 7, "delay": 600.0, "big": 18446744073709551615, "neg": -3})");
}

}  // namespace
