#include "fishing/class_components.h"

#include "fishing/colour_classes.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fishing {

namespace {

constexpr std::uint64_t LOW_BITS = 0x0101010101010101ULL;

// Bit i of the result: whether byte i of the eight from `p` has bit `shift` set.
std::uint64_t eight_bits(const std::uint8_t* p, int shift) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, 8);
        // The multiplier moves byte i's low bit to bit 56 + i, with no two products meeting.
        return (((w >> shift) & LOW_BITS) * 0x0102040810204080ULL) >> 56;
    } else {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>((p[i] >> shift) & 1) << i;
        return bits;
    }
}

// Bit i of the result: whether byte i of the sixteen from `p` has bit `shift` set.
std::uint64_t sixteen_bits(const std::uint8_t* p, int shift) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Shifting each 16-bit lane left brings every byte's class bit to its own top bit.
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_sll_epi16(v, _mm_cvtsi32_si128(7 - shift))));
#else
    return eight_bits(p, shift) | (eight_bits(p + 8, shift) << 8);
#endif
}

// One row of a class as bits, 64 pixels a word, bit x of the row in word x / 64, then one zero
// word, so a run always ends inside the buffer: (cols + 63) / 64 + 1 words in all.
void row_bits(const std::uint8_t* row, int cols, int shift, std::uint64_t* out) {
    int x = 0;
    for (; x + 64 <= cols; x += 64)
        *out++ = sixteen_bits(row + x, shift) | (sixteen_bits(row + x + 16, shift) << 16) |
                 (sixteen_bits(row + x + 32, shift) << 32) | (sixteen_bits(row + x + 48, shift) << 48);
    if (x < cols) {
        std::uint64_t word = 0;
        int i = 0;
        for (; x + i + 16 <= cols; i += 16) word |= sixteen_bits(row + x + i, shift) << i;
        for (; x + i + 8 <= cols; i += 8) word |= eight_bits(row + x + i, shift) << i;
        for (; x + i < cols; ++i) word |= static_cast<std::uint64_t>((row[x + i] >> shift) & 1) << i;
        *out++ = word;
    }
    *out = 0;
}

// The first set bit at or after x, or a position past the row when there is none.
int next_set(const std::uint64_t* bits, int words, int x) {
    int w = x >> 6;
    if (w >= words) return words * 64;
    std::uint64_t word = bits[w] & (~std::uint64_t{0} << (x & 63));
    while (word == 0) {
        if (++w == words) return words * 64;
        word = bits[w];
    }
    return w * 64 + std::countr_zero(word);
}

// The first clear bit at or after a set bit x.
int next_clear(const std::uint64_t* bits, int x) {
    int w = x >> 6;
    std::uint64_t word = ~bits[w] & (~std::uint64_t{0} << (x & 63));
    while (word == 0) word = ~bits[++w];
    return w * 64 + std::countr_zero(word);
}

}  // namespace

int ClassLabeller::root(int i) {
    while (runs_[static_cast<std::size_t>(i)].parent != i) {
        Run& r = runs_[static_cast<std::size_t>(i)];
        r.parent = runs_[static_cast<std::size_t>(r.parent)].parent;
        i = r.parent;
    }
    return i;
}

int ClassLabeller::join(int a, int b) {
    if (a == b) return a;
    // The earlier run stays the root.
    if (b < a) std::swap(a, b);
    runs_[static_cast<std::size_t>(b)].parent = a;
    Region& to = regions_[static_cast<std::size_t>(runs_[static_cast<std::size_t>(a)].region)];
    Region& from = regions_[static_cast<std::size_t>(runs_[static_cast<std::size_t>(b)].region)];
    to.left = std::min(to.left, from.left);
    to.top = std::min(to.top, from.top);
    to.right = std::max(to.right, from.right);
    to.bottom = std::max(to.bottom, from.bottom);
    to.area += from.area;
    to.sum_x += from.sum_x;
    to.sum_y += from.sum_y;
    to.first_block = std::min(to.first_block, from.first_block);
    from.area = 0;  // merged away
    return a;
}

