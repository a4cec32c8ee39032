// The one-pass readers against the plain OpenCV path: the same colour classes for every RGB
// value, the same regions in the same order, and the same bar, fish, checkpoint, rail verdict
// and prompt letter on noisy pictures and on the minigame's frames.
#include "fishing/class_components.h"
#include "fishing/colour_classes.h"
#include "fishing/frame_reader.h"
#include "fishing/minigame/draw.h"
#include "fishing/minigame/game.h"
#include "fishing/rail.h"
#include "key_prompts/badges.h"
#include "plain_vision.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>
#include <vector>

namespace {

TEST(ColourClasses, EveryRgbValueIsClassedAsInRangeOfItsHsv) {
    // All 2^24 values: row = red * 16 + green / 16, column = green % 16 * 256 + blue.
    cv::Mat rgb(4096, 4096, CV_8UC3);
    for (int y = 0; y < 4096; ++y) {
        auto* p = rgb.ptr<std::uint8_t>(y);
        for (int x = 0; x < 4096; ++x) {
            p[3 * x] = static_cast<std::uint8_t>(y >> 4);
            p[3 * x + 1] = static_cast<std::uint8_t>(((y & 15) << 4) | (x >> 8));
            p[3 * x + 2] = static_cast<std::uint8_t>(x & 255);
        }
    }
    cv::Mat classes;
    const fishing::ClassCounts counts = fishing::classify(rgb, classes);
    const cv::Mat hsv = plain_vision::hsv_of(rgb);
    struct Case {
        fishing::ColourClass bit;
        cv::Scalar lo, hi;
    };
    const Case cases[] = {{fishing::BAR_CLASS, {75, 80, 65}, {94, 255, 255}},
                          {fishing::FISH_CLASS, {95, 75, 180}, {112, 255, 255}},
                          {fishing::MARKER_CLASS, {18, 100, 160}, {40, 255, 255}},
                          {fishing::RAIL_CLASS, {80, 60, 90}, {115, 255, 255}},
                          {fishing::GOLD_CLASS, {12, 80, 160}, {40, 255, 255}}};
    for (const auto& c : cases) {
        const cv::Mat want = plain_vision::mask_of(hsv, c.lo, c.hi);
        cv::Mat got;
        cv::compare(classes & cv::Scalar(c.bit), 0, got, cv::CMP_NE);
        EXPECT_EQ(cv::countNonZero(want != got), 0) << "class " << int(c.bit);
        EXPECT_EQ(counts.of(c.bit), cv::countNonZero(want)) << "class " << int(c.bit);
        if (c.bit == fishing::GOLD_CLASS) {
            cv::Mat gold;
            EXPECT_EQ(fishing::gold_mask(rgb, gold), cv::countNonZero(want));
            EXPECT_EQ(cv::countNonZero(want != gold), 0);
        }
    }
}

TEST(ColourClasses, DarkRunsAndRowEndsOfEveryWidthAsThePlainMasks) {
    // Dark stretches (skipped sixty-four, sixteen or eight pixels at a time) broken by single
    // bright pixels, in rows of every width up to 150 and in a view into a wider picture; the
    // counts too, whose rows are also taken sixteen or eight at a time.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> dark(0, 63), any(0, 255), gap(0, 100);
    for (int width = 1; width <= 150; ++width) {
        cv::Mat wide(3, width + 7, CV_8UC3);
        for (int y = 0; y < wide.rows; ++y) {
            int next_bright = gap(rng);
            for (int x = 0; x < wide.cols; ++x) {
                const bool bright = x == next_bright;
                if (bright) next_bright += 1 + gap(rng);
                for (int c = 0; c < 3; ++c)
                    wide.at<cv::Vec3b>(y, x)[c] = static_cast<std::uint8_t>(bright ? any(rng) : dark(rng));
                if (bright && x % 3 == 0) wide.at<cv::Vec3b>(y, x) = {255, 200, 0};  // gold
            }
        }
        const cv::Mat rgb = wide(cv::Rect(3, 0, width, 3));
        const cv::Mat hsv = plain_vision::hsv_of(rgb);
        // Kept buffers of the same size start with stale bytes, which every pixel overwrites.
        cv::Mat classes(rgb.size(), CV_8UC1, cv::Scalar(0x7f)), gold(rgb.size(), CV_8UC1, cv::Scalar(0x7f));
        const fishing::ClassCounts counts = fishing::classify(rgb, classes);
        const cv::Mat want_gold = plain_vision::mask_of(hsv, {12, 80, 160}, {40, 255, 255});
        const cv::Mat want_rail = plain_vision::mask_of(hsv, {80, 60, 90}, {115, 255, 255});
        cv::Mat got_gold, got_rail;
        cv::compare(classes & cv::Scalar(fishing::GOLD_CLASS), 0, got_gold, cv::CMP_NE);
        cv::compare(classes & cv::Scalar(fishing::RAIL_CLASS), 0, got_rail, cv::CMP_NE);
        EXPECT_EQ(cv::countNonZero(want_gold != got_gold), 0) << "width " << width;
        EXPECT_EQ(cv::countNonZero(want_rail != got_rail), 0) << "width " << width;
        EXPECT_EQ(counts.of(fishing::GOLD_CLASS), cv::countNonZero(want_gold)) << "width " << width;
        EXPECT_EQ(counts.of(fishing::RAIL_CLASS), cv::countNonZero(want_rail)) << "width " << width;
        EXPECT_EQ(fishing::gold_mask(rgb, gold), cv::countNonZero(want_gold)) << "width " << width;
        EXPECT_EQ(cv::countNonZero(want_gold != gold), 0) << "width " << width;
    }
}

TEST(ColourClasses, RefusesPicturesThatAreNotRgb) {
    cv::Mat classes;
    EXPECT_THROW(fishing::classify(cv::Mat(), classes), std::invalid_argument);
    EXPECT_THROW(fishing::classify(cv::Mat(4, 4, CV_8UC1), classes), std::invalid_argument);
    EXPECT_THROW(fishing::detect(cv::Mat(4, 4, CV_8UC4)), std::invalid_argument);
    EXPECT_THROW(fishing::track_visible(cv::Mat()), std::invalid_argument);
}

// Random shapes on odd and even rows and columns, often starting in the same row pair,
// where a labeller that numbered regions otherwise would reorder them.
cv::Mat random_mask(std::mt19937& rng, cv::Size size, int shapes, double speckle) {
    cv::Mat mask(size, CV_8U, cv::Scalar(0));
    std::uniform_int_distribution<int> x(0, size.width - 1), y(0, size.height - 1), len(1, 40), kind(0, 3);
    for (int i = 0; i < shapes; ++i) {
        const cv::Point p(x(rng), y(rng));
        switch (kind(rng)) {
            case 0: cv::rectangle(mask, cv::Rect(p.x, p.y, len(rng), len(rng) / 4 + 1), 255, cv::FILLED); break;
            case 1: cv::circle(mask, p, len(rng) / 3, 255, cv::FILLED); break;
            case 2: cv::line(mask, p, p + cv::Point(len(rng), len(rng) / 2 - 10), 255, 1); break;
            default: cv::ellipse(mask, p, {len(rng), len(rng) / 2}, 30, 0, 270, 255, 1); break;
        }
    }
    std::bernoulli_distribution dot(speckle);
    for (int r = 0; r < size.height; ++r)
        for (int c = 0; c < size.width; ++c)
            if (dot(rng)) mask.at<uchar>(r, c) = 255;
    return mask;
}

// OpenCV's regions of a mask with at least `min_area` pixels, in its label order.
std::vector<fishing::Component> plain_kept(const cv::Mat& mask, double min_area) {
    std::vector<fishing::Component> kept;
    for (const auto& c : plain_vision::components(mask))
        if (c.stats.area >= min_area) kept.push_back(c);
    return kept;
}

TEST(ClassLabeller, SameRegionsStatisticsAndOrderAsOpenCv) {
    std::mt19937 rng(2024);
    fishing::ClassLabeller labeller;  // one labeller throughout, as the loop keeps it
    std::vector<fishing::Component> got;
    // Every region, then only those of a least area: the fish's and the bar's at the
    // reference strip, and one a region of a few pixels just reaches.
    const double least_areas[] = {0, 41.6416, 3, 356.928};
    // Shapes alone, then among speckle up to half the picture.
    const double speckles[] = {0, 0.01, 0.15, 0.5};
    // The reference strip and near sizes, rows of whole 64-pixel words (1152, and 64 in the
    // crop of 70), and every twentieth round a large picture.
    const cv::Size sizes[] = {{1144, 52}, {1143, 53}, {1142, 52}, {1152, 52}, {70, 9}};
    for (const int threads : {0, -1}) {
        cv::setNumThreads(threads);
        for (int round = 0; round < 200; ++round) {
            const cv::Size size = round % 20 == 0 ? cv::Size(1921, 1081) : sizes[round % 5];
            const cv::Mat mask = random_mask(rng, size, 1 + round % 30, speckles[round % 4]);
            const double least = least_areas[round / 4 % 4];
            // The class under test shares its bytes with another class's noise.
            const cv::Mat other = random_mask(rng, size, 10, 0.3);
            cv::Mat classes = (mask & cv::Scalar(fishing::FISH_CLASS)) | (other & cv::Scalar(fishing::BAR_CLASS));
            labeller.components(classes, fishing::FISH_CLASS, least, got);
            ASSERT_EQ(got, plain_kept(mask, least)) << "round " << round;
            // A crop of a larger picture too.
            const cv::Rect crop(3, 1, size.width - 6, size.height - 2);
            labeller.components(classes(crop), fishing::FISH_CLASS, least, got);
            ASSERT_EQ(got, plain_kept(mask(crop).clone(), least)) << "round " << round << " crop";
        }
    }
    cv::setNumThreads(-1);
    labeller.components(cv::Mat(52, 1144, CV_8U, cv::Scalar(fishing::BAR_CLASS)), fishing::FISH_CLASS, 0, got);
    EXPECT_TRUE(got.empty());
}

void add_noise(cv::Mat& rgb, std::mt19937& rng, int amount) {
    cv::Mat noise(rgb.size(), CV_16SC3);
    cv::randu(noise, -amount, amount + 1);
    cv::Mat wide;
    rgb.convertTo(wide, CV_16SC3);
    wide += noise;
    wide.convertTo(rgb, CV_8UC3);  // saturates
    (void)rng;
}

// A strip with the rail, the bar, the fish and a marker at random places and in colours near
// the edges of their classes.
cv::Mat random_strip(std::mt19937& rng, cv::Size size) {
    std::uniform_int_distribution<int> x(0, size.width - 1), y(0, size.height - 1), jitter(-40, 40), grey(0, 120);
    cv::Mat strip(size, CV_8UC3, cv::Scalar(grey(rng), grey(rng), grey(rng)));
    auto near = [&](int r, int g, int b) {
        return cv::Scalar(std::clamp(r + jitter(rng), 0, 255), std::clamp(g + jitter(rng), 0, 255),
                          std::clamp(b + jitter(rng), 0, 255));
    };
    std::uniform_int_distribution<int> coin(0, 3);
    if (coin(rng)) cv::rectangle(strip, cv::Rect(0, size.height * 4 / 10, size.width, size.height / 6 + 1), near(40, 90, 120), cv::FILLED);
    const int bars = coin(rng);
    for (int i = 0; i < bars; ++i)
        cv::rectangle(strip, cv::Rect(x(rng), y(rng) / 3, size.width / 5 + jitter(rng), size.height / 2 + 2), near(0, 255, 170), cv::FILLED);
    const int fish = coin(rng);
    for (int i = 0; i < fish; ++i)
        cv::rectangle(strip, cv::Rect(x(rng), y(rng), size.width / 90 + 2, size.height / 4 + 1), near(0, 128, 255), cv::FILLED);
    if (coin(rng)) cv::rectangle(strip, cv::Rect(size.width / 2 + jitter(rng) * 3, 2, size.width / 38 + 1, size.height - 4), near(255, 200, 0), cv::FILLED);
    return strip;
}

void expect_same_reading(const cv::Mat& strip, fishing::FrameReader& reader, const std::string& what) {
    const fishing::Detection want = plain_vision::detect(strip);
    const bool rail = plain_vision::track_visible(strip);
    EXPECT_EQ(fishing::detect(strip), want) << what;
    EXPECT_EQ(fishing::track_visible(strip), rail) << what;
    EXPECT_EQ(reader.read_strip(strip), rail) << what;
    EXPECT_EQ(reader.detection(), want) << what;
}

TEST(FrameReader, ReadsNoisyStripsAsThePlainPath) {
    std::mt19937 rng(77);
    fishing::FrameReader reader;
    int with_bar = 0, with_fish = 0, with_marker = 0, with_rail = 0;
    for (int round = 0; round < 400; ++round) {
        const cv::Size size = round % 3 == 0 ? cv::Size(1144, 52) : round % 3 == 1 ? cv::Size(763, 35) : cv::Size(571, 26);
        cv::Mat strip = random_strip(rng, size);
        add_noise(strip, rng, round % 2 ? 6 : 25);
        const auto d = plain_vision::detect(strip);
        with_bar += d.bar.has_value();
        with_fish += d.target.has_value();
        with_marker += d.checkpoint;
        with_rail += plain_vision::track_visible(strip);
        expect_same_reading(strip, reader, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
    // The pictures exercised every answer both ways.
    EXPECT_GT(with_bar, 20);
    EXPECT_GT(with_fish, 20);
    EXPECT_GT(with_marker, 20);
    EXPECT_GT(with_rail, 20);
    EXPECT_LT(with_rail, 380);
}

// Speckle of one class over a strip with the rail, the bar, a marker and, every other time,
// the fish: single pixels or clumps of up to 3 x 3, from one pixel in a hundred to half the
// strip, everywhere, so also on and beside the bar and the fish, where it joins their regions.
// The rail is well inside its class or just below the fish's least value, where the noise
// adds fish speckle of its own.
TEST(FrameReader, ReadsSpeckledStripsAsThePlainPath) {
    struct Speckle {
        const char* name;
        cv::Scalar colour;
    };
    const Speckle speckles[] = {{"bar", {0, 255, 170}}, {"fish", {0, 128, 255}}, {"marker", {255, 200, 0}}};
    const double fractions[] = {0.01, 0.04, 0.1, 0.2, 0.35, 0.5};
    const cv::Scalar rails[] = {{40, 90, 120}, {40, 120, 175}};
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> bar_x(0, 900), fish_dx(0, 200), marker_x(100, 1000);
    fishing::FrameReader reader;
    int with_bar = 0, with_fish = 0, with_marker = 0, cases = 0;
    for (const cv::Scalar& rail : rails) {
        for (const Speckle& speckle : speckles) {
            for (const double fraction : fractions) {
                for (const int clump : {1, 3}) {
                    cv::Mat strip(52, 1144, CV_8UC3, cv::Scalar(60, 70, 80));
                    const int bar = bar_x(rng);
                    cv::rectangle(strip, cv::Rect(0, 22, 1144, 8), rail, cv::FILLED);
                    cv::rectangle(strip, cv::Rect(bar, 12, 215, 28), cv::Scalar(0, 255, 170), cv::FILLED);
                    if (cases % 2)
                        cv::rectangle(strip, cv::Rect(bar + fish_dx(rng), 20, 12, 12), cv::Scalar(0, 128, 255),
                                      cv::FILLED);
                    cv::rectangle(strip, cv::Rect(marker_x(rng), 4, 30, 44), cv::Scalar(255, 200, 0), cv::FILLED);
                    std::uniform_int_distribution<int> x(0, strip.cols - 1), y(0, strip.rows - 1), side(1, clump);
                    const double mean_side = (1.0 + clump) / 2;
                    const auto count = static_cast<int>(fraction * strip.total() / (mean_side * mean_side));
                    for (int i = 0; i < count; ++i)
                        cv::rectangle(strip, cv::Rect(x(rng), y(rng), side(rng), side(rng)), speckle.colour,
                                      cv::FILLED);
                    add_noise(strip, rng, 6);

                    const auto d = plain_vision::detect(strip);
                    with_bar += d.bar.has_value();
                    with_fish += d.target.has_value();
                    with_marker += d.checkpoint;
                    ++cases;
                    expect_same_reading(strip, reader,
                                        std::string(speckle.name) + " speckle " + std::to_string(fraction) +
                                            " in clumps of " + std::to_string(clump) + " on rail " +
                                            std::to_string(rail[2]));
                    if (HasFailure()) return;
                }
            }
        }
    }
    // Each answer came out both ways.
    for (const int found : {with_bar, with_fish, with_marker}) {
        EXPECT_GT(found, 0);
        EXPECT_LT(found, cases);
    }
}

TEST(FrameReader, ReadsPureNoiseAsThePlainPath) {
    std::mt19937 rng(5);
    fishing::FrameReader reader;
    for (int round = 0; round < 30; ++round) {
        cv::Mat strip(52, 1144, CV_8UC3);
        cv::randu(strip, 0, 256);
        expect_same_reading(strip, reader, "round " + std::to_string(round));
    }
}

// Frames of a seeded game at three client sizes, band and strip read as the loop reads them.
TEST(FrameReader, ReadsTheMinigamesFramesAsThePlainPath) {
    fishing::FrameReader reader;
    int prompts = 0;
    for (const cv::Size client : {cv::Size(1920, 1080), cv::Size(1280, 720), cv::Size(960, 540)}) {
        const minigame::Layout l = minigame::layout(client.width, client.height);
        minigame::Game game({9, 14.0, 1, 0.3});
        game.key(18, true, 0.5);
        game.key(18, false, 0.6);
        std::mt19937 rng(client.width);
        for (double t = 0.5; t < 15.0; t += 0.37) {
            game.advance(t);
            cv::Mat region = minigame::render(game, l);
            if (static_cast<int>(t * 100) % 2) add_noise(region, rng, 6);
            const int band = l.region.height - l.strip.height;
            const cv::Mat strip = region.rowRange(band, region.rows);
            const cv::Mat above = region.rowRange(0, band);
            const std::string what = std::to_string(client.width) + " at " + std::to_string(t);
            expect_same_reading(strip, reader, what);

            key_prompts::Diagnostic want_info, got_info;
            const auto want = key_prompts::detect_prompt(above, l.strip.width, &want_info);
            got_info.candidate_count = 99;
            std::optional<std::string> got;
            if (reader.read_band(above)) {
                EXPECT_EQ(cv::countNonZero(reader.gold() != plain_vision::gold_mask(above)), 0) << what;
                got = key_prompts::detect_prompt_in(above, reader.gold(), l.strip.width, &got_info);
            } else {
                EXPECT_EQ(cv::countNonZero(plain_vision::gold_mask(above)), 0) << what;
                got_info = {};
            }
            EXPECT_EQ(got, want) << what;
            EXPECT_EQ(got_info, want_info) << what;
            prompts += want.has_value();
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(prompts, 3);
}

}  // namespace
