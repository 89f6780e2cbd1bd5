#include "blend_span.h"

#include <emmintrin.h>

namespace vok::effects {
namespace {

inline uint8_t BlendByte(uint8_t fill, uint8_t in, int32_t take, int32_t keep) {
    return static_cast<uint8_t>((fill * take + in * keep) >> 8);
}

void BlendPixelsPlain(const uint8_t *fill, const uint8_t *in, uint8_t *out, size_t first,
                      size_t pixels, size_t bytesPerPixel, int32_t take, int32_t keep) {
    for (size_t p = first; p < pixels; ++p) {
        const size_t at = p * bytesPerPixel;
        out[at + 0] = BlendByte(fill[at + 0], in[at + 0], take, keep);
        out[at + 1] = BlendByte(fill[at + 1], in[at + 1], take, keep);
        out[at + 2] = BlendByte(fill[at + 2], in[at + 2], take, keep);
    }
}

inline __m128i LoadU(const uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// 16 bytes: (f x take + i x keep) >> 8 in unsigned 16-bit lanes, which the
// sum never leaves (at most 255 x 256).
inline __m128i Blend16(__m128i f, __m128i i, __m128i take, __m128i keep) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(f, zero), take),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(i, zero), keep));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(f, zero), take),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(i, zero), keep));
    return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

void BlendSpanSse2(const uint8_t *fill, const uint8_t *in, uint8_t *out, size_t pixels,
                   size_t bytesPerPixel, int32_t take, int32_t keep) {
    const __m128i t = _mm_set1_epi16(static_cast<int16_t>(take));
    const __m128i k = _mm_set1_epi16(static_cast<int16_t>(keep));
    size_t p = 0;
    if (bytesPerPixel == 4) {
        // The fourth byte of each pixel comes back from `out`.
        const __m128i fourth = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
        for (; p + 4 <= pixels; p += 4) {
            const size_t at = p * 4;
            const __m128i blended = Blend16(LoadU(fill + at), LoadU(in + at), t, k);
            const __m128i kept = _mm_and_si128(fourth, LoadU(out + at));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at),
                             _mm_or_si128(_mm_andnot_si128(fourth, blended), kept));
        }
    } else {
        // 24 bits: the bytes are all colour bytes; 16 pixels are 48 bytes.
        for (; p + 16 <= pixels; p += 16) {
            const size_t at = p * 3;
            for (size_t b = 0; b < 48; b += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at + b),
                                 Blend16(LoadU(fill + at + b), LoadU(in + at + b), t, k));
        }
    }
    BlendPixelsPlain(fill, in, out, p, pixels, bytesPerPixel, take, keep);
}

}  // namespace

BlendSpanFn BlendSpanFor(pixels::CpuLevel) { return BlendSpanSse2; }

void BlendSpanPlain(const uint8_t *fill, const uint8_t *in, uint8_t *out, size_t pixels,
                    size_t bytesPerPixel, int32_t take, int32_t keep) {
    BlendPixelsPlain(fill, in, out, 0, pixels, bytesPerPixel, take, keep);
}

}  // namespace vok::effects
