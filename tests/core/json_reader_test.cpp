/*
 * Checks that the bounded parser keeps integers, reals and member order as written, and that it
 * answers malformed or too deeply nested text with an empty result instead of an exception.
 */
#include "core/json_reader.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(JsonReader, ReadsPlainJsonKeepingNumberKinds) {
    const auto v = parse_json_bounded(R"( {"a": 7, "b": 600.0, "c": [true, null, "x"], "d": {}} )", 8);
    ASSERT_TRUE(v);
    EXPECT_EQ(dump(*v), R"({"a": 7, "b": 600.0, "c": [true, null, "x"], "d": {}})");
    EXPECT_TRUE((*v)["a"].is_number_integer());
    EXPECT_TRUE((*v)["b"].is_number_float());
    // A bare number passes with a bound of 0, because only arrays and objects count as depth.
    EXPECT_EQ(dump(*parse_json_bounded("3", 0)), "3");
}

TEST(JsonReader, LaterDuplicateWinsAtTheFirstPosition) {
    const auto v = parse_json_bounded(R"({"a": 1, "b": 2, "a": [3]})", 8);
    ASSERT_TRUE(v);
    // The key "a" keeps its first place but takes the later value, so [3] stands before "b".
    EXPECT_EQ(dump(*v), R"({"a": [3], "b": 2})");
}

TEST(JsonReader, RefusesWithoutThrowing) {
    const std::string deep_ok = std::string(8, '[') + std::string(8, ']');
    EXPECT_TRUE(parse_json_bounded(deep_ok, 8));
    EXPECT_FALSE(parse_json_bounded("[" + deep_ok + "]", 8));
    // The bound has to stop the parser early here: one that recursed for each bracket could
    // exhaust the stack.
    EXPECT_FALSE(parse_json_bounded(std::string(200000, '['), 64));
    EXPECT_FALSE(parse_json_bounded(std::string(100000, '{'), 64));
    // Besides broken syntax, these cover numbers beyond a double, text after the value, a leading
    // byte order mark and a lone surrogate escape.
    for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "1e400", "-1e400", "NaN", "[1] x",
                            "\xEF\xBB\xBF{}", "{\"a\": \"\\ud800\"}", "'x'"}) {
        EXPECT_FALSE(parse_json_bounded(bad, 64)) << bad;
    }
}

}  // namespace
}  // namespace core
