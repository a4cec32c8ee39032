#include "fishing/colour_classes.h"

#include "fishing/picture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fishing {

namespace {

bool inside(const HsvBounds& b, std::uint8_t h, std::uint8_t s, std::uint8_t v) {
    return b.lo[0] <= h && h <= b.hi[0] && b.lo[1] <= s && s <= b.hi[1] && b.lo[2] <= v && v <= b.hi[2];
}

// The three bytes of a pixel as one little-endian word: red lowest.
constexpr std::size_t table_index(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

std::uint32_t pixel_word(const std::uint8_t* p, bool room_for_four) {
    if constexpr (std::endian::native == std::endian::little) {
        if (room_for_four) {
            std::uint32_t w = 0;
            std::memcpy(&w, p, 4);
            return w & 0xffffffU;
        }
    }
    return static_cast<std::uint32_t>(table_index(p[0], p[1], p[2]));
}

std::vector<std::uint8_t> build_table() {
    std::vector<std::uint8_t> table(std::size_t{1} << 24);
    // One red value at a time: a 256 x 256 picture of every green (row) and blue (column).
    cv::Mat rgb(256, 256, CV_8UC3);
    cv::Mat hsv;
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; ++g) {
            auto* p = rgb.ptr<std::uint8_t>(g);
            for (int b = 0; b < 256; ++b) {
                p[3 * b] = static_cast<std::uint8_t>(r);
                p[3 * b + 1] = static_cast<std::uint8_t>(g);
                p[3 * b + 2] = static_cast<std::uint8_t>(b);
            }
        }
        cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
        for (int g = 0; g < 256; ++g) {
            const auto* q = hsv.ptr<std::uint8_t>(g);
            for (int b = 0; b < 256; ++b)
                table[table_index(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(g), static_cast<std::uint32_t>(b))] =
                    classes_of_hsv(q[3 * b], q[3 * b + 1], q[3 * b + 2]);
        }
    }
    return table;
}

// Whether none of the `Pixels` pixels (a multiple of 8) from `p` has a channel of `Floor` or
// more, for a floor of 64 or 128.
template <int Floor, int Pixels>
bool all_below(const std::uint8_t* p) {
    static_assert(Floor == 64 || Floor == 128);
    static_assert(Pixels % 8 == 0);
#if defined(__SSE2__)
    if constexpr (Pixels % 16 == 0) {
        __m128i any = _mm_setzero_si128();
        for (int i = 0; i < 3 * Pixels / 16; ++i)
            any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)));
        // A byte of 64 or more has bit 6 or 7 set; shifting each 16-bit lane left by one
        // brings every byte's bit 6 to its own top bit.
        if constexpr (Floor == 64) any = _mm_or_si128(any, _mm_slli_epi16(any, 1));
        return _mm_movemask_epi8(any) == 0;
    }
#endif
    std::uint64_t any = 0;
    for (int i = 0; i < 3 * Pixels / 8; ++i) {
        std::uint64_t w = 0;
        std::memcpy(&w, p + 8 * i, 8);
        any |= w;
    }
    return (any & (Floor == 64 ? 0xc0c0c0c0c0c0c0c0ULL : 0x8080808080808080ULL)) == 0;
}

static_assert(GOLD_HSV.lo[2] >= 128, "the gold mask's shortcut needs gold to start at value 128 or more");
static_assert(std::min({BAR_HSV.lo[2], FISH_HSV.lo[2], MARKER_HSV.lo[2], RAIL_HSV.lo[2], GOLD_HSV.lo[2]}) >= 64,
              "the dark-pixel shortcut needs every class to start at value 64 or more");

}  // namespace

std::uint8_t classes_of_hsv(std::uint8_t h, std::uint8_t s, std::uint8_t v) {
    std::uint8_t bits = 0;
    if (inside(BAR_HSV, h, s, v)) bits |= BAR_CLASS;
    if (inside(FISH_HSV, h, s, v)) bits |= FISH_CLASS;
    if (inside(MARKER_HSV, h, s, v)) bits |= MARKER_CLASS;
    if (inside(RAIL_HSV, h, s, v)) bits |= RAIL_CLASS;
    if (inside(GOLD_HSV, h, s, v)) bits |= GOLD_CLASS;
    return bits;
}

