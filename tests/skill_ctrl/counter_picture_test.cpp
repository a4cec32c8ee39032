/*
 * Checks the route from a colour crop of the counter to a verdict and to stored data. A crop
 * becomes greyscale, splits into two brightness classes, loses its specks and is cut to the ink
 * box. That shape is compared with a reference under small shifts, or packed into JSON and read
 * back. Missing text is an empty optional rather than a mismatch, and a shape that could not be
 * read back is refused when it is remembered. Crops are drawn in code, so the edges of each limit
 * can be hit to the pixel.
 */
#include "skill_ctrl/counter_picture.h"

#include <random>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "core/user_error.h"

namespace skill_ctrl {
namespace {

// Takes width before height, while cv::Mat wants rows first, hence the swap. Three equal channels
// make the grey level exactly `grey`.
cv::Mat flat(int w, int h, int grey) { return cv::Mat(h, w, CV_8UC3, cv::Scalar(grey, grey, grey)); }

// The sub-matrix shares its pixels with `img`, so setTo writes into the caller's image. The
// rectangle must lie inside the image, as OpenCV throws otherwise.
void block(cv::Mat& img, int x, int y, int w, int h, int grey) {
    img(cv::Rect(x, y, w, h)).setTo(cv::Scalar(grey, grey, grey));
}

// A counter as the game draws it: light text on a dark panel.
cv::Mat counter(const std::string& text, int dx = 0, int dy = 0) {
    cv::Mat img(40, 90, CV_8UC3, cv::Scalar(25, 30, 40));
    // The point is the lower left corner of the text, not its top. LINE_8 draws without smoothing,
    // so a whole-pixel dx or dy moves the glyphs and leaves their pixels alike.
    cv::putText(img, text, cv::Point(10 + dx, 28 + dy), cv::FONT_HERSHEY_SIMPLEX, 0.8,
                cv::Scalar(235, 235, 220), 2, cv::LINE_8);
    return img;
}

// The sizes are compared first because `!=` on matrices of different sizes throws. countNonZero
// takes one channel only, so this suits masks, not colour crops.
bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && cv::countNonZero(a != b) == 0;
}

// Ink positions count row by row from the top left: with w = 6, index 25 is row 4, column 1.
// Height comes before width here, unlike in flat().
cv::Mat picture(int h, int w, std::initializer_list<int> ink) {
    cv::Mat p = cv::Mat::zeros(h, w, CV_8UC1);
    for (int i : ink) p.at<unsigned char>(i / w, i % w) = 1;
    return p;
}

// No verdict is an empty `matches`, kept apart from false, with a score of 0. An empty crop has to
// be handled too, before any pixel is touched.
TEST(CounterPicture, PlainCropShowsNoText) {
    const cv::Mat plain = flat(30, 15, 0x30);
    EXPECT_FALSE(text_shape(plain));
    const auto r = counter_match(plain, std::nullopt);
    EXPECT_FALSE(r.matches.has_value());
    EXPECT_EQ(r.score, 0.0);
    EXPECT_FALSE(text_shape(cv::Mat(0, 0, CV_8UC3)));
}

// The channel sum is 302, and 302 / 3 = 100.67 is floored to 100. Rounding would give 101, and the
// 125 block would then stand only 24 levels out and be lost.
TEST(CounterPicture, GreyIsTheFlooredMeanAndContrastNeeds25Levels) {
    // (100, 101, 101) has grey 100: 24 levels below a 124 block, 25 below a 125 block.
    for (int top : {124, 125}) {
        cv::Mat img(15, 30, CV_8UC3, cv::Scalar(100, 101, 101));
        // The block has 20 pixels in 5 rows, enough for the size and ink limits, so contrast alone
        // decides the result.
        block(img, 10, 5, 4, 5, top);
        const auto shape = text_shape(img);
        EXPECT_EQ(shape.has_value(), top == 125) << top;
        if (shape) {
            EXPECT_EQ(shape->size(), cv::Size(4, 5));
        }
    }
}

// Polarity comes from pixel counts: the block has 36 of 200 pixels, so it is the text whether it
// is lighter or darker. With 50 pixels on each side there is no minority, and the bright half is
// taken.
TEST(CounterPicture, TextIsTheMinorityClassBrightOnATie) {
    cv::Mat light_on_dark = flat(20, 10, 40);
    block(light_on_dark, 2, 2, 6, 6, 220);
    EXPECT_EQ(text_mask(light_on_dark).mask.at<unsigned char>(3, 3), 1);
    cv::Mat dark_on_light = flat(20, 10, 220);
    block(dark_on_light, 2, 2, 6, 6, 40);
    EXPECT_EQ(text_mask(dark_on_light).mask.at<unsigned char>(3, 3), 1);
    cv::Mat halves = flat(10, 10, 50);
    block(halves, 0, 0, 5, 10, 200);
    const auto m = text_mask(halves).mask;
    EXPECT_EQ(m.at<unsigned char>(0, 0), 1);
    EXPECT_EQ(m.at<unsigned char>(0, 9), 0);
}

// A shape needs at least 12 ink pixels and 5 rows. The last case has 20 pixels, so only its height
// can fail it.
TEST(CounterPicture, SizeAndInkLimits) {
    struct Case {
        const char* what;
        int w, h, extra;  // an ink block of w x h plus `extra` pixels in a column beside it
        bool picture;
    };
    const Case cases[] = {
        {"12 pixels in 5 rows", 2, 5, 2, true},
        {"11 pixels", 2, 5, 1, false},
        {"4 rows tall", 5, 4, 0, false},
    };
    for (const auto& c : cases) {
        cv::Mat img = flat(30, 15, 20);
        block(img, 10, 3, c.w, c.h, 230);
        // The extra pixels touch the block's right edge, so they belong to the same blob and are
        // not dropped as a speck.
        if (c.extra) block(img, 10 + c.w, 3, 1, c.extra, 230);
        const auto shape = text_shape(img);
        EXPECT_EQ(shape.has_value(), c.picture) << c.what;
    }
}

// The speck lies on row 5, within the block's rows 3 to 10, so keeping it changes the width alone:
// columns 10 to 27 make 18, against 4 for the bare block.
TEST(CounterPicture, SpecksOfTwoAreDroppedThreeAreKept) {
    for (int speck : {2, 3}) {
        cv::Mat img = flat(40, 15, 20);
        block(img, 10, 3, 4, 8, 230);
        block(img, 25, 5, speck, 1, 230);
        const auto shape = text_shape(img);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->cols, speck == 2 ? 4 : 25 + speck - 10) << speck;
    }
}

