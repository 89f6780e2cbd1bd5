#include "mirror_rows.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

namespace vok::rotation {

void MirrorPixelRow32(const uint8_t *sourceRow, uint8_t *resultRow, int32_t width) {
    const size_t count = static_cast<size_t>(width);
    size_t j = 0;
    // Result pixels j .. j + 3 are source pixels count - 4 - j .. count - 1 - j
    // in reverse.
    for (; j + 4 <= count; j += 4) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(sourceRow + (count - 4 - j) * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(resultRow + j * 4),
                         _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)));
    }
    for (; j < count; ++j) std::memcpy(resultRow + j * 4, sourceRow + (count - 1 - j) * 4, 4);
}

void MirrorPixelRow32Plain(const uint8_t *sourceRow, uint8_t *resultRow, int32_t width) {
    const size_t count = static_cast<size_t>(width);
    for (size_t j = 0; j < count; ++j)
        std::memcpy(resultRow + j * 4, sourceRow + (count - 1 - j) * 4, 4);
}

void MirrorBitRow(const uint8_t *sourceRow, uint8_t *resultRow, int32_t width) {
    const size_t count = static_cast<size_t>(width);
    for (size_t j = 0; j < count; ++j) {
        const size_t from = count - 1 - j;
        const bool set = ((sourceRow[from >> 3] >> (7 - (from & 7))) & 1u) != 0;
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (j & 7));
        if (set)
            resultRow[j >> 3] = static_cast<uint8_t>(resultRow[j >> 3] | bit);
        else
            resultRow[j >> 3] = static_cast<uint8_t>(resultRow[j >> 3] & ~bit);
    }
}

}  // namespace vok::rotation