const std::uint8_t* class_table() {
    static const std::vector<std::uint8_t> table = build_table();
    return table.data();
}

int ClassCounts::of(ColourClass c) const { return pixels[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(c)))]; }

namespace {

// The class bytes of `N` pixels from `q`, while a whole word can be read after the last.
template <int N>
void look_up(const std::uint8_t* q, std::uint8_t* out, const std::uint8_t* table) {
#pragma GCC unroll 16
    for (int i = 0; i < N; ++i) out[i] = table[pixel_word(q + 3 * i, true)];
}

// The class bytes of one row.
void classify_row(const std::uint8_t* p, std::uint8_t* out, int cols, const std::uint8_t* table) {
    int x = 0;
    // Sixteen or eight pixels a step, while a whole word can be read after the last of them;
    // no channel reaching 64 is a value below every class's least value, so no class.
    for (; x + 17 <= cols; x += 16) {
        if (all_below<64, 16>(p + 3 * x))
            std::memset(out + x, 0, 16);
        else
            look_up<16>(p + 3 * x, out + x, table);
    }
    for (; x + 9 <= cols; x += 8) {
        if (all_below<64, 8>(p + 3 * x))
            std::memset(out + x, 0, 8);
        else
            look_up<8>(p + 3 * x, out + x, table);
    }
    for (; x < cols; ++x) out[x] = table[pixel_word(p + 3 * x, x + 1 < cols)];
}

// 255 for a gold pixel, else 0; returns whether it was gold. `room`: a byte can be read after
// the pixel.
int gold_one(const std::uint8_t* p, std::uint8_t* out, const std::uint8_t* table, bool room) {
    const bool g = (table[pixel_word(p, room)] & GOLD_CLASS) != 0;
    *out = g ? 255 : 0;
    return g;
}

// The gold mask of `N` pixels from `p`, while a whole word can be read after the last; returns
// how many are gold. No channel reaching 128 is a value below gold's least value.
template <int N>
int gold_of(const std::uint8_t* p, std::uint8_t* out, const std::uint8_t* table) {
    if (all_below<128, N>(p)) {
        std::memset(out, 0, N);
        return 0;
    }
    int gold = 0;
#pragma GCC unroll 16
    for (int i = 0; i < N; ++i) gold += gold_one(p + 3 * i, out + i, table, true);
    return gold;
}

// Pixels of each class in one row of class bytes.
std::array<int, 5> count_row(const std::uint8_t* c, int cols) {
    std::array<int, 5> n{};
    int x = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi8(1);
    while (x + 16 <= cols) {
        // As below, sixteen byte lanes at a time.
        __m128i lanes[5] = {};
        const int end = std::min(cols - 15, x + 16 * 255);
        for (; x < end; x += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
            lanes[0] = _mm_add_epi8(lanes[0], _mm_and_si128(v, one));
            lanes[1] = _mm_add_epi8(lanes[1], _mm_and_si128(_mm_srli_epi16(v, 1), one));
            lanes[2] = _mm_add_epi8(lanes[2], _mm_and_si128(_mm_srli_epi16(v, 2), one));
            lanes[3] = _mm_add_epi8(lanes[3], _mm_and_si128(_mm_srli_epi16(v, 3), one));
            lanes[4] = _mm_add_epi8(lanes[4], _mm_and_si128(_mm_srli_epi16(v, 4), one));
        }
        for (int bit = 0; bit < 5; ++bit) {
            const __m128i sums = _mm_sad_epu8(lanes[bit], _mm_setzero_si128());
            n[static_cast<std::size_t>(bit)] += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
        }
    }
#endif
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    while (x + 8 <= cols) {
        // Byte lanes count up to 255 words before they are added up.
        std::uint64_t lanes[5] = {};
        const int end = std::min(cols - 7, x + 8 * 255);
        for (; x < end; x += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, c + x, 8);
            for (int bit = 0; bit < 5; ++bit) lanes[bit] += (w >> bit) & ones;
        }
        for (int bit = 0; bit < 5; ++bit) {
            const std::uint64_t pairs = (lanes[bit] & 0x00ff00ff00ff00ffULL) + ((lanes[bit] >> 8) & 0x00ff00ff00ff00ffULL);
            n[static_cast<std::size_t>(bit)] += static_cast<int>((pairs * 0x0001000100010001ULL) >> 48);
        }
    }
    for (; x < cols; ++x)
        for (int bit = 0; bit < 5; ++bit) n[static_cast<std::size_t>(bit)] += (c[x] >> bit) & 1;
    return n;
}

}  // namespace

