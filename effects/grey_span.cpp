#include "grey_span.h"

#include <emmintrin.h>
#include <immintrin.h>

#include "tone_arithmetic.h"

#define VOK_TARGET(x) __attribute__((target(x)))

namespace vok::effects {
namespace {

// Each grey as a formula struct: Plain is the formula of tone_arithmetic.h;
// Grey4 and Grey8 give it for four and eight pixels held as 32-bit words
// (blue in the low byte; the high byte is ignored), as 32-bit numbers. The
// words' even bytes are the 16-bit pairs (blue, red), their odd bytes
// (green, high byte), whose multiply-adds give each pixel's weighted sums.

// Types 0 and 1: S and E of each pixel (see grey_span.h), S - [E < 0]
// times 0.001f truncated.
struct Luminance {
    static uint8_t Plain(uint8_t red, uint8_t green, uint8_t blue) {
        return WeightedGrey(red, green, blue);
    }

    static __m128i Grey4(__m128i pixels) {
        const __m128i even = _mm_and_si128(pixels, _mm_set1_epi32(0x00FF00FF));
        const __m128i odd = _mm_srli_epi16(pixels, 8);
        const __m128i s = _mm_add_epi32(_mm_madd_epi16(even, _mm_set1_epi32((299 << 16) | 114)),
                                        _mm_madd_epi16(odd, _mm_set1_epi32(587)));
        const __m128i e = _mm_add_epi32(
            _mm_madd_epi16(even, _mm_set1_epi32(static_cast<int32_t>((-108 * 65536) + 37))),
            _mm_madd_epi16(odd, _mm_set1_epi32(0xFFFF & -304)));
        // S - [E < 0]: the sign of E is -1 or 0.
        const __m128i n = _mm_add_epi32(s, _mm_srai_epi32(e, 31));
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(n), _mm_set1_ps(0.001f)));
    }

    VOK_TARGET("avx2") static __m256i Grey8(__m256i pixels) {
        return Grey8Pairs(_mm256_and_si256(pixels, _mm256_set1_epi32(0x00FF00FF)),
                          _mm256_srli_epi16(pixels, 8));
    }

    // The same from the words' even bytes (blue, red) and odd bytes (green,
    // 0) apart: each as 16-bit pairs.
    VOK_TARGET("avx2") static __m256i Grey8Pairs(__m256i even, __m256i odd) {
        const __m256i s =
            _mm256_add_epi32(_mm256_madd_epi16(even, _mm256_set1_epi32((299 << 16) | 114)),
                             _mm256_madd_epi16(odd, _mm256_set1_epi32(587)));
        const __m256i e = _mm256_add_epi32(
            _mm256_madd_epi16(even, _mm256_set1_epi32(static_cast<int32_t>((-108 * 65536) + 37))),
            _mm256_madd_epi16(odd, _mm256_set1_epi32(0xFFFF & -304)));
        const __m256i n = _mm256_add_epi32(s, _mm256_srai_epi32(e, 31));
        return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(0.001f)));
    }
};

// Type 2 and every other type: the sum t = wb B + wr R + wg G, then t x M
// taken from the high half and shifted right by Shift (grey_span.h).
template <int WeightBlue, int WeightGreen, int WeightRed, int Multiplier, int Shift>
struct DividedSum {
    static __m128i Grey4(__m128i pixels) {
        const __m128i even = _mm_and_si128(pixels, _mm_set1_epi32(0x00FF00FF));
        const __m128i odd = _mm_srli_epi16(pixels, 8);
        const __m128i t =
            _mm_add_epi32(_mm_madd_epi16(even, _mm_set1_epi32((WeightRed << 16) | WeightBlue)),
                          _mm_madd_epi16(odd, _mm_set1_epi32(WeightGreen)));
        // t lies in the low half of each word, whose high half stays 0.
        return _mm_srli_epi32(_mm_mulhi_epu16(t, _mm_set1_epi32(Multiplier)), Shift);
    }

    VOK_TARGET("avx2") static __m256i Grey8(__m256i pixels) {
        return Grey8Pairs(_mm256_and_si256(pixels, _mm256_set1_epi32(0x00FF00FF)),
                          _mm256_srli_epi16(pixels, 8));
    }

