/*
 * Turns a classified picture into bar, fish and checkpoint detections. Each row is cut into
 * horizontal runs, touching runs are joined through parent links, and the runs of each joined
 * region are then summed into one component. The detector labels one class at a time into the same
 * scratch list and picks from it by size and position. The labeller's vectors are reused between
 * calls, so one labeller must not serve two calls at once.
 */
#include "bot/class_components.h"

#include "bot/colour_classes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace bot {

// Follows parent links to the run that stands for the whole region, pointing each visited run at
// its grandparent on the way so later lookups are shorter. A root is its own parent.
int ClassLabeller::root(int i) {
    while (runs_[static_cast<std::size_t>(i)].parent != i) {
        Run& r = runs_[static_cast<std::size_t>(i)];
        r.parent = runs_[static_cast<std::size_t>(r.parent)].parent;
        i = r.parent;
    }
    return i;
}

void ClassLabeller::components(const cv::Mat& classes, std::uint8_t bit, std::vector<Component>& out) {
    out.clear();
    runs_.clear();
    int prev_begin = 0;
    int prev_end = 0;
    for (int y = 0; y < classes.rows; ++y) {
        const auto* row = classes.ptr<std::uint8_t>(y);
        const int begin = static_cast<int>(runs_.size());
        int k = prev_begin;
        // The class bit repeated in each of the eight bytes, so one AND tests eight pixels
        // whatever the byte order.
        const std::uint64_t spread_bit = 0x0101010101010101ULL * bit;
        for (int x = 0; x < classes.cols;) {
            if (!(row[x] & bit)) {
                // Eight pixels at a time through the empty stretches.
                std::uint64_t word = 0;
                while (x + 8 <= classes.cols && (std::memcpy(&word, row + x, 8), (word & spread_bit) == 0)) x += 8;
                // The skip may have stopped right on a set pixel, which must not be stepped over.
                // Otherwise this advances through a mixed block or the last few columns.
                if (x < classes.cols && !(row[x] & bit)) ++x;
                continue;
            }
            const int x0 = x;
            while (x < classes.cols && (row[x] & bit)) ++x;
            const int x1 = x - 1;
            const int id = static_cast<int>(runs_.size());
            runs_.push_back({x0, x1, y, id});
            // Runs of the row above touching [x0 - 1, x1 + 1] join this one (8-connectivity).
            while (k < prev_end && runs_[static_cast<std::size_t>(k)].x1 < x0 - 1) ++k;
            // Scans with j and leaves k in place, because one wide run above can touch several
            // runs here: 0 to 9 above joins both 2 to 3 and 6 to 7.
            for (int j = k; j < prev_end && runs_[static_cast<std::size_t>(j)].x0 <= x1 + 1; ++j) {
                const int a = root(id);
                const int b = root(j);
                if (a == b) continue;
                // The earlier run stays the root.
                if (a < b)
                    runs_[static_cast<std::size_t>(b)].parent = a;
                else
                    runs_[static_cast<std::size_t>(a)].parent = b;
            }
        }
        // An empty row leaves an empty range, so regions above and below it can't join.
        prev_begin = begin;
        prev_end = static_cast<int>(runs_.size());
    }
    if (runs_.empty()) return;

    slot_.assign(runs_.size(), -1);
    totals_.clear();
    // Larger than the highest block column, so block numbers grow row by row. With 10 columns the
    // block columns are 0 to 4 and the factor is 6; a run at y 3, x 5 gets 1 * 6 + 2 = 8.
    const std::int64_t block_row = static_cast<std::int64_t>(classes.cols / 2 + 1);
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        const Run& r = runs_[i];
        const auto top = static_cast<std::size_t>(root(static_cast<int>(i)));
        int& s = slot_[top];
        if (s < 0) {
            s = static_cast<int>(totals_.size());
            totals_.push_back({r.x0, r.y, r.x1, r.y, 0, 0, 0, std::numeric_limits<std::int64_t>::max()});
        }
        Total& t = totals_[static_cast<std::size_t>(s)];
        const std::int64_t n = r.x1 - r.x0 + 1;
        t.left = std::min(t.left, r.x0);
        t.right = std::max(t.right, r.x1);
        t.top = std::min(t.top, r.y);
        t.bottom = std::max(t.bottom, r.y);
        t.area += n;
        // Sum of the columns x0 to x1. The product is always even, so the halving is exact: 3 to 6
        // gives 9 * 4 / 2 = 18.
        t.sum_x += (static_cast<std::int64_t>(r.x0) + r.x1) * n / 2;
        t.sum_y += static_cast<std::int64_t>(r.y) * n;
        // The labeller numbers regions by the first 2 x 2 block (in raster order of blocks)
        // holding one of their pixels; a block never holds two regions.
        t.first_block = std::min(t.first_block, (r.y / 2) * block_row + r.x0 / 2);
    }
    order_.resize(totals_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
    // No two regions share a first block, so the unstable sort has no ties to shuffle.
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
        return totals_[static_cast<std::size_t>(a)].first_block < totals_[static_cast<std::size_t>(b)].first_block;
    });
    out.reserve(order_.size());
    for (const int i : order_) {
        const Total& t = totals_[static_cast<std::size_t>(i)];
        const auto area = static_cast<double>(t.area);
        out.push_back({{t.left, t.top, t.right - t.left + 1, t.bottom - t.top + 1, static_cast<int>(t.area)},
                       {static_cast<double>(t.sum_x) / area, static_cast<double>(t.sum_y) / area}});
    }
}

