#include "grey_span.h"

#include <emmintrin.h>
#include <immintrin.h>

#include "tone_arithmetic.h"

#define VOK_TARGET(x) __attribute__((target(x)))

namespace vok::effects {
namespace {

void GreyPixelsPlain(const uint8_t *in, uint8_t *out, size_t first, size_t pixels,
                     size_t bytesPerPixel) {
    for (size_t p = first; p < pixels; ++p) {
        const size_t at = p * bytesPerPixel;
        const uint8_t grey = WeightedGrey(in[at + 2], in[at + 1], in[at + 0]);
        out[at + 0] = grey;
        out[at + 1] = grey;
        out[at + 2] = grey;
    }
}

// The grey of four pixels held as 32-bit words (blue in the low byte; the
// high byte is ignored), as four 32-bit numbers.
inline __m128i Grey4(__m128i pixels) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_unpacklo_epi8(pixels, zero), hi = _mm_unpackhi_epi8(pixels, zero);
    const __m128i sWeights = _mm_setr_epi16(114, 587, 299, 0, 114, 587, 299, 0);
    const __m128i eWeights = _mm_setr_epi16(37, -304, -108, 0, 37, -304, -108, 0);
    // Pairs (blue + green, red) per pixel, added together.
    const __m128 sLo = _mm_castsi128_ps(_mm_madd_epi16(lo, sWeights));
    const __m128 sHi = _mm_castsi128_ps(_mm_madd_epi16(hi, sWeights));
    const __m128 eLo = _mm_castsi128_ps(_mm_madd_epi16(lo, eWeights));
    const __m128 eHi = _mm_castsi128_ps(_mm_madd_epi16(hi, eWeights));
    const __m128i s =
        _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(sLo, sHi, _MM_SHUFFLE(2, 0, 2, 0))),
                      _mm_castps_si128(_mm_shuffle_ps(sLo, sHi, _MM_SHUFFLE(3, 1, 3, 1))));
    const __m128i e =
        _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(eLo, eHi, _MM_SHUFFLE(2, 0, 2, 0))),
                      _mm_castps_si128(_mm_shuffle_ps(eLo, eHi, _MM_SHUFFLE(3, 1, 3, 1))));
    // 2 S + 1 - 2 [E < 0]: the sign of E is -1 or 0.
    const __m128i n = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(s, 1), _mm_set1_epi32(1)),
                                    _mm_slli_epi32(_mm_srai_epi32(e, 31), 1));
    return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(n), _mm_set1_ps(0.0005f)));
}

// Each grey g of four words as g in the three low bytes.
inline __m128i SpreadGrey(__m128i grey) {
    return _mm_or_si128(_mm_or_si128(grey, _mm_slli_epi32(grey, 8)), _mm_slli_epi32(grey, 16));
}

inline __m128i LoadU(const uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

void GreySpan32Sse2(const uint8_t *in, uint8_t *out, size_t pixels) {
    const __m128i fourth = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    size_t p = 0;
    for (; p + 4 <= pixels; p += 4) {
        const __m128i grey = SpreadGrey(Grey4(LoadU(in + p * 4)));
        const __m128i kept = _mm_and_si128(fourth, LoadU(out + p * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + p * 4), _mm_or_si128(grey, kept));
    }
    GreyPixelsPlain(in, out, p, pixels, 4);
}

void GreySpanSse2(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel) {
    if (bytesPerPixel == 4)
        GreySpan32Sse2(in, out, pixels);
    else
        GreyPixelsPlain(in, out, 0, pixels, 3);
}

// 24 bits: four pixels (12 bytes) spread to words and packed back. Each
// store writes 16 bytes, the last four of which the next step (or the plain
// tail) writes again, so 16 bytes must remain: p + 6 <= pixels.
VOK_TARGET("ssse3") void GreySpan24Ssse3(const uint8_t *in, uint8_t *out, size_t pixels) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    size_t p = 0;
    for (; p + 6 <= pixels; p += 4) {
        const __m128i words = _mm_shuffle_epi8(LoadU(in + p * 3), spread);
        const __m128i grey = SpreadGrey(Grey4(words));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + p * 3), _mm_shuffle_epi8(grey, pack));
    }
    GreyPixelsPlain(in, out, p, pixels, 3);
}

