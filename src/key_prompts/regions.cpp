/*
 * Measures the connected regions of a mask and the box around its set pixels. label_regions lets
 * OpenCV number the pixels, gathers sums per label in one pass over the rows, then turns them into
 * boxes, areas and centroids. nonzero_box needs no labels: it narrows each row from both ends.
 */
#include "key_prompts/regions.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <limits>

namespace key_prompts {

int label_regions(const cv::Mat& mask, int connectivity, cv::Mat& labels, std::vector<Region>& regions) {
    const int count = cv::connectedComponents(mask, labels, connectivity, CV_32S);
    struct Sums {
        int left, top, right, bottom;
        std::int64_t area, x, y;
    };
    // The extreme starting values let the first run of a label set its left, top and right through
    // min and max.
    std::vector<Sums> sums(static_cast<std::size_t>(count),
                           Sums{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), -1, -1, 0, 0, 0});
    // Run by run along each row: a run's pixels share a label, so its sums come at once,
    // without a read-modify-write of one region's numbers for every pixel.
    for (int y = 0; y < labels.rows; ++y) {
        const int* row = labels.ptr<int>(y);
        for (int x = 0; x < labels.cols;) {
            const int label = row[x];
            int end = x + 1;
            while (end < labels.cols && row[end] == label) ++end;
            Sums& s = sums[static_cast<std::size_t>(label)];
            const std::int64_t n = end - x;
            s.left = std::min(s.left, x);
            s.right = std::max(s.right, end - 1);
            s.top = std::min(s.top, y);
            s.bottom = y;
            s.area += n;
            // Sum of the run's columns as first plus last times length over 2: columns 3 to 5 give
            // (3 + 5) * 3 / 2 = 12. The product is always even, so the division loses nothing.
            s.x += (static_cast<std::int64_t>(x) + (end - 1)) * n / 2;
            s.y += static_cast<std::int64_t>(y) * n;
            x = end;
        }
    }
    // Replaces whatever the caller's vector held, so it can be reused between calls.
    regions.assign(static_cast<std::size_t>(count), Region{});
    for (int l = 0; l < count; ++l) {
        const Sums& s = sums[static_cast<std::size_t>(l)];
        Region& r = regions[static_cast<std::size_t>(l)];
        // Skipping it leaves the zeroed Region in place and avoids both a box built from the
        // starting values and a division by zero.
        if (s.area == 0) continue;  // only the background can have no pixels
        r.left = s.left;
        r.top = s.top;
        r.width = s.right - s.left + 1;
        r.height = s.bottom - s.top + 1;
        r.area = static_cast<int>(s.area);
        r.cx = static_cast<double>(s.x) / static_cast<double>(s.area);
        r.cy = static_cast<double>(s.y) / static_cast<double>(s.area);
    }
    return count;
}

cv::Rect nonzero_box(const cv::Mat& mask) {
    int left = mask.cols, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < mask.rows; ++y) {
        const auto* row = mask.ptr<std::uint8_t>(y);
        int x = 0;
        // The first set byte: eight at a time while they are all zero.
        for (; x + 8 <= mask.cols; x += 8) {
            std::uint64_t word;
            // memcpy allows a read at any alignment, and as the word is only compared with zero,
            // byte order does not matter.
            std::memcpy(&word, row + x, 8);
            if (word != 0) break;
        }
        while (x < mask.cols && row[x] == 0) ++x;
        if (x == mask.cols) continue;
        left = std::min(left, x);
        if (top < 0) top = y;
        bottom = y;
        int last = mask.cols - 1;
        // Stays right of x, the row's first set byte: with 20 columns and x = 5 it reads bytes 12
        // to 19, then stops at last = 11. The byte loop after it needs no bound, since it ends at
        // x at the latest.
        for (; last - 7 > x; last -= 8) {
            std::uint64_t word;
            std::memcpy(&word, row + last - 7, 8);
            if (word != 0) break;
        }
        while (row[last] == 0) --last;
        right = std::max(right, last);
    }
    if (top < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace key_prompts
