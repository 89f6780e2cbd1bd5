#include "contrast_span.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>

namespace vok::effects {
namespace {

constexpr int32_t kShift = 20;
// Multipliers tried on either side of factor x 2^20.
constexpr int64_t kSearchRadius = 64;

// The byte range [lo, hi] of c for which clamp(128 + ((x M + c) >> s))
// equals the table at every byte; lo > hi when there is none.
void OffsetRange(const ByteTable &table, int64_t m, int64_t *lo, int64_t *hi) {
    const int64_t unit = int64_t{1} << kShift;
    // |x M| < 2^30, so with |c| < 2^30 the sum stays within 32 bits.
    *lo = -(int64_t{1} << 30);
    *hi = (int64_t{1} << 30) - 1;
    for (int32_t b = 0; b < 256; ++b) {
        const int64_t x = b - 128, v = table[static_cast<size_t>(b)];
        if (v == 0) {
            *hi = std::min(*hi, -127 * unit - x * m - 1);
        } else if (v == 255) {
            *lo = std::max(*lo, 127 * unit - x * m);
        } else {
            *lo = std::max(*lo, (v - 128) * unit - x * m);
            *hi = std::min(*hi, (v - 127) * unit - x * m - 1);
        }
    }
}

void TablePixels(const ByteTable &table, const uint8_t *in, uint8_t *out, size_t first,
                 size_t pixels, size_t bytesPerPixel) {
    for (size_t p = first; p < pixels; ++p) {
        const size_t at = p * bytesPerPixel;
        out[at + 0] = table[in[at + 0]];
        out[at + 1] = table[in[at + 1]];
        out[at + 2] = table[in[at + 2]];
    }
}

void ContrastTableSpan(const ContrastKernel &k, const uint8_t *in, uint8_t *out, size_t pixels,
                       size_t bytesPerPixel) {
    TablePixels(k.table, in, out, 0, pixels, bytesPerPixel);
}

struct Sse2Form {
    __m128i weights, low, shift;
};

// Eight bytes of `v` (the low or the high half, by `high`) in 32-bit lanes:
// (x M + j (M >> 8)) >> s for x = byte - 128. The bytes flipped at bit 7 are
// x as signed bytes; placed over j they are the 16-bit 256 x + j, and shifted
// back they are x, so one multiply-add of the pair (256 x + j, x) by
// (M >> 8, M & 255) gives x M + j (M >> 8).
inline __m128i Map8(__m128i flipped, bool high, const Sse2Form &f) {
    const __m128i scaled =
        high ? _mm_unpackhi_epi8(f.low, flipped) : _mm_unpacklo_epi8(f.low, flipped);
    const __m128i x = _mm_srai_epi16(scaled, 8);
    const __m128i lo =
        _mm_sra_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(scaled, x), f.weights), f.shift);
    const __m128i hi =
        _mm_sra_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(scaled, x), f.weights), f.shift);
    return _mm_packs_epi32(lo, hi);
}

// 16 bytes: clamp(128 + y) as y saturated to a signed byte, flipped at bit 7.
inline __m128i Map16(__m128i v, const Sse2Form &f) {
    const __m128i sign = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i flipped = _mm_xor_si128(v, sign);
    return _mm_xor_si128(_mm_packs_epi16(Map8(flipped, false, f), Map8(flipped, true, f)), sign);
}

inline __m128i LoadU(const uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

inline int32_t WeightPair(const ContrastKernel &k) {
    return ((k.multiplier & 255) << 16) | ((k.multiplier >> 8) & 0xFFFF);
}

Sse2Form MakeSse2Form(const ContrastKernel &k) {
    return {_mm_set1_epi32(WeightPair(k)), _mm_set1_epi8(static_cast<char>(k.lowByte)),
            _mm_cvtsi32_si128(k.shift)};
}

// The same map for every colour byte, so rows are taken 16 bytes at a time
// whatever the pixel boundaries; 32-bit rows get their fourth bytes back.
void ContrastSpanSse2(const ContrastKernel &k, const uint8_t *in, uint8_t *out, size_t pixels,
                      size_t bytesPerPixel) {
    const Sse2Form f = MakeSse2Form(k);
    size_t p = 0;
    if (bytesPerPixel == 4) {
        const __m128i fourth = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
        for (; p + 4 <= pixels; p += 4) {
            const __m128i mapped = Map16(LoadU(in + p * 4), f);
            const __m128i kept = _mm_and_si128(fourth, LoadU(out + p * 4));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + p * 4),
                             _mm_or_si128(_mm_andnot_si128(fourth, mapped), kept));
        }
    } else {
        for (; p + 16 <= pixels; p += 16)
            for (size_t b = 0; b < 48; b += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + p * 3 + b),
                                 Map16(LoadU(in + p * 3 + b), f));
    }
    TablePixels(k.table, in, out, p, pixels, bytesPerPixel);
}

