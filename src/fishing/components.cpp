#include "fishing/components.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>

namespace fishing {

std::vector<Component> components(const cv::Mat& mask) {
    std::vector<Component> out;
    cv::Rect box = cv::boundingRect(mask);
    if (box.empty()) return out;
    // The labeller works on 2 x 2 blocks from the top-left corner; keeping the crop's
    // corner on even coordinates keeps its label order that of the whole mask.
    const int x0 = box.x & ~1;
    const int y0 = box.y & ~1;
    box = cv::Rect(x0, y0, box.x + box.width - x0, box.y + box.height - y0);

    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(mask(box), labels, stats, centroids, 8, CV_32S);
    out.reserve(static_cast<std::size_t>(count > 0 ? count - 1 : 0));
    for (int label = 1; label < count; ++label) {
        const int* s = stats.ptr<int>(label);
        const double* c = centroids.ptr<double>(label);
        const std::int64_t area = s[cv::CC_STAT_AREA];
        // The centroid is the exact pixel-coordinate sum over the area; recover the crop's
        // sums and shift them, so the quotient is the one the whole mask would give.
        const auto sum_x = static_cast<std::int64_t>(std::llround(c[0] * static_cast<double>(area)));
        const auto sum_y = static_cast<std::int64_t>(std::llround(c[1] * static_cast<double>(area)));
        out.push_back({{s[cv::CC_STAT_LEFT] + x0, s[cv::CC_STAT_TOP] + y0, s[cv::CC_STAT_WIDTH],
                        s[cv::CC_STAT_HEIGHT], s[cv::CC_STAT_AREA]},
                       {static_cast<double>(sum_x + area * x0) / static_cast<double>(area),
                        static_cast<double>(sum_y + area * y0) / static_cast<double>(area)}});
    }
    return out;
}

}  // namespace fishing