// The score is shared ink over combined ink at the best shift. One extra pixel gives 12 shared out
// of 13, two give 12 out of 14.
TEST(CounterPicture, SimilarityOverOnePixelShifts) {
    const cv::Mat a = picture(5, 6, {0, 1, 2, 3, 4, 5, 6, 12, 18, 24, 25, 26});  // 12 ink
    EXPECT_DOUBLE_EQ(shape_similarity(a, a), 1.0);
    // The same ink moved down and right by one on a canvas one larger each way: both the size
    // tolerance and the shift search must accept it for a score of 1.
    cv::Mat shifted = cv::Mat::zeros(6, 7, CV_8UC1);
    a.copyTo(shifted(cv::Rect(1, 1, 6, 5)));
    EXPECT_DOUBLE_EQ(shape_similarity(a, shifted), 1.0);
    cv::Mat one_more = a.clone();
    one_more.at<unsigned char>(4, 5) = 1;
    EXPECT_DOUBLE_EQ(shape_similarity(a, one_more), 12.0 / 13.0);
    cv::Mat two_more = one_more.clone();
    two_more.at<unsigned char>(3, 5) = 1;
    EXPECT_DOUBLE_EQ(shape_similarity(a, two_more), 12.0 / 14.0);
}

// Solid shapes overlap at once, so a score of 0 can only come from the size rule. A height of 20
// allows 2 more rows. The width allowance grows with the width: 2 at 20, 6 at 50, 13 at 100.
TEST(CounterPicture, SizeTolerances) {
    auto full = [](int h, int w) { return cv::Mat(h, w, CV_8UC1, cv::Scalar(1)); };
    EXPECT_EQ(shape_similarity(full(20, 30), full(23, 30)), 0.0);
    EXPECT_GT(shape_similarity(full(20, 30), full(22, 30)), 0.0);
    EXPECT_GT(shape_similarity(full(10, 50), full(10, 56)), 0.0);
    EXPECT_EQ(shape_similarity(full(10, 50), full(10, 57)), 0.0);
    EXPECT_GT(shape_similarity(full(10, 20), full(10, 22)), 0.0);
    EXPECT_EQ(shape_similarity(full(10, 20), full(10, 23)), 0.0);
    EXPECT_GT(shape_similarity(full(10, 100), full(10, 113)), 0.0);
    EXPECT_EQ(shape_similarity(full(10, 100), full(10, 114)), 0.0);
}