VOK_TARGET("ssse3")
void GreySpanSsse3(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel) {
    if (bytesPerPixel == 4)
        GreySpan32Sse2(in, out, pixels);
    else
        GreySpan24Ssse3(in, out, pixels);
}

// Grey4 on two 128-bit lanes of four pixels each.
VOK_TARGET("avx2") inline __m256i Grey8(__m256i pixels) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_unpacklo_epi8(pixels, zero), hi = _mm256_unpackhi_epi8(pixels, zero);
    const __m256i sWeights =
        _mm256_setr_epi16(114, 587, 299, 0, 114, 587, 299, 0, 114, 587, 299, 0, 114, 587, 299, 0);
    const __m256i eWeights = _mm256_setr_epi16(37, -304, -108, 0, 37, -304, -108, 0, 37, -304, -108,
                                               0, 37, -304, -108, 0);
    const __m256 sLo = _mm256_castsi256_ps(_mm256_madd_epi16(lo, sWeights));
    const __m256 sHi = _mm256_castsi256_ps(_mm256_madd_epi16(hi, sWeights));
    const __m256 eLo = _mm256_castsi256_ps(_mm256_madd_epi16(lo, eWeights));
    const __m256 eHi = _mm256_castsi256_ps(_mm256_madd_epi16(hi, eWeights));
    const __m256i s =
        _mm256_add_epi32(_mm256_castps_si256(_mm256_shuffle_ps(sLo, sHi, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm256_castps_si256(_mm256_shuffle_ps(sLo, sHi, _MM_SHUFFLE(3, 1, 3, 1))));
    const __m256i e =
        _mm256_add_epi32(_mm256_castps_si256(_mm256_shuffle_ps(eLo, eHi, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm256_castps_si256(_mm256_shuffle_ps(eLo, eHi, _MM_SHUFFLE(3, 1, 3, 1))));
    const __m256i n =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(s, 1), _mm256_set1_epi32(1)),
                         _mm256_slli_epi32(_mm256_srai_epi32(e, 31), 1));
    const __m256i grey =
        _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(0.0005f)));
    return _mm256_or_si256(_mm256_or_si256(grey, _mm256_slli_epi32(grey, 8)),
                           _mm256_slli_epi32(grey, 16));
}

VOK_TARGET("avx2") void GreySpan32Avx2(const uint8_t *in, uint8_t *out, size_t pixels) {
    const __m256i fourth = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    size_t p = 0;
    for (; p + 8 <= pixels; p += 8) {
        const __m256i grey =
            Grey8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + p * 4)));
        const __m256i kept = _mm256_and_si256(
            fourth, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(out + p * 4)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + p * 4), _mm256_or_si256(grey, kept));
    }
    GreySpan32Sse2(in + p * 4, out + p * 4, pixels - p);
}

// 24 bits: eight pixels, four in each lane, loaded from 12-byte steps; the
// lanes are stored in order, the second overwriting the first's last four
// bytes, so 28 bytes must remain: p + 10 <= pixels.
VOK_TARGET("avx2") void GreySpan24Avx2(const uint8_t *in, uint8_t *out, size_t pixels) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                          1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    size_t p = 0;
    for (; p + 10 <= pixels; p += 8) {
        const uint8_t *from = in + p * 3;
        const __m256i both =
            _mm256_inserti128_si256(_mm256_castsi128_si256(LoadU(from)), LoadU(from + 12), 1);
        const __m256i packed = _mm256_shuffle_epi8(Grey8(_mm256_shuffle_epi8(both, spread)), pack);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + p * 3), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + p * 3 + 12),
                         _mm256_extracti128_si256(packed, 1));
    }
    GreySpan24Ssse3(in + p * 3, out + p * 3, pixels - p);
}

VOK_TARGET("avx2")
void GreySpanAvx2(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel) {
    if (bytesPerPixel == 4)
        GreySpan32Avx2(in, out, pixels);
    else
        GreySpan24Avx2(in, out, pixels);
}

}  // namespace

GreySpanFn GreySpanFor(pixels::CpuLevel level) {
    if (level >= pixels::CpuLevel::Avx2) return GreySpanAvx2;
    if (level >= pixels::CpuLevel::Ssse3) return GreySpanSsse3;
    return GreySpanSse2;
}

void GreySpanPlain(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel) {
    GreyPixelsPlain(in, out, 0, pixels, bytesPerPixel);
}

}  // namespace vok::effects