int gold_mask(const cv::Mat& rgb, cv::Mat& mask, const char* what) {
    require_rgb(rgb, what);
    const std::uint8_t* table = class_table();
    mask.create(rgb.rows, rgb.cols, CV_8UC1);
    int gold = 0;
    for (int y = 0; y < rgb.rows; ++y) {
        const auto* p = rgb.ptr<std::uint8_t>(y);
        auto* out = mask.ptr<std::uint8_t>(y);
        int x = 0;
        // Sixty-four, sixteen or eight pixels a step, while a whole word can be read after the
        // last of them: the band around the badge is mostly darker than any gold.
        for (; x + 65 <= rgb.cols; x += 64) {
            if (all_below<128, 64>(p + 3 * x)) {
                std::memset(out + x, 0, 64);
                continue;
            }
            for (int i = x; i < x + 64; i += 16) gold += gold_of<16>(p + 3 * i, out + i, table);
        }
        for (; x + 17 <= rgb.cols; x += 16) gold += gold_of<16>(p + 3 * x, out + x, table);
        for (; x + 9 <= rgb.cols; x += 8) gold += gold_of<8>(p + 3 * x, out + x, table);
        for (; x < rgb.cols; ++x) gold += gold_one(p + 3 * x, out + x, table, x + 1 < rgb.cols);
    }
    return gold;
}

int widest_rail_row(const cv::Mat& rgb, const char* what) {
    require_rgb(rgb, what);
    const std::uint8_t* table = class_table();
    int widest = 0;
    for (int y = 0; y < rgb.rows; ++y) {
        const auto* p = rgb.ptr<std::uint8_t>(y);
        int n = 0;
        int x = 0;
        for (; x + 9 <= rgb.cols; x += 8) {
            if (all_below<64, 8>(p + 3 * x)) continue;  // as in classify_row
            for (int i = 0; i < 8; ++i) n += (table[pixel_word(p + 3 * (x + i), true)] & RAIL_CLASS) != 0;
        }
        for (; x + 1 < rgb.cols; ++x) n += (table[pixel_word(p + 3 * x, true)] & RAIL_CLASS) != 0;
        for (; x < rgb.cols; ++x) n += (table[pixel_word(p + 3 * x, false)] & RAIL_CLASS) != 0;
        widest = std::max(widest, n);
    }
    return widest;
}

ClassCounts classify(const cv::Mat& rgb, cv::Mat& classes, const char* what) {
    require_rgb(rgb, what);
    const std::uint8_t* table = class_table();
    classes.create(rgb.rows, rgb.cols, CV_8UC1);
    ClassCounts counts;
    for (int y = 0; y < rgb.rows; ++y) {
        auto* out = classes.ptr<std::uint8_t>(y);
        classify_row(rgb.ptr<std::uint8_t>(y), out, rgb.cols, table);
        const auto n = count_row(out, rgb.cols);
        for (std::size_t bit = 0; bit < 5; ++bit) counts.pixels[bit] += n[bit];
        counts.widest_rail_row = std::max(counts.widest_rail_row, n[3]);
    }
    return counts;
}

}  // namespace fishing
