#include "fishing/components.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>
#include <vector>

namespace {

// What OpenCV gives for the whole mask.
std::vector<fishing::Component> whole(const cv::Mat& mask) {
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    std::vector<fishing::Component> out;
    for (int l = 1; l < n; ++l) {
        const int* s = stats.ptr<int>(l);
        out.push_back({{s[0], s[1], s[2], s[3], s[4]},
                       {centroids.at<double>(l, 0), centroids.at<double>(l, 1)}});
    }
    return out;
}

// Random shapes placed so that regions often start in the same row pair, on odd and even
// rows and columns, which is where a shifted labeller would reorder them.
cv::Mat random_mask(std::mt19937& rng, cv::Size size, int shapes) {
    cv::Mat mask(size, CV_8U, cv::Scalar(0));
    std::uniform_int_distribution<int> x(0, size.width - 1), y(0, size.height - 1), len(1, 40),
        kind(0, 3);
    for (int i = 0; i < shapes; ++i) {
        const cv::Point p(x(rng), y(rng));
        switch (kind(rng)) {
            case 0: cv::rectangle(mask, cv::Rect(p.x, p.y, len(rng), len(rng) / 4 + 1), 255, cv::FILLED); break;
            case 1: cv::circle(mask, p, len(rng) / 3, 255, cv::FILLED); break;
            case 2: cv::line(mask, p, p + cv::Point(len(rng), len(rng) / 2), 255, 1); break;
            default: mask.at<uchar>(p) = 255; break;
        }
    }
    return mask;
}

TEST(Components, SameRegionsInTheSameOrderAsTheWholeMask) {
    std::mt19937 rng(12345);
    for (const int threads : {0, -1}) {
        cv::setNumThreads(threads);
        for (int round = 0; round < 300; ++round) {
            const cv::Size size = round % 10 == 0 ? cv::Size(1920, 1080) : cv::Size(1144, 52);
            const cv::Mat mask = random_mask(rng, size, 1 + round % 25);
            ASSERT_EQ(fishing::components(mask), whole(mask)) << "round " << round;
            // Also on a crop of a larger picture.
            const cv::Mat view = mask(cv::Rect(3, 1, size.width - 5, size.height - 2));
            ASSERT_EQ(fishing::components(view), whole(view)) << "round " << round << " crop";
        }
    }
    cv::setNumThreads(-1);
}

TEST(Components, EmptyMaskHasNone) {
    EXPECT_TRUE(fishing::components(cv::Mat(52, 1144, CV_8U, cv::Scalar(0))).empty());
}

}  // namespace
