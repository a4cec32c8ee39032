/*
 * Checks the two steps of reading a key prompt's letter: counting the holes in a mask, and
 * matching the dark shape around a given point against the built-in letters. Pictures are drawn in
 * memory with the fixtures, so each case can sit a single pixel from a limit. The matcher returns
 * a letter or nothing. The diagnostic passed to it carries state in and out, so cases either start
 * from a fresh one or prefill it to see whether it was touched.
 */
#include "key_prompts/glyphs.h"

#include "glyph_fixtures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <optional>
#include <string>

namespace {

using fixtures::letter;
using fixtures::picture;

// Has to stay lighter than the greys 30, 40 and 80 used for letters, and than the thresholds that
// pick them out. A later case erases a pixel by writing 150 by hand, so both must change together.
const cv::Scalar BACKGROUND(150, 150, 150);

// Width comes first here, while cv::Mat takes rows first.
cv::Mat plain(int cols, int rows) { return cv::Mat(rows, cols, CV_8UC3, BACKGROUND); }

TEST(GlyphHoles, CountsEnclosedBackgroundOfTwoPixelsOrMore) {
    struct Case { const char* name; cv::Mat mask; int holes; };
    // Background joins only through pixel sides, not corners. In "corners close a hole" the three
    // inner pixels touch the outside only diagonally, so they count as one hole. Background that
    // reaches the border is no hole, which is why the empty mask gives 0.
    const Case cases[] = {
        {"all background", cv::Mat(24, 24, CV_8U, cv::Scalar(0)), 0},
        {"all letter", cv::Mat(24, 24, CV_8U, cv::Scalar(255)), 0},
        {"R", fixtures::pattern("R"), 1},
        {"W", fixtures::pattern("W"), 0},
        {"E", fixtures::pattern("E"), 0},
        {"ring around one pixel", picture({"XXX", "X.X", "XXX"}), 0},
        {"ring around two", picture({"XXXX", "X..X", "XXXX"}), 1},
        {"ring with a gap", picture({"XXXXX", "X...X", "X...X", "X...X", "XX.XX"}), 0},
        {"gap in the wall", picture({"XX.X", "X..X", "XXXX"}), 0},
        {"corners close a hole", picture({".X..", "X.X.", "X..X", ".XX."}), 1},
        {"background at the edge", picture({"X..X", "X..X", "XXXX"}), 0},
        {"two holes", picture({"XXXXXXX", "X..X..X", "XXXXXXX"}), 2},
    };
    for (const auto& c : cases) EXPECT_EQ(key_prompts::glyph_holes(c.mask), c.holes) << c.name;
}

TEST(MatchGlyph, ReadsEachLetterDrawnAtSeveralSizes) {
    for (const char* label : {"W", "E", "R"}) {
        // The window at radius 40 is 46 x 24, so the tallest size just fills its height. The sizes
        // also change the letter's proportions, not only its scale.
        for (const cv::Size size : {cv::Size(24, 24), cv::Size(18, 20), cv::Size(22, 16),
                                    cv::Size(16, 20)}) {
            cv::Mat img = plain(120, 60);
            letter(img, label, {60, 30}, size);
            EXPECT_EQ(key_prompts::match_glyph(img, 60, 30, 40, 1.0), std::optional<std::string>(label))
                << label << " " << size;
        }
    }
}

TEST(MatchGlyph, WindowMustLieInsideThePicture) {
    // radius 40: side 23, half_y 12; 35: 20 and 10 (10.5 to even); 45: 26 and 14 (13.5 to even).
    struct Case { double radius, cx, cy; int cols, rows; bool read; };
    // With a half width of 23, a centre at column 23 covers columns 0 to 45, so 46 columns suffice
    // and 45 do not. Centre 22 would start at column -1.
    const Case cases[] = {
        {40, 23, 12, 46, 24, true},      // ends exactly on the right and bottom edges
        {40, 23, 12, 45, 24, false},
        {40, 23, 12, 46, 23, false},
        {40, 22, 12, 100, 50, false},    // one column left of the picture
        {40, 23, 11, 100, 50, false},    // one row above it
        {40, 22.5, 12, 100, 50, false},  // 22.5 goes to 22
        {40, 23.4, 12.4, 46, 24, true},
        {35, 20, 10, 40, 20, true},
        {45, 26, 14, 52, 28, true},
        {45, 26, 14, 52, 27, false},
        {0.5, 23, 12, 46, 24, false},    // a window of no pixels
        {-40, 23, 12, 46, 24, false},
    };
    for (const auto& c : cases) {
        cv::Mat img = plain(c.cols, c.rows);
        // Paint does not clip, so a new case must keep this 14 x 16 letter inside its picture.
        letter(img, "E", {std::min(c.cx, c.cols / 2.0), std::min(c.cy, c.rows / 2.0)}, {14, 16});
        // The score starts at 0.0 so that any scoring would overwrite it; finding the values
        // unchanged shows that the window was refused before a shape was scored.
        key_prompts::Diagnostic diag{7, 0.0, 0.5, "W"};
        const auto got = key_prompts::match_glyph(img, c.cx, c.cy, c.radius, 1.0, &diag);
        EXPECT_EQ(got.has_value(), c.read) << c.radius << " " << c.cx << "," << c.cy;
        if (!c.read) {
            EXPECT_EQ(diag, (key_prompts::Diagnostic{7, 0.0, 0.5, "W"}));
        }
    }
}

TEST(MatchGlyph, SizeAndCentreTestsAreStrict) {
    // radius 50 at scale 1: a window of 58 x 30 with its centre at (29, 15). A dark shape
    // that passes both tests is scored, which the diagnostic shows.
    struct Case { const char* name; cv::Rect box; bool outline; bool scored; };
    // Each case moves one property to its limit and keeps the others well within theirs or just
    // inside. The outline of a 9 x 11 box has 2 * (9 + 11) - 4 = 36 pixels. A box 9 wide from
    // column 35 has its centre at 39, ten right of 29.
    const Case cases[] = {
        {"8 wide", {25, 5, 8, 20}, false, false},
        {"9 wide", {25, 5, 9, 20}, false, true},
        {"35 wide", {12, 5, 35, 20}, false, true},
        {"36 wide", {11, 5, 36, 20}, false, false},
        {"10 high", {19, 10, 20, 10}, false, false},
        {"11 high", {19, 10, 20, 11}, false, true},
        {"29 high", {19, 0, 20, 29}, false, true},
        {"30 high", {19, 0, 20, 30}, false, false},
        {"36 pixels", {25, 10, 9, 11}, true, true},
        {"centroid 10 right", {35, 9, 9, 12}, false, true},
        {"centroid 11 right", {36, 9, 9, 12}, false, false},
        {"centroid 10 left", {15, 9, 9, 12}, false, true},
        {"centroid 10 up", {25, 0, 9, 11}, false, true},
    };
    for (const auto& c : cases) {
        cv::Mat img = plain(58, 30);
        cv::rectangle(img, c.box, cv::Scalar(30, 30, 30), c.outline ? 1 : cv::FILLED);
        key_prompts::Diagnostic diag;
        // The window covers the whole 58 x 30 picture, so box coordinates are also window
        // coordinates.
        key_prompts::match_glyph(img, 29, 15, 50, 1.0, &diag);
        EXPECT_EQ(diag.best_score > 0, c.scored) << c.name;
    }
    // The outline with one pixel fewer holds exactly 35 pixels: not scored.
    cv::Mat img = plain(58, 30);
    cv::rectangle(img, cv::Rect(25, 10, 9, 11), cv::Scalar(30, 30, 30), 1);
    // This pixel is in the middle of the top edge, so the bounding box stays 9 x 11 and only the
    // pixel count can cause the refusal.
    img.at<cv::Vec3b>(10, 29) = cv::Vec3b(150, 150, 150);
    key_prompts::Diagnostic diag;
    key_prompts::match_glyph(img, 29, 15, 50, 1.0, &diag);
    EXPECT_EQ(diag.best_score, 0.0);
}

// An R with an E's square top: best "R" 0.879, runner-up "E" 0.786, a lead of only 0.093.
const char* const SQUARE_R[] = {
    "XXXXXXXXXXXXXXXXXXXXXXX.", "XXXXXXXXXXXXXXXXXXXXXXX.", "XXXXXXXXXXXXXXXXXXXXXXX.",
    "XXXXXXXXXXXXXXXXXXXXXXX.", "XXXXXXXXXXXXXXXXXXXXXXX.", "XXXXXXXXXXXXXXXXXXXXXXX.",
    "XXXXXXXXX........XXXXXX.", "XXXXXXXXX........XXXXXX.", "XXXXXXXXX........XXXXXX.",
    "XXXXXXXXXXXXXXXXXXXXXXX.", "XXXXXXXXXXXXXXXXXXXXXXX.", "XXXXXXXXXXXXXXXXXXXXXXX.",
    "XXXXXXXXXXXXXXXXXXXXXXX.", "XXXXXXXXXXXXXXXXXXXXXXX.", "XXXXXXXXXXXXXXXXXXXXXXX.",
    "XXXXXXXXX...XXXXXXX.....", "XXXXXXXXX....XXXXXXXX...", "..XXXXXX......XXXXXXXX..",
    "..XXXXXX......XXXXXXXX..", "..XXXXXX......XXXXXXXX..", "..XXXXXX........XXXXXXX.",
    "..XXXXXX.........XXXXXXX", "..XXXXXX.........XXXXXXX", "..XXXXXX..........XXXXXX",
};

// Every row of the drawing must hold 24 characters, since the loops index it without checking
// lengths.
cv::Mat square_r() {
    cv::Mat m(24, 24, CV_8U);
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 24; ++c) m.at<uchar>(r, c) = SQUARE_R[r][c] == 'X' ? 255 : 0;
    return m;
}