#define VOK_TARGET_AVX2 __attribute__((target("avx2")))

struct Avx2Form {
    __m256i weights, low;
    __m128i shift;
};

// Map8 and Map16 on two 128-bit lanes; every step stays within its lane, so
// the bytes come back in their order.
VOK_TARGET_AVX2 inline __m256i Map16Avx2(__m256i flipped, bool high, const Avx2Form &f) {
    const __m256i scaled =
        high ? _mm256_unpackhi_epi8(f.low, flipped) : _mm256_unpacklo_epi8(f.low, flipped);
    const __m256i x = _mm256_srai_epi16(scaled, 8);
    const __m256i lo =
        _mm256_sra_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(scaled, x), f.weights), f.shift);
    const __m256i hi =
        _mm256_sra_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(scaled, x), f.weights), f.shift);
    return _mm256_packs_epi32(lo, hi);
}

VOK_TARGET_AVX2 inline __m256i Map32Avx2(__m256i v, const Avx2Form &f) {
    const __m256i sign = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i flipped = _mm256_xor_si256(v, sign);
    return _mm256_xor_si256(
        _mm256_packs_epi16(Map16Avx2(flipped, false, f), Map16Avx2(flipped, true, f)), sign);
}

VOK_TARGET_AVX2 void ContrastSpanAvx2(const ContrastKernel &k, const uint8_t *in, uint8_t *out,
                                      size_t pixels, size_t bytesPerPixel) {
    const Avx2Form f{_mm256_set1_epi32(WeightPair(k)),
                     _mm256_set1_epi8(static_cast<char>(k.lowByte)), _mm_cvtsi32_si128(k.shift)};
    size_t p = 0;
    if (bytesPerPixel == 4) {
        const __m256i fourth = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
        for (; p + 8 <= pixels; p += 8) {
            const __m256i mapped =
                Map32Avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + p * 4)), f);
            const __m256i kept = _mm256_and_si256(
                fourth, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(out + p * 4)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + p * 4),
                                _mm256_or_si256(_mm256_andnot_si256(fourth, mapped), kept));
        }
    } else {
        for (; p + 32 <= pixels; p += 32)
            for (size_t b = 0; b < 96; b += 32)
                _mm256_storeu_si256(
                    reinterpret_cast<__m256i *>(out + p * 3 + b),
                    Map32Avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + p * 3 + b)),
                              f));
    }
    ContrastSpanSse2(k, in + p * bytesPerPixel, out + p * bytesPerPixel, pixels - p, bytesPerPixel);
}

}  // namespace

ContrastKernel MakeContrastKernel(int32_t value) {
    ContrastKernel k;
    k.table = ContrastTable(value);
    const int64_t center = static_cast<int64_t>(ContrastFactor(value) * (1 << kShift));
    for (int64_t d = 0; d <= kSearchRadius && !k.fixedPoint; ++d) {
        for (const int64_t m : {center - d, center + d}) {
            if (m < 0 || m >= (int64_t{1} << 23)) continue;
            int64_t lo = 0, hi = 0;
            OffsetRange(k.table, m, &lo, &hi);
            // The offset the lanes can add: j (M >> 8) for a byte j.
            const int64_t step = m >> 8;
            int64_t j = 0;
            if (step > 0 && lo > 0) j = (lo + step - 1) / step;
            if (lo > hi || j > 255 || j * step < lo || j * step > hi) continue;
            k.fixedPoint = true;
            k.multiplier = static_cast<int32_t>(m);
            k.lowByte = static_cast<int32_t>(j);
            k.offset = static_cast<int32_t>(j * step);
            k.shift = kShift;
            break;
        }
    }
    return k;
}

ContrastSpanFn ContrastSpanFor(const ContrastKernel &kernel, pixels::CpuLevel level) {
    if (!kernel.fixedPoint) return ContrastTableSpan;
    return level >= pixels::CpuLevel::Avx2 ? ContrastSpanAvx2 : ContrastSpanSse2;
}

void ContrastSpanPlain(const ContrastKernel &kernel, const uint8_t *in, uint8_t *out, size_t pixels,
                       size_t bytesPerPixel) {
    ContrastTableSpan(kernel, in, out, pixels, bytesPerPixel);
}

}  // namespace vok::effects