    VOK_TARGET("avx2") static __m256i Grey8Pairs(__m256i even, __m256i odd) {
        const __m256i t = _mm256_add_epi32(
            _mm256_madd_epi16(even, _mm256_set1_epi32((WeightRed << 16) | WeightBlue)),
            _mm256_madd_epi16(odd, _mm256_set1_epi32(WeightGreen)));
        return _mm256_srli_epi32(_mm256_mulhi_epu16(t, _mm256_set1_epi32(Multiplier)), Shift);
    }
};

struct Average : DividedSum<1, 1, 1, 43691, 1> {
    static uint8_t Plain(uint8_t red, uint8_t green, uint8_t blue) {
        return AverageGrey(red, green, blue);
    }
};

struct IntegerWeighted : DividedSum<2, 4, 3, 7282, 0> {
    static uint8_t Plain(uint8_t red, uint8_t green, uint8_t blue) {
        return IntegerWeightedGrey(red, green, blue);
    }
};

template <typename F>
void GreyPixelsPlain(const uint8_t *in, uint8_t *out, size_t first, size_t pixels,
                     size_t bytesPerPixel) {
    for (size_t p = first; p < pixels; ++p) {
        const size_t at = p * bytesPerPixel;
        const uint8_t grey = F::Plain(in[at + 2], in[at + 1], in[at + 0]);
        out[at + 0] = grey;
        out[at + 1] = grey;
        out[at + 2] = grey;
    }
}

// Each grey g of four words as g in the three low bytes.
inline __m128i SpreadGrey(__m128i grey) {
    return _mm_or_si128(_mm_or_si128(grey, _mm_slli_epi32(grey, 8)), _mm_slli_epi32(grey, 16));
}

inline __m128i LoadU(const uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

template <typename F>
inline void GreySpan32Sse2(const uint8_t *in, uint8_t *out, size_t pixels) {
    const __m128i fourth = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    size_t p = 0;
    for (; p + 4 <= pixels; p += 4) {
        const __m128i grey = SpreadGrey(F::Grey4(LoadU(in + p * 4)));
        const __m128i kept = _mm_and_si128(fourth, LoadU(out + p * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + p * 4), _mm_or_si128(grey, kept));
    }
    GreyPixelsPlain<F>(in, out, p, pixels, 4);
}

template <typename F>
void GreySpanSse2(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel) {
    if (bytesPerPixel == 4)
        GreySpan32Sse2<F>(in, out, pixels);
    else
        GreyPixelsPlain<F>(in, out, 0, pixels, 3);
}

// 24 bits: four pixels (12 bytes) spread to words and packed back. Each
// store writes 16 bytes, the last four of which the next step (or the plain
// tail) writes again, so 16 bytes must remain: p + 6 <= pixels.
template <typename F>
VOK_TARGET("ssse3")
inline void GreySpan24Ssse3(const uint8_t *in, uint8_t *out, size_t pixels) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i pack = _mm_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1);
    size_t p = 0;
    for (; p + 6 <= pixels; p += 4) {
        const __m128i grey = F::Grey4(_mm_shuffle_epi8(LoadU(in + p * 3), spread));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + p * 3), _mm_shuffle_epi8(grey, pack));
    }
    GreyPixelsPlain<F>(in, out, p, pixels, 3);
}

template <typename F>
VOK_TARGET("ssse3")
void GreySpanSsse3(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel) {
    if (bytesPerPixel == 4)
        GreySpan32Sse2<F>(in, out, pixels);
    else
        GreySpan24Ssse3<F>(in, out, pixels);
}

