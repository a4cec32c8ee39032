#pragma once
// Screen grabs come as B, G, R, X pixels of four bytes (X11 and Windows alike); pictures are
// R, G, B of three. Every grab ends with this copy, so it goes four pixels a step where the
// processor allows.
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::pixels {

#if defined(__x86_64__)
// The store's last four bytes are written over by the next step or the tail, so the loop
// stops while they still lie in the row. Returns how many pixels were done.
__attribute__((target("ssse3"))) inline int bgrx_to_rgb_ssse3(const std::uint8_t* src, std::uint8_t* out,
                                                              int width) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(v, order));
    }
    return x;
}

inline bool has_ssse3() {
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}
#endif

// One row of `width` pixels.
inline void bgrx_row_to_rgb(const std::uint8_t* src, std::uint8_t* out, int width) {
    int x = 0;
#if defined(__x86_64__)
    if (has_ssse3()) {
        x = bgrx_to_rgb_ssse3(src, out, width);
        src += 4 * x;
        out += 3 * x;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // B, G, R, X as one word; with red and blue swapped it is R, G, B and a fourth byte
        // that the next pixel overwrites (the row's last pixel is done below).
        for (; x + 1 < width; ++x, src += 4, out += 3) {
            std::uint32_t w = 0;
            std::memcpy(&w, src, 4);
            w = ((w & 0xffU) << 16) | (w & 0xff00U) | ((w >> 16) & 0xffU);
            std::memcpy(out, &w, 4);
        }
    }
    for (; x < width; ++x, src += 4, out += 3) {
        out[0] = src[2];
        out[1] = src[1];
        out[2] = src[0];
    }
}

}  // namespace platform::pixels
