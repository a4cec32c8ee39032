/*
 * Checks region labelling and the box of the set pixels against OpenCV, which serves as the
 * reference. Both tests walk the same list of named masks, built afresh from a fixed seed on each
 * call, so a failing name can be reproduced. The labelling test also runs each mask under 4- and
 * 8-connectivity.
 */
#include "key_prompts/regions.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>

namespace {

// Masks of many shapes: random at several densities, clumps, solid, empty, rows and columns
// of one pixel, widths around the eight-byte steps, and views into a larger picture.
std::vector<std::pair<std::string, cv::Mat>> masks() {
    std::vector<std::pair<std::string, cv::Mat>> out;
    cv::RNG rng(29);
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(7, 1), cv::Size(1, 9), cv::Size(8, 8), cv::Size(9, 5),
                                cv::Size(15, 16), cv::Size(17, 3), cv::Size(46, 24), cv::Size(85, 85),
                                cv::Size(130, 64)}) {
        // Noise is drawn from 0 up to 1, so density 0.0 sets no pixel and gives the empty mask.
        for (const double density : {0.0, 0.03, 0.3, 0.6, 0.97, 1.0}) {
            cv::Mat noise(size, CV_32F), m;
            rng.fill(noise, cv::RNG::UNIFORM, 0.0, 1.0);
            m = noise < density;  // 255 where set
            out.emplace_back(std::to_string(size.width) + "x" + std::to_string(size.height) + " at " +
                                 std::to_string(density),
                             m);
        }
        cv::Mat clumps = cv::Mat::zeros(size, CV_8U);
        // Radii reach 11, so circles spill over the edges of small pictures, and values run from 1
        // to 255, so code that looks for 255 alone fails here.
        for (int i = 0; i < 6; ++i)
            cv::circle(clumps, {rng.uniform(0, size.width), rng.uniform(0, size.height)}, rng.uniform(0, 12),
                       cv::Scalar(rng.uniform(1, 256)), cv::FILLED);
        out.emplace_back(std::to_string(size.width) + "x" + std::to_string(size.height) + " clumps", clumps);
    }
    cv::Mat big(120, 200, CV_8U);
    rng.fill(big, cv::RNG::UNIFORM, 0, 2);
    big *= 255;
    // The view shares big's pixels, whose reference count keeps them alive after the return. Its
    // rows are 101 wide but 200 bytes apart, so reading it as one unbroken block gives wrong
    // pixels.
    out.emplace_back("a view", big(cv::Rect(13, 7, 101, 77)));
    out.emplace_back("a one-column view", big(cv::Rect(50, 0, 1, 120)));
    return out;
}

TEST(Regions, LabelsAndStatisticsAreOpenCvsOwn) {
    for (const auto& [name, mask] : masks()) {
        for (const int connectivity : {4, 8}) {
            cv::Mat want_labels, stats, centroids, labels;
            const int want = cv::connectedComponentsWithStats(mask, want_labels, stats, centroids, connectivity, CV_32S);
            std::vector<key_prompts::Region> regions;
            const int got = key_prompts::label_regions(mask, connectivity, labels, regions);
            const std::string where = name + ", " + std::to_string(connectivity) + "-connected";
            ASSERT_EQ(got, want) << where;
            ASSERT_EQ(regions.size(), static_cast<std::size_t>(got)) << where;
            // Compared pixel by pixel, so the numbering order has to match as well as the
            // grouping.
            EXPECT_EQ(cv::countNonZero(labels != want_labels), 0) << where;
            // A solid mask has no background pixel, so label 0 has no box or centre to compare and
            // the loop starts at 1.
            const bool background = cv::countNonZero(mask) < mask.rows * mask.cols;
            for (int l = background ? 0 : 1; l < got; ++l) {
                const auto& r = regions[static_cast<std::size_t>(l)];
                const int* s = stats.ptr<int>(l);
                EXPECT_EQ(r.left, s[cv::CC_STAT_LEFT]) << where << " label " << l;
                EXPECT_EQ(r.top, s[cv::CC_STAT_TOP]) << where << " label " << l;
                EXPECT_EQ(r.width, s[cv::CC_STAT_WIDTH]) << where << " label " << l;
                EXPECT_EQ(r.height, s[cv::CC_STAT_HEIGHT]) << where << " label " << l;
                EXPECT_EQ(r.area, s[cv::CC_STAT_AREA]) << where << " label " << l;
                // Exactly: the same sums divided the same way.
                EXPECT_EQ(r.cx, centroids.at<double>(l, 0)) << where << " label " << l;
                EXPECT_EQ(r.cy, centroids.at<double>(l, 1)) << where << " label " << l;
            }
        }
    }
}

TEST(Regions, TheBoxOfTheSetPixelsIsOpenCvsBoundingRect) {
    for (const auto& [name, mask] : masks()) EXPECT_EQ(key_prompts::nonzero_box(mask), cv::boundingRect(mask)) << name;
    // One pixel anywhere in a row of 1144, the band's width: every place within the steps.
    for (const int x : {0, 1, 7, 8, 9, 500, 1135, 1136, 1137, 1142, 1143}) {
        // 1144 is 143 steps of eight: 1135 ends one step, 1136 starts the last and 1143 is its
        // final byte.
        cv::Mat row = cv::Mat::zeros(3, 1144, CV_8U);
        row.at<std::uint8_t>(1, x) = 1;
        EXPECT_EQ(key_prompts::nonzero_box(row), cv::Rect(x, 1, 1, 1)) << x;
    }
}

}  // namespace