TEST(CounterPicture, MatchesDrawnDigits) {
    // Stops here if the drawn text yields no shape, since `ref` is dereferenced further down.
    const auto ref = text_shape(counter("6/6"));
    ASSERT_TRUE(ref);
    struct Case {
        const char* what;
        cv::Mat crop;
        bool matches;
    };
    const Case cases[] = {
        {"same counter", counter("6/6"), true},
        {"moved inside the crop", counter("6/6", 7, 3), true},
        {"different count", counter("5/6"), false},
        {"different digits", counter("3/8"), false},
    };
    for (const auto& c : cases) {
        const auto r = counter_match(c.crop, ref);
        ASSERT_TRUE(r.matches.has_value()) << c.what;
        EXPECT_EQ(*r.matches, c.matches) << c.what << " score " << r.score;
        // The threshold is inclusive: a score equal to MATCH_MIN is a match.
        EXPECT_EQ(*r.matches, r.score >= MATCH_MIN) << c.what;
    }
    EXPECT_DOUBLE_EQ(counter_match(counter("6/6"), ref).score, 1.0);
    // A one-pixel offset of the picture itself is absorbed by the shifts.
    cv::Mat padded = cv::Mat::zeros(ref->rows + 1, ref->cols + 1, CV_8UC1);
    ref->copyTo(padded(cv::Rect(1, 1, ref->cols, ref->rows)));
    EXPECT_DOUBLE_EQ(shape_similarity(*ref, padded), 1.0);
    // With a usable reference, a crop without text still gives no verdict. Returning false would
    // read as a count that differs.
    EXPECT_FALSE(counter_match(flat(90, 40, 30), ref).matches.has_value());
}

TEST(CounterPicture, PackingIsMostSignificantBitFirst) {
    const cv::Mat diagonal = picture(5, 5, {0, 6, 12, 18, 24});
    // Pixels fill each byte from the high bit down. Indices 0 and 6 give 0x82, 12 is bit 4 of the
    // second byte, 18 is bit 2 of the third and 24 opens the fourth. The last 7 bits are zero
    // filler.
    const CounterPicture packed = pack_shape(diagonal);
    EXPECT_EQ(packed, (CounterPicture{5, 5, "gggggA=="}));  // 0x82 0x08 0x20 0x80
    EXPECT_EQ(core::dump(to_json(packed)), R"({"h": 5, "w": 5, "bits": "gggggA=="})");
}

TEST(CounterPicture, PackUnpackRoundTrips) {
    // A fixed seed draws the same pictures on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // cv::Size is width first. 400 x 100 sits exactly on the 40,000 pixel limit, and 7 x 13 = 91
    // pixels leaves 5 spare bits in the twelfth byte.
    const cv::Size sizes[] = {{5, 5}, {400, 5}, {7, 13}, {400, 100}, {266, 150}, {5, 150}};
    for (const auto& s : sizes) {
        cv::Mat p(s, CV_8UC1);
        for (int r = 0; r < p.rows; ++r)
            for (int c = 0; c < p.cols; ++c) p.at<unsigned char>(r, c) = rng() & 1;
        const auto back = unpack_shape(to_json(pack_shape(p)));
        ASSERT_TRUE(back) << s;
        EXPECT_TRUE(same(*back, p)) << s;
    }
}

