// The real engine with the real model, on pictures drawn here.
#include "food_water/onnx_recogniser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>

namespace food_water {
namespace {
namespace fs = std::filesystem;

const std::string FONTS = "/usr/share/fonts/truetype/tlwg/";

// Text in white on a dark background (RGB, as the screen grab gives it), cropped to the
// ink with a margin of two pixels.
cv::Mat draw_text(const std::string& text, const std::string& font_file, int pixels) {
    auto font = cv::freetype::createFreeType2();
    font->loadFontData(FONTS + font_file, 0);
    int baseline = 0;
    cv::Size size = font->getTextSize(text, pixels, -1, &baseline);
    // Twenty spare pixels on each side keep strokes that reach beyond the measured size from being
    // cut off.
    cv::Mat canvas(size.height + 40, size.width + 40, CV_8UC3, cv::Scalar(20, 25, 30));
    font->putText(canvas, text, cv::Point(20, 20 + size.height), pixels, cv::Scalar(255, 255, 255),
                  -1, cv::LINE_AA, true);
    cv::Mat grey, ink;
    cv::cvtColor(canvas, grey, cv::COLOR_RGB2GRAY);
    // The background (20, 25, 30) turns into a grey of about 24, well below 80, so only the
    // strokes count as ink.
    cv::threshold(grey, ink, 80, 255, cv::THRESH_BINARY);
    cv::Rect box = cv::boundingRect(ink);
    // Growing by two pixels per side could leave the canvas, and taking such a region from a Mat
    // throws; the intersection prevents that.
    box = cv::Rect(box.x - 2, box.y - 2, box.width + 4, box.height + 4) &
          cv::Rect(0, 0, canvas.cols, canvas.rows);
    // The clone owns its pixels instead of being a view that keeps the whole canvas alive.
    return canvas(box).clone();
}

class RealEngine : public ::testing::Test {
protected:
    // The engine is opened once and shared by the tests of this suite, because loading the model
    // for each of them would be slow.
    static void SetUpTestSuite() { reader_ = new PercentReader(open_percent_reader()); }
    static void TearDownTestSuite() { delete reader_; reader_ = nullptr; }
    static PercentReader* reader_;
};
PercentReader* RealEngine::reader_ = nullptr;

TEST_F(RealEngine, ReadsTheSelfTestPicture) {
    Reading r = reader_->read(draw_text("54%", "Loma-Bold.ttf", 28));
    EXPECT_EQ(r.value, 54) << r.raw;
}

TEST_F(RealEngine, ReadsValuesInTwoFontsAndTwoSizes) {
    // Sixteen pictures in all. The values cover one, two and three digits and both ends of the
    // percentage range.
    for (const char* font : {"Loma-Bold.ttf", "Kinnari-Bold.ttf"})
        for (int pixels : {20, 28})
            for (int value : {0, 9, 37, 100}) {
                const std::string text = std::to_string(value) + "%";
                Reading r = reader_->read(draw_text(text, font, pixels));
                EXPECT_EQ(r.value, value) << font << " " << pixels << "px: " << r.raw;
            }
}

TEST_F(RealEngine, NoTextGivesNoValue) {
    const cv::Mat cases[] = {cv::Mat(24, 60, CV_8UC3, cv::Scalar(20, 25, 30)),
                             cv::Mat(100, 300, CV_8UC3, cv::Scalar(200, 200, 200))};
    // Plain dark and plain light pictures must give an empty value; reading them as 0 would pass
    // for a real level.
    for (const auto& picture : cases) {
        Reading r = reader_->read(picture);
        EXPECT_EQ(r.value, std::nullopt) << r.raw;
    }
}

TEST_F(RealEngine, TakesTheLargestAndTheMostStretchedBoxes) {
    // 300 x 100 reaches the engine as 1200 x 400; 300 x 8 is far wider than the least width.
    for (cv::Size size : {cv::Size(300, 100), cv::Size(300, 8), cv::Size(12, 100)}) {
        // The sizes are corners of what the picker accepts: 300 x 100 is the largest box, 300 x 8
        // the flattest and 12 x 100 the narrowest. The picture is blank, so only the absence of an
        // exception counts.
        cv::Mat box(size, CV_8UC3, cv::Scalar(20, 25, 30));
        EXPECT_NO_THROW(reader_->read(box)) << size;
    }
}

TEST(OnnxRecogniser, AnswersOneLineAndRefusesOtherPictures) {
    OnnxRecogniser engine(load_recogniser_config(find_recogniser_config()));
    cv::Mat bgr(48, 100, CV_8UC3, cv::Scalar(0, 0, 0));
    // Even a black picture gives one line, so a caller cannot take the number of lines as a sign
    // that text was found.
    EXPECT_EQ(engine.recognise(bgr).size(), 1u);
    // A picture of the wrong type or without pixels is a caller's mistake and gives
    // invalid_argument, unlike the RecogniserError used for broken files.
    EXPECT_THROW(engine.recognise(cv::Mat(48, 100, CV_8UC4, cv::Scalar(0))), std::invalid_argument);
    EXPECT_THROW(engine.recognise(cv::Mat()), std::invalid_argument);
}

// A folder of its own per test, with a configuration written into it.
class BrokenFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs apart; clearing the folder first removes
        // leftovers of a run that ended early under the same id.
        dir_ = fs::temp_directory_path() /
               ("pelq-ocr-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The real configuration, used only for the paths of a working model and key list.
        staged_ = load_recogniser_config(find_recogniser_config());
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and the file closed before a caller opens it.
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }
    // The error that loading the configuration `name` gives, or "" when it loads.
    std::string load_error(const fs::path& config) {
        try {
            // Building the engine is part of the attempt, so faults found while parsing and faults
            // found while opening the model both end up here.
            OnnxRecogniser engine(load_recogniser_config(config));
            return "";
        } catch (const RecogniserError& e) {
            return e.what();
        }
    }
    fs::path dir_;
    RecogniserConfig staged_;
};

TEST_F(BrokenFiles, EachProblemIsARecogniserErrorNamingTheFile) {
    // Links make the real files available under the test folder without copying them, so each
    // configuration below can break one thing and keep the rest working.
    fs::create_symlink(staged_.model, dir_ / "model.onnx");
    fs::create_symlink(staged_.keys, dir_ / "keys.txt");
    write("three-keys.txt", "5\n4\n%\n");
    write("empty-keys.txt", "");
    struct Case { const char* name; std::string json; std::string names; };
    // `names` is a piece of text the error must contain. The "not a model" case points at a file
    // that does exist, so it tests the content rather than a missing path.
    const Case cases[] = {
        {"missing model", R"({"model": "gone.onnx", "keys": "keys.txt"})", "gone.onnx"},
        {"missing keys", R"({"model": "model.onnx", "keys": "gone.txt"})", "gone.txt"},
        {"keys that do not fit", R"({"model": "model.onnx", "keys": "three-keys.txt"})", "3 keys"},
        {"empty keys", R"({"model": "model.onnx", "keys": "empty-keys.txt"})", "empty-keys.txt"},
        {"wrong height", R"({"model": "model.onnx", "keys": "keys.txt", "input_height": 32})", "32"},
        {"not a model", R"({"model": "keys.txt", "keys": "keys.txt"})", "keys.txt"},
        {"no model named", R"({"keys": "keys.txt"})", "\"model\""},
        {"bad thread count", R"({"model": "model.onnx", "keys": "keys.txt", "intra_op_threads": 0})",
         "intra_op_threads"},
        {"not JSON", "{model", "recogniser.json"},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file, as opening the stream for writing empties it first.
        fs::path config = write("recogniser.json", c.json);
        std::string error = load_error(config);
        // A configuration that loads by mistake gives "", in which nothing is found, so that case
        // fails too.
        EXPECT_NE(error.find(c.names), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_NE(load_error(dir_ / "absent.json").find("absent.json"), std::string::npos);

    // And the good files under the same layout load.
    write("recogniser.json", R"({"model": "model.onnx", "keys": "keys.txt"})");
    // The counterpart to the table: the links and the layout work, so the errors above come from
    // what each case changed.
    EXPECT_EQ(load_error(dir_ / "recogniser.json"), "");
}

TEST(RecogniserConfig, PathsAreRelativeToTheFile) {
    RecogniserConfig config = load_recogniser_config(find_recogniser_config());
    fs::path folder = find_recogniser_config().parent_path();
    // The loaded paths already include the configuration's folder, so opening them does not depend
    // on the working directory.
    EXPECT_EQ(config.model, folder / "ch_PP-OCRv4_rec_infer.onnx");
    EXPECT_EQ(config.keys, folder / "ppocr_keys_v1.txt");
    EXPECT_EQ(config.input_height, 48);
    EXPECT_EQ(config.min_input_width, 320);
    EXPECT_EQ(config.intra_op_threads, 1);
    EXPECT_EQ(config.inter_op_threads, 1);
}

}  // namespace
}  // namespace food_water