TEST(MatchGlyph, ANarrowRLeadNeedsAClosedLoop) {
    cv::Mat closed = square_r();
    // Copies of a cv::Mat share their pixels; without clone, the edits below would change the
    // closed shape too.
    cv::Mat filled = closed.clone();
    filled(cv::Rect(9, 6, 8, 3)).setTo(255);      // R 0.834, E 0.751: no hole
    cv::Mat open = closed.clone();
    // Clears columns 17 to 22 of one row. Column 23 is already background, so the hole now reaches
    // the border.
    open(cv::Rect(17, 7, 6, 1)).setTo(0);         // R 0.866, E 0.796: loop opened to the right
    struct Case { const char* name; cv::Mat glyph; std::optional<std::string> want; };
    const Case cases[] = {
        {"closed loop", closed, "R"},
        {"filled loop", filled, std::nullopt},
        {"open loop", open, std::nullopt},
    };
    for (const auto& c : cases) {
        cv::Mat img = plain(46, 24);
        // Painted at its own size, the shape is not resampled and the scores noted above hold.
        fixtures::paint(img, c.glyph, {23, 12}, {24, 24}, cv::Scalar(30, 30, 30));
        key_prompts::Diagnostic diag;
        EXPECT_EQ(key_prompts::match_glyph(img, 23, 12, 40, 1.0, &diag), c.want) << c.name;
        // The diagnostic names the best letter even when the reading is refused. The leads are
        // 0.093, 0.083 and 0.070, all narrow, so the hole decides.
        EXPECT_EQ(diag.best_label, "R") << c.name;
        EXPECT_LT(diag.margin, 0.12) << c.name;
    }
}