namespace {

// The largest by area among those kept; an equal area never displaces the earlier label.
template <class Keep>
std::optional<Component> largest(const std::vector<Component>& candidates, double min_area, Keep keep) {
    std::optional<Component> best;
    for (const auto& c : candidates) {
        // Candidates arrive in label order, which is what makes the earlier label win a tie.
        if (!(c.stats.area >= min_area) || !keep(c)) continue;
        if (!best || c.stats.area > best->stats.area) best = c;
    }
    return best;
}

}  // namespace

Detection detect_classified(const cv::Mat& classes, const ClassCounts& counts, ClassLabeller& labeller,
                            std::vector<Component>& scratch) {
    const double h = classes.rows;
    const double w = classes.cols;
    Detection out;

    const double bar_area = w * h * 0.006;
    // A region can't hold more pixels than its class, so labelling is skipped when the total is
    // too small. This needs counts taken from this same picture. A 200 x 50 strip needs 60 pixels.
    if (counts.of(BAR_CLASS) >= bar_area) {
        labeller.components(classes, BAR_CLASS, scratch);
        out.bar = largest(scratch, bar_area, [&](const Component& c) {
            return 0.1 * w < c.stats.width && c.stats.width < 0.45 * w && c.stats.height > 0.2 * h;
        });
    }
    const double fish_area = w * h * 0.0007;
    if (counts.of(FISH_CLASS) >= fish_area) {
        labeller.components(classes, FISH_CLASS, scratch);
        out.target = largest(scratch, fish_area, [&](const Component& c) {
            // On a 200 x 50 strip the width must be 2 to 11 pixels and the centre between rows 10
            // and 40, both ends excluded.
            return 0.006 * w < c.stats.width && c.stats.width < 0.06 * w && 0.2 * h < c.centroid.cy &&
                   c.centroid.cy < 0.8 * h;
        });
    }
    const double marker_area = w * h * 0.008;
    if (counts.of(MARKER_CLASS) >= marker_area) {
        labeller.components(classes, MARKER_CLASS, scratch);
        // One qualifying region is enough here; its size relative to the others doesn't matter.
        for (const auto& m : scratch) {
            if (m.stats.area >= marker_area && 0.4 * w < m.centroid.cx && m.centroid.cx < 0.6 * w &&
                m.stats.width > 0.025 * w) {
                out.checkpoint = true;
                break;
            }
        }
    }
    return out;
}

bool rail_visible(const ClassCounts& counts, int width) {
    // Strictly more than 0.48: at width 200, 96 pixels fail and 97 pass.
    return static_cast<double>(counts.widest_rail_row) / width > 0.48;
}

}  // namespace bot