void ClassLabeller::components(const cv::Mat& classes, std::uint8_t bit, double min_area, std::vector<Component>& out) {
    out.clear();
    runs_.clear();
    regions_.clear();
    const int cols = classes.cols;
    const int words = (cols + 63) / 64;
    bits_.resize(static_cast<std::size_t>(words) + 1);
    const int shift = std::countr_zero(static_cast<unsigned>(bit));
    // The labeller numbers regions by the first 2 x 2 block (in raster order of blocks)
    // holding one of their pixels; a block never holds two regions.
    const std::int64_t block_row = static_cast<std::int64_t>(cols / 2 + 1);
    int prev_begin = 0;
    int prev_end = 0;
    for (int y = 0; y < classes.rows; ++y) {
        row_bits(classes.ptr<std::uint8_t>(y), cols, shift, bits_.data());
        const int begin = static_cast<int>(runs_.size());
        const std::int64_t row_block = (y >> 1) * block_row;
        int k = prev_begin;
        for (int x0 = next_set(bits_.data(), words, 0); x0 < cols;) {
            const int end = next_clear(bits_.data(), x0);
            const int x1 = end - 1;
            // Runs of the row above touching [x0 - 1, x1 + 1] join this one (8-connectivity).
            while (k < prev_end && runs_[static_cast<std::size_t>(k)].x1 < x0 - 1) ++k;
            int top = -1;
            for (int j = k; j < prev_end && runs_[static_cast<std::size_t>(j)].x0 <= x1 + 1; ++j) {
                const int r = root(j);
                top = top < 0 ? r : join(top, r);
            }
            const std::int64_t n = end - x0;
            const std::int64_t sum_x = ((static_cast<std::int64_t>(x0) + x1) * n) >> 1;
            const std::int64_t block = row_block + (x0 >> 1);
            const int id = static_cast<int>(runs_.size());
            if (top < 0) {
                runs_.push_back({x0, x1, id, static_cast<int>(regions_.size())});
                regions_.push_back({x0, y, x1, y, n, sum_x, y * n, block});
            } else {
                runs_.push_back({x0, x1, top, -1});
                Region& g = regions_[static_cast<std::size_t>(runs_[static_cast<std::size_t>(top)].region)];
                g.left = std::min(g.left, x0);
                g.right = std::max(g.right, x1);
                g.bottom = y;
                g.area += n;
                g.sum_x += sum_x;
                g.sum_y += y * n;
                g.first_block = std::min(g.first_block, block);
            }
            x0 = next_set(bits_.data(), words, end);
        }
        prev_begin = begin;
        prev_end = static_cast<int>(runs_.size());
    }

    // Only the regions kept are put in order.
    kept_.clear();
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        const std::int64_t area = regions_[i].area;
        if (area > 0 && static_cast<double>(area) >= min_area) kept_.push_back(static_cast<int>(i));
    }
    std::sort(kept_.begin(), kept_.end(), [&](int a, int b) {
        return regions_[static_cast<std::size_t>(a)].first_block < regions_[static_cast<std::size_t>(b)].first_block;
    });
    out.reserve(kept_.size());
    for (const int i : kept_) {
        const Region& g = regions_[static_cast<std::size_t>(i)];
        const auto area = static_cast<double>(g.area);
        out.push_back({{g.left, g.top, g.right - g.left + 1, g.bottom - g.top + 1, static_cast<int>(g.area)},
                       {static_cast<double>(g.sum_x) / area, static_cast<double>(g.sum_y) / area}});
    }
}

namespace {

// The largest by area among those kept; an equal area never displaces the earlier label.
template <class Keep>
std::optional<Component> largest(const std::vector<Component>& candidates, Keep keep) {
    std::optional<Component> best;
    for (const auto& c : candidates) {
        if (!keep(c)) continue;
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
    if (counts.of(BAR_CLASS) >= bar_area) {
        labeller.components(classes, BAR_CLASS, bar_area, scratch);
        out.bar = largest(scratch, [&](const Component& c) {
            return 0.1 * w < c.stats.width && c.stats.width < 0.45 * w && c.stats.height > 0.2 * h;
        });
    }
    const double fish_area = w * h * 0.0007;
    if (counts.of(FISH_CLASS) >= fish_area) {
        labeller.components(classes, FISH_CLASS, fish_area, scratch);
        out.target = largest(scratch, [&](const Component& c) {
            return 0.006 * w < c.stats.width && c.stats.width < 0.06 * w && 0.2 * h < c.centroid.cy &&
                   c.centroid.cy < 0.8 * h;
        });
    }
    const double marker_area = w * h * 0.008;
    if (counts.of(MARKER_CLASS) >= marker_area) {
        labeller.components(classes, MARKER_CLASS, marker_area, scratch);
        for (const auto& m : scratch) {
            if (0.4 * w < m.centroid.cx && m.centroid.cx < 0.6 * w && m.stats.width > 0.025 * w) {
                out.checkpoint = true;
                break;
            }
        }
    }
    return out;
}

bool rail_visible(const ClassCounts& counts, int width) {
    return static_cast<double>(counts.widest_rail_row) / width > 0.48;
}

}  // namespace fishing
