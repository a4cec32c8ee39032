/*
 * Checks how recognised text becomes a percentage, first through parse_percent alone and then
 * through PercentReader over a scripted engine. The parser tests run tables of texts or scores
 * against the wanted value, where an empty optional means no reading. The reader tests queue one
 * answer per engine pass, so a full read uses up two, then look at the value, the raw text and the
 * pictures the engine was handed. Each script belongs to one reader, so no answers carry over
 * between cases.
 */
#include "food_water/percent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "food_water/scripted_recogniser.h"

namespace food_water {
namespace {

// The score stays at 0.99, above the limit, so the text alone decides. A leading zero is refused
// although "0%" passes, and the full-width percent sign does not stand in for the ASCII one.
TEST(ParsePercent, AcceptsOnlyAWholePercentage) {
    struct Case { const char* text; double score; std::optional<int> want; };
    const Case cases[] = {
        {"54%", 0.99, 54}, {"100%", 0.99, 100}, {"0%", 0.99, 0}, {"9%", 0.99, 9},
        {"10%", 0.99, 10}, {"99%", 0.99, 99},
        {"05%", 0.99, {}}, {"101%", 0.99, {}}, {"1000%", 0.99, {}}, {"54", 0.99, {}},
        {"54%%", 0.99, {}}, {"%54", 0.99, {}}, {"%", 0.99, {}}, {"", 0.99, {}},
        {"-5%", 0.99, {}}, {"+5%", 0.99, {}}, {"5.4%", 0.99, {}}, {"54％", 0.99, {}},
        {"a54%", 0.99, {}}, {"54%a", 0.99, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_percent(c.text, c.score), c.want) << c.text;
}

TEST(ParsePercent, IgnoresUnicodeWhiteSpaceAnywhere) {
    struct Case { const char* text; std::optional<int> want; };
    const Case cases[] = {
        {"5 4 %", 54},          {"5\n4%", 54},          {"\t54%\r\n", 54},
        {"54\u00a0%", 54},      {"\u300054%\u3000", 54}, {"1\u20020\u20090%", 100},
        {"5\u20284\u2029%", 54}, {"5\u001f4%", 54},       {"5\u00854%", 54},
        {"   ", {}},
        // Not white space: zero-width space and word joiner stay and spoil the match.
        {"5\u200b4%", {}},      {"5\u20604%", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_percent(c.text, 0.99), c.want) << c.text;
}

// Only the digit just before the sign may come from another script: "5๔%" gives 54, but "๕๔%"
// fails on its first digit and "1๐๐%" on its middle one.
TEST(ParsePercent, LastDigitMayBeAnyDecimalDigitLeadingOneMustBeAscii) {
    struct Case { const char* text; std::optional<int> want; };
    const Case cases[] = {
        {"๕%", 5},   {"๐%", 0},   {"๙%", 9},   {"5๔%", 54},  {"1๐๐%", {}},
        {"๕๔%", {}}, {"๑๐๐%", {}},
        {"٧%", 7},   {"۳%", 3},   {"४%", 4},   {"８%", 8},   {"3８%", 38},
        {"𝟗%", 9},   // mathematical bold digit, past the basic plane
        {"Ⅴ%", {}},  {"½%", {}},  {"²%", {}},  // numbers, but not decimal digits
    };
    for (const auto& c : cases) EXPECT_EQ(parse_percent(c.text, 0.99), c.want) << c.text;
}

// The limit itself passes. NaN must fail too, and since every ordered comparison with NaN is
// false, a parser that only rejected scores below 0.97 would let it through.
TEST(ParsePercent, NeedsAConfidenceOfAtLeast097) {
    struct Case { double score; std::optional<int> want; };
    const Case cases[] = {
        {0.97, 54}, {1.0, 54}, {0.9699, {}}, {0.0, {}}, {std::nan(""), {}}, {-1.0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_percent("54%", c.score), c.want) << c.score;
}

TEST(ParsePercent, MalformedUtf8GivesNoneWithoutThrowing) {
    // In order: a byte UTF-8 never uses, a sequence cut off at the end, an overlong form of the
    // digit 5, a surrogate, a stray continuation byte, and a code point past U+10FFFF. The first
    // literal is split because \xff would otherwise take the following 54 into its hex escape.
    const char* cases[] = {"\xff" "54%", "54%\xe0\xb9", "\xc0\xb5%", "\xed\xa0\x80%",
                           "5\x80%", "\xf4\x90\x80\x80%"};
    for (const char* text : cases) EXPECT_EQ(parse_percent(text, 0.99), std::nullopt) << text;
}

// A reader over a scripted engine, and the script's record.
struct Scripted {
    // Kept beside the reader because the engine itself is moved into it; this is how a test still
    // sees what the engine was given.
    std::shared_ptr<ScriptedRecogniser::State> state;
    PercentReader reader;
};
// Queues the answers in order, one per engine pass: a list of lines is returned by that pass, an
// exception pointer is thrown by it.
Scripted scripted(const std::vector<ScriptedRecogniser::Answer>& answers) {
    auto engine = std::make_unique<ScriptedRecogniser>();
    for (const auto& a : answers) {
        if (auto* lines = std::get_if<std::vector<TextLine>>(&a)) engine->then(*lines);
        else engine->then_throw(std::get<std::exception_ptr>(a));
    }
    // Must come before the move below, which leaves the engine pointer null.
    auto state = engine->state();
    return Scripted{state, PercentReader(std::move(engine))};
}

using Lines = std::vector<TextLine>;

// Agreement is on the parsed value, not the text, so a Thai 7 and an ASCII 7 agree, while two
// equal but unreadable texts give nothing. An answer with no line or with several counts as empty
// text with score 0. The raw text keeps the spaces the parser ignores and rounds the stored binary
// score: 0.985 lies just below the tie and prints as 0.98.
TEST(PercentReaderRead, BothPassesMustAgree) {
    const cv::Mat box(8, 20, CV_8UC3, cv::Scalar(20, 20, 20));
    struct Case { const char* name; Lines first, second; std::optional<int> want; const char* raw; };
    const Case cases[] = {
        {"agree", {{"54%", 0.987}}, {{"54%", 0.981}}, 54, "54% (0.99) / 54% (0.98)"},
        {"differ", {{"54%", 0.99}}, {{"55%", 0.99}}, {}, "54% (0.99) / 55% (0.99)"},
        {"first unsure", {{"54%", 0.96}}, {{"54%", 0.99}}, {}, "54% (0.96) / 54% (0.99)"},
        {"second empty", {{"54%", 0.99}}, {{"", 0.0}}, {}, "54% (0.99) /  (0.00)"},
        {"second no line", {{"54%", 0.99}}, {}, {}, "54% (0.99) /  (0.00)"},
        {"second two lines", {{"54%", 0.99}}, {{"54%", 0.99}, {"54%", 0.99}}, {},
         "54% (0.99) /  (0.00)"},
        {"first no line", {}, {{"54%", 0.99}}, {}, " (0.00) / 54% (0.99)"},
        {"both unreadable", {{"5A%", 0.99}}, {{"5A%", 0.99}}, {}, "5A% (0.99) / 5A% (0.99)"},
        {"spaces kept in raw", {{" 54 %", 0.975}}, {{"54% ", 0.999}}, 54,
         " 54 % (0.97) / 54%  (1.00)"},
        {"score of the binary value", {{"7%", 0.985}}, {{"7%", 0.995}}, 7,
         "7% (0.98) / 7% (0.99)"},
        {"Thai digit", {{"๗%", 0.99}}, {{"7%", 0.99}}, 7, "๗% (0.99) / 7% (0.99)"},
    };
    for (const auto& c : cases) {
        auto s = scripted({c.first, c.second});
        Reading r = s.reader.read(box);
        EXPECT_EQ(r.value, c.want) << c.name;
        EXPECT_EQ(r.raw, c.raw) << c.name;
        // The second pass runs even when the first was already useless, so the raw text can show
        // both.
        EXPECT_EQ(s.state->seen.size(), 2u) << c.name;
    }
}

// cv::Mat takes rows before columns and cv::Size width before height: 10 rows by 25 columns become
// 75x30, then 100x40. The alpha of 0 must be dropped, not blended in, or the colour would change.
TEST(PercentReaderRead, EnlargesThreeThenFourTimesAndHandsOverBgr) {
    struct Case { cv::Mat picture; cv::Vec3b want_bgr; };
    const Case cases[] = {
        {cv::Mat(10, 25, CV_8UC3, cv::Scalar(200, 100, 10)), {10, 100, 200}},       // RGB
        {cv::Mat(10, 25, CV_8UC4, cv::Scalar(200, 100, 10, 0)), {10, 100, 200}},    // RGBA
        {cv::Mat(10, 25, CV_8UC1, cv::Scalar(77)), {77, 77, 77}},                   // grey
    };
    for (const auto& c : cases) {
        auto s = scripted({Lines{{"1%", 0.99}}, Lines{{"1%", 0.99}}});
        EXPECT_EQ(s.reader.read(c.picture).value, 1);
        ASSERT_EQ(s.state->seen.size(), 2u);
        const cv::Mat& x3 = s.state->seen[0];
        const cv::Mat& x4 = s.state->seen[1];
        EXPECT_EQ(x3.size(), cv::Size(75, 30));
        EXPECT_EQ(x4.size(), cv::Size(100, 40));
        for (const cv::Mat* m : {&x3, &x4}) {
            ASSERT_EQ(m->type(), CV_8UC3);
            // The picture is one flat colour, so enlarging leaves the centre pixel exact and only
            // the channel order can alter it.
            EXPECT_EQ(m->at<cv::Vec3b>(m->rows / 2, m->cols / 2), c.want_bgr);
        }
    }
}

TEST(PercentReaderRead, KeepsNoMemoryBetweenReads) {
    const cv::Mat box(8, 20, CV_8UC3, cv::Scalar(0, 0, 0));
    // The second read gets no line, then 54%. A reader that fell back on the earlier 54 would
    // wrongly find agreement.
    auto s = scripted({Lines{{"54%", 0.99}}, Lines{{"54%", 0.99}}, Lines{}, Lines{{"54%", 0.99}}});
    EXPECT_EQ(s.reader.read(box).value, 54);
    EXPECT_EQ(s.reader.read(box).value, std::nullopt);
}

// An empty picture, 16-bit and float depths and two channels are each refused before the engine is
// called, hence the empty record.
TEST(PercentReaderRead, RefusesPicturesItCannotConvert) {
    const cv::Mat cases[] = {cv::Mat(), cv::Mat(8, 20, CV_16UC3, cv::Scalar(0)),
                             cv::Mat(8, 20, CV_8UC2, cv::Scalar(0)),
                             cv::Mat(8, 20, CV_32FC3, cv::Scalar(0))};
    for (const auto& picture : cases) {
        auto s = scripted({});
        EXPECT_THROW(s.reader.read(picture), std::invalid_argument);
        EXPECT_TRUE(s.state->seen.empty());
    }
}

TEST(PercentReaderRead, EngineErrorsReachTheCaller) {
    // The first pass succeeds and the second throws, so the error has to get out of a
    // half-finished read instead of turning into an empty value.
    auto s = scripted({Lines{{"54%", 0.99}},
                       std::make_exception_ptr(std::runtime_error("engine broke"))});
    try {
        s.reader.read(cv::Mat(8, 20, CV_8UC3, cv::Scalar(0)));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "engine broke");
    }
}

}  // namespace
}  // namespace food_water
