// The fishing run's pure parts: geometry, logs, texts, frame checks, wide re-acquisition.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "core/files.h"
#include "core/user_error.h"
#include "fishing/capture_area.h"
#include "fishing/fishing_logs.h"
#include "fishing/fishing_text.h"
#include "fishing/frame.h"
#include "fishing/reacquire.h"

namespace fs = std::filesystem;
using platform::Rect;

namespace {

// Gives the message of a UserError, or an empty string when nothing is thrown, so a missing error
// shows up as a failed comparison. Other exception types pass through and fail the test.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const core::UserError& e) {
        return e.what();
    }
    return "";
}

// Horizontal values scale by width / 1920 and vertical ones by height / 1080, each on its own, and
// the client's origin is added. For 840 x 720 the width is 1144 * 0.4375 = 500.5, giving 500,
// while the height is 52 * 2 / 3 = 34.67, giving 35.
TEST(CaptureArea, StandardStripScalesAndRoundsHalvesToEven) {
    struct Case {
        Rect client;
        Rect strip;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {388, 600, 1144, 52}},
        {{0, 0, 2560, 1440}, {517, 800, 1525, 69}},
        {{0, 0, 640, 360}, {129, 200, 381, 17}},
        {{100, 100, 1920, 1080}, {488, 700, 1144, 52}},
        {{0, 0, 1200, 675}, {242, 375, 715, 32}},  // 242.5 -> 242, 32.5 -> 32
        {{0, 0, 840, 720}, {170, 400, 500, 35}},   // 500.5 -> 500
    };
    for (const auto& c : cases) EXPECT_EQ(fishing::standard_strip(c.client), c.strip) << c.client.width;
}

TEST(CaptureArea, MeasureScalesOnlyWhenNotDpiAwareAndChecksTheSizeBeforeScaling) {
    // The scale is 144 / 96 = 1.5 and applies to the origin as well as the size: 100, 50 becomes
    // 150, 75. The client size is still reported unscaled.
    auto m = fishing::measure_client(Rect{100, 50, 1280, 720}, false, 144);
    EXPECT_EQ(m.scale, 1.5);
    EXPECT_EQ(m.window_abs, (Rect{150, 75, 1920, 1080}));
    EXPECT_EQ(m.client_width, 1280);
    EXPECT_EQ(m.client_height, 720);
    EXPECT_EQ(fishing::standard_strip(m.window_abs), (Rect{538, 675, 1144, 52}));

    // 640 x 360 is the smallest client accepted, since 639 wide or 359 high is refused below; the
    // limits apply to these unscaled numbers.
    EXPECT_EQ(fishing::measure_client(Rect{0, 0, 640, 360}, false, 192).window_abs, (Rect{0, 0, 1280, 720}));
    // The scale stays 1.0 for a DPI-aware window even at 144, and also when the DPI is zero or
    // absent.
    EXPECT_EQ(fishing::measure_client(Rect{10, 10, 1280, 720}, true, 144).scale, 1.0);
    EXPECT_EQ(fishing::measure_client(Rect{10, 10, 1280, 720}, false, 0).scale, 1.0);
    EXPECT_EQ(fishing::measure_client(Rect{10, 10, 1280, 720}, false, std::nullopt).scale, 1.0);

    EXPECT_EQ(error_of([] { fishing::measure_client(std::nullopt, true, {}); }), fishing::WINDOW_UNREADABLE);
    // A rectangle of zero size counts as too small, which is a different error from having no
    // rectangle at all.
    for (const Rect r : {Rect{0, 0, 639, 1080}, Rect{0, 0, 1920, 359}, Rect{0, 0, 0, 0}})
        EXPECT_EQ(error_of([&] { fishing::measure_client(r, true, {}); }), fishing::WINDOW_TOO_SMALL);
}

