/*
 * Tests the search for a golden header pill in an RGB picture. gold_mask marks the gold pixels,
 * find_header gives the pill's size in pixels, header_ref turns that into shares of the picture,
 * and header_present compares a picture with such a stored reference. The pictures are drawn from
 * plain rectangles on a dark canvas, so the expected sizes are exact. The last tests cover the
 * stored form of the reference and the summon kinds with their modes.
 */
#include "skill_summon/summon_header.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace skill_summon {
namespace {

const cv::Scalar DARK(0x30, 0x30, 0x30);
// Channels are in RGB order, not OpenCV's usual BGR; read the other way round, this colour would
// be blue.
const cv::Scalar GOLD(255, 200, 0);  // hue 47 degrees, full saturation and value

// cv::Mat takes rows before columns, so height goes first here although the helper takes width
// first.
cv::Mat canvas(int w, int h) { return cv::Mat(h, w, CV_8UC3, DARK); }

// The sub-picture shares its pixels with img, so setTo draws into the caller's picture. The
// rectangle must lie inside it, or OpenCV throws.
void fill(cv::Mat& img, int x, int y, int w, int h, cv::Scalar colour = GOLD) {
    img(cv::Rect(x, y, w, h)).setTo(colour);
}

// A golden pill with dark lettering inside, as the panel draws it.
cv::Mat panel_with_pill(int cw, int ch, int x, int y, int pw, int ph) {
    cv::Mat img = canvas(cw, ch);
    fill(img, x, y, pw, ph);
    // The strokes are 2 pixels wide, one every 5, and stay 4 pixels from the sides and 2 from top
    // and bottom. This leaves an unbroken golden frame, so the pill remains one connected area.
    for (int lx = x + 4; lx + 2 < x + pw - 4; lx += 5) fill(img, lx, y + 2, 2, ph - 4, DARK);
    return img;
}

TEST(SummonHeader, PlainPictureHasNoHeader) {
    cv::Mat plain = canvas(40, 30);
    EXPECT_FALSE(find_header(plain));
    const auto r = header_present(plain, HeaderRef{0.4, 0.2});
    // A readable picture without a header gives a definite false. No value at all is kept for
    // cases where nothing can be compared, as in the next test.
    ASSERT_TRUE(r.present.has_value());
    EXPECT_FALSE(*r.present);
    EXPECT_EQ(r.score, 0.0);
}

TEST(SummonHeader, EmptyPictureNeverReachesOpenCv) {
    cv::Mat empty(0, 0, CV_8UC3);
    EXPECT_TRUE(gold_mask(empty).empty());
    EXPECT_FALSE(find_header(empty));
    EXPECT_FALSE(header_ref(empty));
    EXPECT_FALSE(header_present(std::nullopt, HeaderRef{0.4, 0.2}).present);
    EXPECT_FALSE(header_present(canvas(40, 30), std::nullopt).present);
    // A reference width of 0 is treated like a missing reference; a relative deviation from it
    // could not be computed.
    EXPECT_FALSE(header_present(canvas(40, 30), HeaderRef{0.0, 0.2}).present);
}

TEST(SummonHeader, GoldBoundsAreInclusive) {
    struct Case {
        cv::Vec3b rgb;
        int h, s, v;  // OpenCV's 8-bit HSV of the pixel, checked so the fixture stays honest
        bool gold;
    };
    // The rows come in pairs, one on each side of a limit: hue 16 and 29, saturation 140 and value
    // 190 are the last accepted values. OpenCV's 8-bit hue is in steps of two degrees.
    const Case cases[] = {
        {{255, 127, 0}, 15, 255, 255, false},  {{255, 136, 0}, 16, 255, 255, true},
        {{255, 247, 0}, 29, 255, 255, true},   {{255, 251, 0}, 30, 255, 255, false},
        {{255, 218, 116}, 22, 139, 255, false}, {{255, 218, 115}, 22, 140, 255, true},
        {{190, 139, 0}, 22, 255, 190, true},   {{189, 139, 0}, 22, 255, 189, false},
    };
    for (const auto& c : cases) {
        cv::Mat px(1, 1, CV_8UC3, cv::Scalar(c.rgb[0], c.rgb[1], c.rgb[2]));
        cv::Mat hsv;
        cv::cvtColor(px, hsv, cv::COLOR_RGB2HSV);
        const auto got = hsv.at<cv::Vec3b>(0, 0);
        ASSERT_EQ(cv::Vec3i(got), cv::Vec3i(c.h, c.s, c.v)) << cv::Vec3i(c.rgb);
        // The mask holds 0 and 1, not the 0 and 255 that OpenCV's own comparisons produce.
        EXPECT_EQ(gold_mask(px).at<unsigned char>(0, 0), c.gold ? 1 : 0) << cv::Vec3i(c.rgb);
    }
}

TEST(SummonHeader, FourthChannelIsIgnored) {
    cv::Mat rgba(30, 100, CV_8UC4, cv::Scalar(0x30, 0x30, 0x30, 0));
    rgba(cv::Rect(10, 10, 60, 8)).setTo(cv::Scalar(255, 200, 0, 7));
    EXPECT_EQ(find_header(rgba), (HeaderSize{60, 8}));
}

TEST(SummonHeader, LetteredPillIsMeasuredAndRemembered) {
    const cv::Mat img = panel_with_pill(200, 60, 50, 20, 82, 8);
    EXPECT_EQ(find_header(img), (HeaderSize{82, 8}));
    const auto ref = header_ref(img);
    ASSERT_TRUE(ref);
    // 82 / 200 = 0.41 and 8 / 60 = 0.13333, which is rounded to four decimals.
    EXPECT_EQ(ref->w, 0.41);
    EXPECT_EQ(ref->h, 0.1333);
}

TEST(SummonHeader, ShapeAndFillTests) {
    struct Case {
        const char* what;
        int w, h;
        std::optional<HeaderSize> want;
    };
    // The fill limits agree with an outline area taken between pixel centres, (w - 1) * (h - 1),
    // divided by w * h. For 25 x 6 that is 120 / 150 = 0.8 and passes; for 24 x 6 it is 115 / 144,
    // just under. With five rows the share stays below 4 / 5 at any width.
    const Case cases[] = {
        {"five rows never fill enough", 60, 5, std::nullopt},
        {"six rows, 24 wide, fill just short", 24, 6, std::nullopt},
        {"six rows, 25 wide, fill exactly 0.8", 25, 6, HeaderSize{25, 6}},
        {"exactly twice as wide as high", 26, 13, HeaderSize{26, 13}},
        {"one pixel narrower than twice", 25, 13, std::nullopt},
    };
    for (const auto& c : cases) {
        cv::Mat img = canvas(120, 40);
        fill(img, 10, 10, c.w, c.h);
        EXPECT_EQ(find_header(img), c.want) << c.what;
    }
}

TEST(SummonHeader, ThinLineBelowThePillIsLeftOut) {
    cv::Mat img = canvas(120, 40);
    fill(img, 10, 5, 60, 8);
    // The line touches the pill, so both form one connected area 23 rows high. The expected height
    // of 8 shows that its thin rows are cut off before measuring.
    fill(img, 30, 13, 1, 15);
    EXPECT_EQ(find_header(img), (HeaderSize{60, 8}));
}

TEST(SummonHeader, EqualRunsMeasureTheUpperOne) {
    // Both bars hold 240 pixels; the upper one (40 x 6) passes the fill test, the lower one
    // (48 x 5) would not.
    cv::Mat img = canvas(120, 50);
    fill(img, 10, 5, 40, 6);
    // This one-pixel link joins the two bars into a single area, so the choice is made between
    // runs of rows inside it and not between separate areas.
    fill(img, 20, 11, 1, 8);
    fill(img, 10, 19, 48, 5);
    EXPECT_EQ(find_header(img), (HeaderSize{40, 6}));
}

TEST(SummonHeader, EqualAreasKeepTheFirstLabelLargerReplaces) {
    // Separate areas are compared by pixel count: 40 * 6 and 30 * 8 are both 240, so the upper one
    // stays. Below, 30 * 9 = 270 wins although it comes later.
    cv::Mat same = canvas(120, 60);
    fill(same, 10, 5, 40, 6);
    fill(same, 10, 30, 30, 8);
    EXPECT_EQ(find_header(same), (HeaderSize{40, 6}));

    cv::Mat larger = canvas(120, 60);
    fill(larger, 10, 5, 40, 6);
    fill(larger, 10, 30, 30, 9);
    EXPECT_EQ(find_header(larger), (HeaderSize{30, 9}));
}

TEST(SummonHeader, PresenceComparesSizeWithTolerance) {
    // The pill is 80 / 256 = 0.3125 of the width and 8 / 64 = 0.125 of the height.
    const cv::Mat img = panel_with_pill(256, 64, 40, 20, 80, 8);
    struct Case {
        HeaderRef ref;
        bool present;
        double score;
    };
    // The deviation is relative to the reference: 0.3125 / 0.25 = 1.25 deviates by 0.25, which is
    // still accepted, and the score is 1 - 0.25 = 0.75. From a deviation of 1 upwards the score
    // stays at 0 and does not go negative. Picture sizes that are powers of two keep these
    // fractions exact.
    const Case cases[] = {
        {{0.3125, 0.125}, true, 1.0},
        {{0.25, 0.125}, true, 0.75},     // deviation exactly 0.25
        {{0.125, 0.125}, false, 0.0},    // deviation 1.5
        {{0.3125, 0.0625}, false, 0.0},  // deviation exactly 1
    };
    for (const auto& c : cases) {
        const auto r = header_present(img, c.ref);
        ASSERT_TRUE(r.present.has_value());
        EXPECT_EQ(*r.present, c.present) << c.ref.w << " " << c.ref.h;
        EXPECT_DOUBLE_EQ(r.score, c.score) << c.ref.w << " " << c.ref.h;
    }
}

TEST(SummonHeader, StoredReferenceChecks) {
    struct Case {
        const char* json;
        bool valid;
    };
    // Both shares must be above 0 and at most 1. Numeric strings are accepted, but booleans are
    // not, and neither is the text "nan".
    const Case cases[] = {
        {R"({"w": 1, "h": 1})", true},
        {R"({"w": "0.5", "h": "0.2"})", true},
        {R"({"w": 0, "h": 0.5})", false},
        {R"({"w": 1.01, "h": 0.5})", false},
        {R"({"w": 0.5})", false},
        {R"([0.5, 0.5])", false},
        {R"(null)", false},
        {R"({"w": "x", "h": 0.5})", false},
        {R"({"w": true, "h": 0.5})", false},
        {R"({"w": "nan", "h": 0.5})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_ref(core::Json::parse(c.json)), c.valid) << c.json;
    }
    // Rebuilding drops the unknown x, turns the string "0.2" into a number and writes w before h
    // whatever the input order.
    const auto rebuilt = ref_from_json(core::Json::parse(R"({"x": 1, "h": "0.2", "w": 0.5})"));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(core::dump(to_json(*rebuilt)), R"({"w": 0.5, "h": 0.2})");
}

TEST(SummonHeader, KindsAndModes) {
    const auto turret = mode_choices(SummonKind::Turret);
    ASSERT_EQ(turret.size(), 3u);
    EXPECT_EQ(turret[0], (std::pair<int, std::string_view>{0, "กวาดล้าง"}));
    EXPECT_EQ(turret[1], (std::pair<int, std::string_view>{1, "สเถียร"}));
    EXPECT_EQ(turret[2], (std::pair<int, std::string_view>{2, "สไนเปอร์"}));
    EXPECT_EQ(MAX_PRESSES, 2);
    EXPECT_EQ(kind_from_value("totem"), SummonKind::Totem);
    // Kind names are matched with their case.
    EXPECT_FALSE(kind_from_value("Totem"));
}

}  // namespace
}  // namespace skill_summon
