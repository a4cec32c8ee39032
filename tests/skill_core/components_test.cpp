/*
 * Holds label_components against OpenCV's own labelling on random masks, then pins the two
 * connectivities and the blank mask on tiny ones. The function returns one entry per label and
 * fills a label image, and both results are compared. Label 0 is the background, so the number of
 * entries is one more than the number of shapes.
 */
#include "skill_core/components.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

using skill_core::Component;
using skill_core::label_components;

// Same components, boxes, areas and numbering as OpenCV's own labelling, on random masks of
// every density and on both connectivities.
TEST(LabelComponents, AgreesWithOpenCv) {
    // A fixed seed gives the same masks on every run, so a reported trial can be repeated.
    cv::RNG rng(7);
    for (int trial = 0; trial < 300; ++trial) {
        const int h = rng.uniform(1, 40);
        const int w = rng.uniform(1, 40);
        const double density = rng.uniform(0.05, 0.9);
        cv::Mat mask(h, w, CV_8U);
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) mask.at<uchar>(r, c) = rng.uniform(0.0, 1.0) < density ? 255 : 0;
        }
        for (int connectivity : {4, 8}) {
            cv::Mat ours, theirs, stats, centroids;
            const std::vector<Component> got = label_components(mask, connectivity, ours);
            // The algorithm is named because label numbering can differ between OpenCV's
            // algorithms, and the numbering is compared too.
            const int n = cv::connectedComponentsWithStats(mask, theirs, stats, centroids, connectivity, CV_32S,
                                                           cv::CCL_SAUF);
            ASSERT_EQ(static_cast<int>(got.size()), n) << trial;
            // Starts at 1, so the box and area of the background entry are not compared.
            for (int i = 1; i < n; ++i) {
                EXPECT_EQ(got[i].left, stats.at<int>(i, cv::CC_STAT_LEFT));
                EXPECT_EQ(got[i].top, stats.at<int>(i, cv::CC_STAT_TOP));
                EXPECT_EQ(got[i].width, stats.at<int>(i, cv::CC_STAT_WIDTH));
                EXPECT_EQ(got[i].height, stats.at<int>(i, cv::CC_STAT_HEIGHT));
                EXPECT_EQ(got[i].area, stats.at<int>(i, cv::CC_STAT_AREA));
            }
            // OpenCV compares two matrices element by element just when their types match, so ours
            // has to hold 32-bit integers like theirs.
            ASSERT_EQ(cv::countNonZero(ours != theirs), 0) << trial << " " << connectivity;
        }
    }
}

TEST(LabelComponents, CornerContactJoinsOnlyWithEightNeighbours) {
    cv::Mat mask = (cv::Mat_<uchar>(2, 2) << 1, 0, 0, 1);
    cv::Mat labels;
    EXPECT_EQ(label_components(mask, 8, labels).size(), 2u);
    // The background plus two separate pixels; with eight neighbours the two pixels are one shape.
    EXPECT_EQ(label_components(mask, 4, labels).size(), 3u);
    // A mask without any set pixel still yields the background entry.
    EXPECT_EQ(label_components(cv::Mat(3, 3, CV_8U, cv::Scalar(0)), 8, labels).size(), 1u);
}

}  // namespace