// A re-acquired strip is kept relative to the client's origin, so it follows the window.
TEST(CaptureArea, TheStripInAClientIsTheReacquiredOneWhenThereIsOne) {
    const Rect client{100, 40, 1920, 1080};
    EXPECT_EQ(fishing::strip_in(client, std::nullopt), fishing::standard_strip(client));
    EXPECT_EQ(fishing::strip_in(client, Rect{388, 686, 1144, 52}), (Rect{488, 726, 1144, 52}));
    // Only the origin is added; the re-acquired strip is not rescaled or clipped to the client.
    // Here its right edge is 388 + 1144 = 1532, beyond the 1280 wide client.
    EXPECT_EQ(fishing::strip_in({0, 0, 1280, 720}, Rect{388, 686, 1144, 52}), (Rect{388, 686, 1144, 52}));
}

// Both minimums are inclusive, and a negative left edge is accepted.
TEST(CaptureArea, AnAreaMustBeAtLeast100By15) {
    EXPECT_EQ(fishing::checked_area({10, 10, 100, 15}), (Rect{10, 10, 100, 15}));
    EXPECT_EQ(fishing::checked_area({-5, 7, 1144, 52}), (Rect{-5, 7, 1144, 52}));
    EXPECT_EQ(error_of([] { fishing::checked_area({10, 10, 99, 20}); }), fishing::AREA_TOO_SMALL);
    EXPECT_EQ(error_of([] { fishing::checked_area({10, 10, 100, 14}); }), fishing::AREA_TOO_SMALL);
}

// The result is left, top, right, bottom, unlike the strip's left, top, width, height: top is 600
// - 3 * 52 = 444, right 388 + 1144 = 1532, bottom 600 + 52 = 652.
TEST(CaptureArea, GrabCoversTheStripAndThreeStripHeightsAboveIt) {
    EXPECT_EQ(fishing::grab_box({388, 600, 1144, 52}), (platform::Box{388, 444, 1532, 652}));
}

// Gives each test its own temporary directory, named after the test, and deletes it afterwards.
// SetUp also clears the directory first, so files left by an interrupted run cannot change the
// sizes and contents compared here.
class FishingLogs : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pelq-fishlogs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Replaces the file with exactly this many bytes. The temporary stream closes at the end of
    // the statement, so the full size is on disk before the log looks at it.
    void fill(const fs::path& p, std::uintmax_t size) {
        std::ofstream(p, std::ios::binary) << std::string(size, 'x');
    }
    fs::path dir_;
};

// Code 30 is written as the name A, while 45 has no name here and stays a number, so readers of
// the log must accept both kinds of value.
TEST_F(FishingLogs, KeyRecordsNameTheGameKeysAndEndInCrLf) {
    auto log = fishing::input_log(dir_);
    log.write(fishing::key_record(1700000000.25, 30, true));
    log.write(fishing::key_record(1700000000.5, 45, false));
    EXPECT_EQ(*core::read_file(dir_ / "input_events.jsonl"),
              "{\"time\": 1700000000.25, \"key\": \"A\", \"down\": true}\r\n"
              "{\"time\": 1700000000.5, \"key\": 45, \"down\": false}\r\n");
}

