// Writing finished colour bytes into a result row without touching the
// fourth byte of 32-bit pixels or the row padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vok::effects3 {

// Copies the blue, green and red bytes of `count` pixels from `colors` (laid
// out like the result row, `bytesPerPixel` 3 or 4 apart) into `out`. The
// fourth byte of each 32-bit pixel of `out` keeps its value, whatever
// `colors` holds there; nothing past the last pixel is written.
inline void StoreColorBytes(const uint8_t *colors, uint8_t *out, size_t count,
                            size_t bytesPerPixel) {
    if (bytesPerPixel == 3) {
        std::memcpy(out, colors, count * 3);
        return;
    }
    size_t i = 0;
#if defined(__SSE2__)
    // Four pixels at a time: the colour bytes from `colors`, the fourth from `out`.
    const __m128i colorMask = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= count; i += 4) {
        const __m128i fresh = _mm_loadu_si128(reinterpret_cast<const __m128i *>(colors + i * 4));
        __m128i *target = reinterpret_cast<__m128i *>(out + i * 4);
        const __m128i kept = _mm_loadu_si128(target);
        _mm_storeu_si128(target, _mm_or_si128(_mm_and_si128(fresh, colorMask),
                                              _mm_andnot_si128(colorMask, kept)));
    }
#endif
    for (; i < count; ++i) {
        out[i * 4 + 0] = colors[i * 4 + 0];
        out[i * 4 + 1] = colors[i * 4 + 1];
        out[i * 4 + 2] = colors[i * 4 + 2];
    }
}

}  // namespace vok::effects3