TEST(CounterPicture, UnpackRefusesMalformedPictures) {
    // 25 pixels need 4 bytes, which makes this the right length for the 5 x 5 cases below that
    // break some other rule.
    const std::string four = pack_shape(cv::Mat::zeros(5, 5, CV_8UC1)).bits;  // "AAAAAA=="
    struct Case {
        const char* what;
        core::Json data;
    };
    // Sides run from 5 to 400 and the area has its own limit: 150 x 267 = 40,050 fails although
    // both sides are in range. The base64 must be strict, with padding and no line break, and
    // decode to exactly the bytes the size needs.
    const Case cases[] = {
        {"a list", core::Json::array({5, 5, four})},
        {"no bits", {{"h", 5}, {"w", 5}}},
        {"h 4", {{"h", 4}, {"w", 5}, {"bits", four}}},
        {"w 401", {{"h", 5}, {"w", 401}, {"bits", four}}},
        {"40050 pixels", {{"h", 150}, {"w", 267}, {"bits", four}}},
        {"line break", {{"h", 5}, {"w", 5}, {"bits", "AAAA\nAA=="}}},
        {"no padding", {{"h", 5}, {"w", 5}, {"bits", "AAAAAA"}}},
        {"one byte too many", {{"h", 5}, {"w", 5}, {"bits", "AAAAAAA="}}},
        {"one byte too few", {{"h", 5}, {"w", 5}, {"bits", "AAAA"}}},
        {"h true", {{"h", true}, {"w", 5}, {"bits", four}}},
        {"h null", {{"h", nullptr}, {"w", 5}, {"bits", four}}},
        {"h huge", {{"h", 1e300}, {"w", 5}, {"bits", four}}},
        {"bits a number", {{"h", 5}, {"w", 5}, {"bits", 4}}},
    };
    for (const auto& c : cases) EXPECT_FALSE(unpack_shape(c.data)) << c.what;

    const std::string big = pack_shape(cv::Mat::zeros(100, 400, CV_8UC1)).bits;
    EXPECT_TRUE(unpack_shape(core::Json{{"h", 100}, {"w", 400}, {"bits", big}}));
    // 60 pixels take 8 bytes. Were 12.7 rounded up to 13, 65 pixels would need 9 and the picture
    // would be refused, so this length proves that fractions are cut off.
    const std::string twelve = pack_shape(cv::Mat::zeros(12, 5, CV_8UC1)).bits;
    const core::Json loose{{"h", 12.7}, {"w", " 5 "}, {"bits", twelve}, {"note", "x"}};
    const auto shape = unpack_shape(loose);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->size(), cv::Size(5, 12));
    // Rebuilt with its own three members only.
    EXPECT_EQ(core::dump(to_json(*picture_from_json(loose))),
              R"({"h": 12, "w": 5, "bits": ")" + twelve + R"("})");
}

// text_shape accepts a glyph 4 columns wide, but a stored picture needs 5. The refusal therefore
// has to come at remembering, not at a later load.
TEST(CounterPicture, UnreadablePictureIsRefusedWhenRemembered) {
    // True only for a UserError with exactly this message. An exception of another type leaves the
    // lambda and fails the test.
    auto refused = [](const cv::Mat& shape) {
        try {
            remember_shape(shape);
        } catch (const core::UserError& e) {
            return std::string(e.what()) == REF_UNREADABLE;
        }
        return false;
    };
    EXPECT_TRUE(refused(cv::Mat::ones(20, 4, CV_8UC1)));     // a single thin glyph
    EXPECT_TRUE(refused(cv::Mat::ones(101, 400, CV_8UC1)));  // 40,400 pixels
    EXPECT_FALSE(refused(cv::Mat::ones(5, 5, CV_8UC1)));
    EXPECT_TRUE(unpack_shape(remember_shape(cv::Mat::ones(100, 400, CV_8UC1))));
}

}  // namespace
}  // namespace skill_ctrl