// The size is judged before the new record is added. At exactly 2,000,000 bytes the 15-byte line
// is appended, leaving 2,000,015; at 2,000,001 the old content goes and only the new line remains.
// A log can therefore end up past its cap by one record.
TEST_F(FishingLogs, EachLogIsEmptiedOnlyWhenStrictlyPastItsCap) {
    struct Case {
        core::JsonlLog log;
        std::uintmax_t cap;
    };
    const Case cases[] = {{fishing::input_log(dir_), 2'000'000},
                          {fishing::checkpoint_log(dir_), 1'000'000},
                          {fishing::recovery_log(dir_), 500'000}};
    const core::Json rec = {{"time", 1.0}};
    const std::string line = "{\"time\": 1.0}\r\n";
    for (const auto& c : cases) {
        fill(c.log.path(), c.cap);
        c.log.write(rec);
        EXPECT_EQ(fs::file_size(c.log.path()), c.cap + line.size()) << c.log.path();
        fill(c.log.path(), c.cap + 1);
        c.log.write(rec);
        EXPECT_EQ(*core::read_file(c.log.path()), line) << c.log.path();
    }
}

TEST_F(FishingLogs, CheckpointRecordAndThaiTextsUnescaped) {
    auto log = fishing::checkpoint_log(dir_);
    // The capture time goes in as seconds and comes out as milliseconds with one decimal: 0.01234
    // becomes 12.3.
    log.write(fishing::checkpoint_record(2.5, "sent", true, 0.0, 0.01234, -12.5));
    EXPECT_EQ(*core::read_file(log.path()),
              "{\"time\": 2.5, \"reason\": \"sent\", \"preview\": true, \"error_px\": 0.0, "
              "\"capture_ms\": 12.3, \"relative_speed\": -12.5}\r\n");
    auto rec = fishing::recovery_log(dir_);
    rec.write(core::Json{{"time", 1.5}, {"error", "อ่านไม่ได้"}});
    EXPECT_EQ(*core::read_file(rec.path()), "{\"time\": 1.5, \"error\": \"อ่านไม่ได้\"}\r\n");
    // Writing to a log whose directory was not created beforehand must not throw, so a logging
    // failure cannot interrupt the caller.
    EXPECT_NO_THROW(fishing::input_log(dir_ / "missing").write(fishing::key_record(1, 57, true)));
}

// Auto shows Advanced when the second argument divided by the third is below 0.22: 200 / 1144 =
// 0.175 does, 300 / 1144 = 0.262 does not. A mode named outright is kept whatever the ratio.
// Distances round halves to even, so -12.5 gives -12 and 143.5 gives +144, and -0.3 keeps its sign
// as -0.
TEST(FishingText, SteeringTextLabelsModeDirectionAndSignedDistance) {
    EXPECT_EQ(fishing::steering_text("Auto", 300, 1144, 32, 35.4), "Normal | D → | ระยะ +35px");
    EXPECT_EQ(fishing::steering_text("Auto", 200, 1144, 30, -12.5), "Advanced | A ← | ระยะ -12px");
    // Exactly 0.22 of the strip is not below it.
    EXPECT_EQ(fishing::steering_text("Auto", 22, 100, std::nullopt, 0.0), "Normal | ตรงปลาแล้ว | ระยะ +0px");
    EXPECT_EQ(fishing::steering_text("Advanced", 500, 1144, std::nullopt, -0.3), "Advanced | ตรงปลาแล้ว | ระยะ -0px");
    EXPECT_EQ(fishing::steering_text("Normal", 100, 1144, 32, 143.5), "Normal | D → | ระยะ +144px");
}

TEST(FishingText, MissingAndStatusTexts) {
    EXPECT_EQ(fishing::missing_text(false, true, true), "ตรวจไม่พบ: แถบสีเขียว ปลา — ปล่อยปุ่ม");
    // The two spaces before the dash are expected: the fish's place in the text stays empty when
    // only the bar is missing.
    EXPECT_EQ(fishing::missing_text(false, true, false), "ตรวจไม่พบ: แถบสีเขียว  — ปล่อยปุ่ม");
    EXPECT_EQ(fishing::missing_text(false, false, true), "ตรวจไม่พบ: ปลา — ปล่อยปุ่ม");
    // A blank picture takes precedence over the missing parts, even when both are flagged.
    EXPECT_EQ(fishing::missing_text(true, true, true), fishing::BLANK_TEXT);
    EXPECT_EQ(fishing::auto_e_limit_text(3), "หยุด: กด E แล้วไม่พบมินิเกม 3 ครั้ง — ตรวจเกมก่อนเริ่มใหม่");
    EXPECT_EQ(fishing::auto_e_sent_text(1, 3), "Auto E: ส่งแล้ว 1/3 ครั้ง | รอ UI กลับมา");
    // The optional pieces follow the text in a fixed order, each after a bar sign, and a piece
    // that is unset leaves no gap.
    EXPECT_EQ(fishing::status_line(false, "Normal | D → | ระยะ +35px | รอปลาอยู่ในแถบก่อนกด Space", true,
                               std::nullopt, false),
              "ACTIVE: Normal | D → | ระยะ +35px | รอปลาอยู่ในแถบก่อนกด Space | CHECKPOINT");
    EXPECT_EQ(fishing::status_line(true, "x", false, std::string("W"), true),
              "PREVIEW: x | ปุ่ม W | ROI ปรับอัตโนมัติแล้ว");
}

TEST(Frame, BlankTestTakesMeanAndSpreadOfAllValues) {
    EXPECT_TRUE(fishing::blank_capture(cv::Mat(52, 100, CV_8UC3, cv::Scalar(0, 0, 0))));
    // A flat grey counts as blank despite its mean of 128, because its values have no spread.
    EXPECT_TRUE(fishing::blank_capture(cv::Mat(52, 100, CV_8UC3, cv::Scalar(128, 128, 128))));
    // Mean exactly 6 with a spread of 6: not blank.
    cv::Mat striped(52, 100, CV_8UC3, cv::Scalar(0, 0, 0));
    // Every second row is 12 and the others 0, so mean and standard deviation are both exactly 6,
    // right at the edge of the blank test.
    for (int r = 0; r < striped.rows; r += 2) striped.row(r).setTo(cv::Scalar(12, 12, 12));
    EXPECT_FALSE(fishing::blank_capture(striped));
    // A crop of a larger grab is read as it stands.
    cv::Mat grab(208, 100, CV_8UC3, cv::Scalar(200, 10, 10));
    // The last 52 of 208 rows are where the strip lies in a grab with three strip heights above
    // it. Only they are black, so the wider crop from row 100 takes in coloured rows and is not
    // blank.
    grab.rowRange(156, 208).setTo(cv::Scalar(0, 0, 0));
    EXPECT_TRUE(fishing::blank_capture(grab.rowRange(156, 208)));
    EXPECT_FALSE(fishing::blank_capture(grab.rowRange(100, 208)));
}

// The arguments are tested from left to right: a true first one gives sent, then a false second
// one gives occluded whatever the third says, and only then does the third decide.
TEST(Frame, CheckpointReasonsInOrder) {
    EXPECT_EQ(fishing::checkpoint_reason(true, false, false), "sent");
    EXPECT_EQ(fishing::checkpoint_reason(false, false, true), "occluded");
    EXPECT_EQ(fishing::checkpoint_reason(false, true, false), "motion_or_position");
    EXPECT_EQ(fishing::checkpoint_reason(false, true, true), "waiting_release_frame");
}

TEST(Frame, PreviewOutlinesAndFitsWithin750By110) {
    cv::Mat strip(52, 1144, CV_8UC3, cv::Scalar(30, 30, 30));
    fishing::Component bar{{100, 10, 215, 30, 6000}, {207, 25}};
    const cv::Mat p = fishing::preview_picture(strip, bar, std::nullopt);
    // The smaller of the two ratios is used: 750 / 1144 brings 52 rows down to 34, and below 110 /
    // 400 brings 200 columns down to 55. A picture that already fits is not enlarged.
    EXPECT_EQ(p.size(), cv::Size(750, 34));
    const cv::Mat small = fishing::preview_picture(cv::Mat(40, 300, CV_8UC3, cv::Scalar(30, 30, 30)), bar, std::nullopt);
    EXPECT_EQ(small.size(), cv::Size(300, 40));
    // Row 10, column 100 is the top left corner of the bar's outline. The 300 x 40 picture is used
    // because it is not scaled, so the pixel keeps its place.
    EXPECT_EQ(small.at<cv::Vec3b>(10, 100), cv::Vec3b(0, 255, 0));
    EXPECT_EQ(strip.at<cv::Vec3b>(10, 100), cv::Vec3b(30, 30, 30));  // the strip itself is untouched
    EXPECT_EQ(fishing::preview_picture(cv::Mat(400, 200, CV_8UC3), std::nullopt, std::nullopt).size(), cv::Size(55, 110));
}

// Comparing the dumped text fixes the member order, with the prompt's members first. Fields left
// unset, such as latched and game_client, must appear as null instead of being dropped, and
// 0.004567 seconds becomes 4.57 with two decimals.
TEST(Frame, FrameMetaStartsWithThePromptDiagnostics) {
    fishing::FrameFacts f;
    f.prompt_info = core::Json{{"candidate_count", 1}, {"best_score", 0.9}, {"margin", 0.2}, {"best_label", "W"}};
    f.label = "W";
    f.input_reason = fishing::input_reason(false, true, true);
    f.rail = true;
    f.mode = "Auto";
    f.character = "ไม่ระบุ";
    f.capture_left = 388, f.capture_top = 444, f.capture_width = 1144, f.capture_height = 208;
    f.screen_size = {1920, 1080};
    f.dpi = 96;
    f.capture_seconds = 0.004567;
    EXPECT_EQ(core::dump(fishing::frame_meta(f), core::JsonText::Utf8),
              "{\"candidate_count\": 1, \"best_score\": 0.9, \"margin\": 0.2, \"best_label\": \"W\", "
              "\"label\": \"W\", \"latched\": null, \"input_reason\": \"sent\", \"rail\": true, "
              "\"checkpoint\": false, \"preview\": false, \"mode\": \"Auto\", \"character\": \"ไม่ระบุ\", "
              "\"capture_roi\": [388, 444, 1144, 208], \"game_client\": null, \"dpi_scale\": 1.0, "
              "\"dpi_aware\": false, \"screen_size\": [1920, 1080], \"dpi\": 96, \"capture_ms\": 4.57}");
    // Preview outranks the other two flags; without it, an accepted label that is not to be sent
    // counts as already sent.
    EXPECT_EQ(fishing::input_reason(true, true, true), "preview_no_input");
    EXPECT_EQ(fishing::input_reason(false, false, true), "latched_already_sent");
    EXPECT_EQ(fishing::input_reason(false, false, false), "no_accepted_label");
}

// The strip has the standard size for the window and is centred on the bar, then pushed back
// inside. For the first bar, 850 + 107 - 572 = 385 and 612 + 23 - 26 = 609. The third would start
// at 1228, but 1920 - 1144 = 776 is the furthest left edge that still fits.
TEST(Reacquire, StripIsCentredOnTheBarAndKeptInsideTheClientArea) {
    struct Case {
        fishing::Box bar;
        int ww, wh;
        Rect strip;
    };
    const Case cases[] = {
        {{850, 612, 215, 46}, 1920, 1080, {385, 609, 1144, 52}},
        {{10, 700, 200, 40}, 1920, 1080, {0, 694, 1144, 52}},
        {{1700, 100, 200, 40}, 1920, 1080, {776, 94, 1144, 52}},
        {{900, 1040, 200, 40}, 1920, 1080, {428, 1028, 1144, 52}},
        {{1100, 815, 287, 61}, 2560, 1440, {481, 811, 1525, 69}},
    };
    for (const auto& c : cases) EXPECT_EQ(fishing::strip_on_bar(c.bar, c.ww, c.wh), c.strip) << c.bar.x;
    EXPECT_DOUBLE_EQ(fishing::expected_bar_width(1920), 215.0);
    EXPECT_DOUBLE_EQ(fishing::expected_bar_height(1080), 46.0);
}

TEST(Reacquire, FindsTheBarInAWholeWindowPicture) {
    cv::Mat client(1080, 1920, CV_8UC3, cv::Scalar(30, 30, 35));
    // The bar colour is chosen in HSV and converted through a one-pixel picture, because cvtColor
    // works on images and not on single colours. It must become RGB, the channel order of the
    // client picture here.
    cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(82, 200, 220)), rgb;
    cv::cvtColor(hsv, rgb, cv::COLOR_HSV2RGB);
    const cv::Vec3b green = rgb.at<cv::Vec3b>(0, 0);
    cv::rectangle(client, cv::Rect(850, 612, 215, 46), cv::Scalar(green[0], green[1], green[2]), cv::FILLED);
    const auto r = fishing::reacquire(client);
    // Stops the test when no bar was found, since the lines below dereference the bar and the
    // strip.
    ASSERT_TRUE(r.bar);
    EXPECT_EQ(*r.bar, (fishing::Box{850, 612, 215, 46}));
    EXPECT_EQ(*r.strip, (Rect{385, 609, 1144, 52}));
    EXPECT_FALSE(fishing::reacquire(cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(30, 30, 35))).bar);
}

}  // namespace