TEST(MatchGlyph, ReadingsAtAllThresholdsMustAgree) {
    // Two letters side by side in one window: one dark at every threshold (grey 40), the
    // other only at the last (grey 80).
    struct Case { const char* first; const char* second; std::optional<std::string> want; };
    // A threshold that reads nothing does not veto: the lone grey 80 R is seen only at the last
    // one and is still returned. Two different letters at different thresholds cancel each other.
    const Case cases[] = {
        {"E", nullptr, "E"},
        {nullptr, "R", "R"},
        {"E", "E", "E"},
        {"E", "R", std::nullopt},
        {"R", "E", std::nullopt},
    };
    for (const auto& c : cases) {
        cv::Mat img = plain(46, 24);
        // The null check is needed because a string_view must not be built from a null pointer.
        if (c.first) letter(img, c.first, {17, 12}, {10, 20}, cv::Scalar(40, 40, 40));
        if (c.second) letter(img, c.second, {30, 12}, {10, 20}, cv::Scalar(80, 80, 80));
        EXPECT_EQ(key_prompts::match_glyph(img, 23, 12, 40, 1.0), c.want)
            << (c.first ? c.first : "-") << " " << (c.second ? c.second : "-");
    }
}

TEST(MatchGlyph, DiagnosticKeepsTheBestScoreSeen) {
    cv::Mat img = plain(46, 24);
    letter(img, "E", {23, 12}, {24, 24});

    key_prompts::Diagnostic fresh;
    EXPECT_EQ(key_prompts::match_glyph(img, 23, 12, 40, 1.0, &fresh), "E");
    EXPECT_EQ(fresh.best_score, 1.0);
    EXPECT_EQ(fresh.best_label, "E");
    EXPECT_EQ(fresh.margin, 0.3184);  // against the R, rounded to 4 places
    // Matching leaves the candidate count alone; the count of 3 below survives as well.
    EXPECT_EQ(fresh.candidate_count, 0);

    // A tie does not replace the stored best, though the letter is still returned.
    key_prompts::Diagnostic equal{3, 1.0, 0.2, "W"};
    EXPECT_EQ(key_prompts::match_glyph(img, 23, 12, 40, 1.0, &equal), "E");
    EXPECT_EQ(equal, (key_prompts::Diagnostic{3, 1.0, 0.2, "W"}));

    // A score higher by only 0.00005 replaces score, margin and label together.
    key_prompts::Diagnostic lower{3, 0.99995, 0.2, "W"};
    key_prompts::match_glyph(img, 23, 12, 40, 1.0, &lower);
    EXPECT_EQ(lower, (key_prompts::Diagnostic{3, 1.0, 0.3184, "E"}));

    EXPECT_EQ(key_prompts::match_glyph(img, 23, 12, 40, 1.0), "E");
}

}  // namespace