VOK_TARGET("avx2") inline __m256i LoadU256(const uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// Spans this long or longer first take the pixels up to a 32-byte boundary
// of `out` by the narrower path, so no wide store splits a cache line.
constexpr size_t kAlignFromPixels = 64;

// The grey of each word in its three low bytes, the high byte 0.
VOK_TARGET("avx2") inline __m256i SpreadGrey8(__m256i grey) {
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1,
                                            0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
    return _mm256_shuffle_epi8(grey, spread);
}

template <typename F>
VOK_TARGET("avx2")
void GreySpan32Avx2(const uint8_t *in, uint8_t *out, size_t pixels) {
    const __m256i fourth = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    size_t p = 0;
    const size_t head = (0 - reinterpret_cast<uintptr_t>(out)) & 31;
    if (pixels >= kAlignFromPixels && head % 4 == 0) {
        p = head / 4;
        GreySpan32Sse2<F>(in, out, p);
    }
    for (; p + 8 <= pixels; p += 8) {
        const __m256i grey = SpreadGrey8(F::Grey8(LoadU256(in + p * 4)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + p * 4),
                            _mm256_blendv_epi8(grey, LoadU256(out + p * 4), fourth));
    }
    GreySpan32Sse2<F>(in + p * 4, out + p * 4, pixels - p);
}

// 24 bits: eight pixels, four in each lane, from one 32-byte load that
// starts four bytes before them (so the first lane's pixels sit in its bytes
// 4 to 15, the second's in bytes 0 to 11; the loop therefore starts at pixel
// 2 or later). Two shuffles spread the pixels straight into their
// (blue, red) and (green, 0) byte pairs. The greys, packed to 12 bytes at
// the bottom of each lane, are joined by one dword permutation and stored
// with one 32-byte store whose last eight bytes the next step (or the
// narrower tail) writes again: 32 bytes must remain, p + 11 <= pixels.
template <typename F>
VOK_TARGET("avx2")
void GreySpan24Avx2(const uint8_t *in, uint8_t *out, size_t pixels) {
    const __m256i even =
        _mm256_setr_epi8(4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 12, -1, 13, -1, 15, -1, 0, -1, 2, -1,
                         3, -1, 5, -1, 6, -1, 8, -1, 9, -1, 11, -1);
    const __m256i odd =
        _mm256_setr_epi8(5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 14, -1, -1, -1, 1, -1, -1,
                         -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
    const __m256i pack = _mm256_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1, 0,
                                          0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    // Two pixels at least before the loop, so its loads begin inside the
    // span; long spans go on to a pixel whose bytes start on a 32-byte
    // boundary of `out` (3 x 11 is 1 modulo 32; 32 pixels later is the next
    // such pixel).
    size_t p = pixels < 2 ? pixels : 2;
    if (pixels >= kAlignFromPixels) {
        p = (((0 - reinterpret_cast<uintptr_t>(out)) & 31) * 11) & 31;
        if (p < 2) p += 32;
    }
    GreySpan24Ssse3<F>(in, out, p);
    for (; p + 11 <= pixels; p += 8) {
        const __m256i v = LoadU256(in + p * 3 - 4);
        const __m256i grey =
            F::Grey8Pairs(_mm256_shuffle_epi8(v, even), _mm256_shuffle_epi8(v, odd));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + p * 3),
                            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(grey, pack), join));
    }
    GreySpan24Ssse3<F>(in + p * 3, out + p * 3, pixels - p);
}

template <typename F>
VOK_TARGET("avx2")
void GreySpanAvx2(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel) {
    if (bytesPerPixel == 4)
        GreySpan32Avx2<F>(in, out, pixels);
    else
        GreySpan24Avx2<F>(in, out, pixels);
}

template <typename F>
GreySpanFn SpanOf(pixels::CpuLevel level) {
    if (level >= pixels::CpuLevel::Avx2) return GreySpanAvx2<F>;
    if (level >= pixels::CpuLevel::Ssse3) return GreySpanSsse3<F>;
    return GreySpanSse2<F>;
}

}  // namespace

GreySpanFn GreySpanFor(pixels::CpuLevel level) { return SpanOf<Luminance>(level); }
GreySpanFn AverageGreySpanFor(pixels::CpuLevel level) { return SpanOf<Average>(level); }
GreySpanFn IntegerGreySpanFor(pixels::CpuLevel level) { return SpanOf<IntegerWeighted>(level); }

void GreySpanPlain(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel) {
    GreyPixelsPlain<Luminance>(in, out, 0, pixels, bytesPerPixel);
}
void AverageGreySpanPlain(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel) {
    GreyPixelsPlain<Average>(in, out, 0, pixels, bytesPerPixel);
}
void IntegerGreySpanPlain(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel) {
    GreyPixelsPlain<IntegerWeighted>(in, out, 0, pixels, bytesPerPixel);
}

}  // namespace vok::effects
