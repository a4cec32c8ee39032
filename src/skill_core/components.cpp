/*
 * Labels connected non-zero pixels in two passes. The first gives each pixel a provisional label
 * from neighbours already visited and records in `parent` which labels belong together. The roots
 * are then numbered from 1, and the second pass writes those numbers over the provisional ones
 * while it gathers boxes and areas.
 */
#include "skill_core/components.h"

#include <algorithm>
#include <cstdint>

namespace skill_core {
namespace {

int find_root(std::vector<int>& parent, int x) {
    while (parent[static_cast<std::size_t>(x)] != x) {
        // Points x at its grandparent on the way up, which shortens later searches: in the chain
        // 4, 3, 2, 1, a search from 4 links 4 to 2 and ends at 1.
        const int up = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
        parent[static_cast<std::size_t>(x)] = up;
        x = up;
    }
    return x;
}

// Joins two provisional labels under the smaller one, so a component's root is the label
// of its first pixel in raster order.
int join(std::vector<int>& parent, int a, int b) {
    a = find_root(parent, a);
    b = find_root(parent, b);
    if (a == b) return a;
    if (a > b) std::swap(a, b);
    parent[static_cast<std::size_t>(b)] = a;
    return a;
}

}  // namespace

std::vector<Component> label_components(const cv::Mat& mask, int connectivity, cv::Mat& labels) {
    CV_Assert(mask.type() == CV_8UC1 && (connectivity == 4 || connectivity == 8));
    const int h = mask.rows;
    const int w = mask.cols;
    labels.create(h, w, CV_32S);
    // Entry 0 stands for the background, so a new label equals its index in `parent`.
    std::vector<int> parent{0};

    for (int r = 0; r < h; ++r) {
        const std::uint8_t* m = mask.ptr<std::uint8_t>(r);
        int* l = labels.ptr<int>(r);
        const int* up = r > 0 ? labels.ptr<int>(r - 1) : nullptr;
        for (int c = 0; c < w; ++c) {
            if (!m[c]) {
                l[c] = 0;
                continue;
            }
            int label = 0;
            auto meet = [&](int other) {
                if (other) label = label ? join(parent, label, other) : find_root(parent, other);
            };
            // Only the left and upper neighbours are labelled yet; the others look back at this
            // pixel in their turn. With rows 101 and 111 and connectivity 4, the top ends get 1
            // and 2, and the last pixel below meets both and joins 2 to 1.
            if (c > 0) meet(l[c - 1]);
            if (up) {
                meet(up[c]);
                if (connectivity == 8) {
                    if (c > 0) meet(up[c - 1]);
                    if (c + 1 < w) meet(up[c + 1]);
                }
            }
            if (!label) {
                label = static_cast<int>(parent.size());
                parent.push_back(label);
            }
            l[c] = label;
        }
    }

    // Final numbers in the order of the roots, that is of each component's first pixel.
    std::vector<int> final_label(parent.size(), 0);
    int count = 0;
    for (std::size_t p = 1; p < parent.size(); ++p) {
        const int root = find_root(parent, static_cast<int>(p));
        if (root == static_cast<int>(p)) final_label[p] = ++count;
    }
    for (std::size_t p = 1; p < parent.size(); ++p) {
        // A root maps to itself, so overwriting in place is harmless: if 2 was joined to 1, labels
        // 1, 2, 3 become 1, 1, 2.
        final_label[p] = final_label[static_cast<std::size_t>(find_root(parent, static_cast<int>(p)))];
    }

    std::vector<Component> out(static_cast<std::size_t>(count) + 1);
    std::vector<int> right(out.size(), -1);
    std::vector<int> bottom(out.size(), -1);
    for (auto& c : out) {
        c.left = w;
        c.top = h;
    }
    for (int r = 0; r < h; ++r) {
        int* l = labels.ptr<int>(r);
        for (int c = 0; c < w; ++c) {
            if (!l[c]) continue;
            const int f = final_label[static_cast<std::size_t>(l[c])];
            l[c] = f;
            Component& k = out[static_cast<std::size_t>(f)];
            k.left = std::min(k.left, c);
            k.top = std::min(k.top, r);
            right[static_cast<std::size_t>(f)] = std::max(right[static_cast<std::size_t>(f)], c);
            bottom[static_cast<std::size_t>(f)] = std::max(bottom[static_cast<std::size_t>(f)], r);
            ++k.area;
        }
    }
    // Background pixels were skipped, so its entry still holds the starting left = w and top = h.
    out[0] = Component{};
    for (std::size_t i = 1; i < out.size(); ++i) {
        // Both edges are inclusive: columns 3 to 5 give width 3.
        out[i].width = right[i] - out[i].left + 1;
        out[i].height = bottom[i] - out[i].top + 1;
    }
    return out;
}

}  // namespace skill_core
