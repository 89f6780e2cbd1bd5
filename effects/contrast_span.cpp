#include "contrast_span.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>

namespace vok::effects {
namespace {

// Multipliers tried on either side of factor x 2^(8 + s).
constexpr int64_t kSearchRadius = 64;
constexpr int32_t kLargestShift = 7;

// Floor and ceiling of n / d for d > 0, n of either sign.
int64_t FloorDiv(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

// The lowest j (0 .. 255) for which floor((256 x + j) m / 2^(16 + s)),
// clamped through 128 + y, equals the table at every byte; -1 when none.
// y grows with j, so each byte allows an interval of j: y >= lo holds from
// j = ceil(lo 2^(16+s) / m) - 256 x on, y <= hi up to ceil((hi + 1)
// 2^(16+s) / m) - 1 - 256 x.
int32_t LowestLowByte(const ByteTable &table, int64_t m, int32_t shift) {
    const int64_t unit = int64_t{1} << (16 + shift);
    int64_t first = 0, last = 255;
    for (int32_t b = 0; b < 256 && first <= last; ++b) {
        const int64_t x = b - 128, v = table[static_cast<size_t>(b)];
        // The y that give v: y <= -128 for 0, y >= 127 for 255, else v - 128.
        const bool bounded_below = v != 0, bounded_above = v != 255;
        const int64_t lo = v - 128, hi = v - 128;
        if (m == 0) {
            // y is 0 for every j.
            if ((bounded_below && 0 < lo) || (bounded_above && 0 > hi)) return -1;
            continue;
        }
        if (bounded_below) first = std::max(first, CeilDiv(lo * unit, m) - 256 * x);
        if (bounded_above) last = std::min(last, CeilDiv((hi + 1) * unit, m) - 1 - 256 * x);
    }
    return first <= last ? static_cast<int32_t>(first) : -1;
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

void TableBytes(const ByteTable &table, const uint8_t *in, uint8_t *out, size_t first,
                size_t bytes) {
    for (size_t k = first; k < bytes; ++k) out[k] = table[in[k]];
}

void ContrastTableSpan(const ContrastKernel &k, const uint8_t *in, uint8_t *out, size_t pixels,
                       size_t bytesPerPixel) {
    TablePixels(k.table, in, out, 0, pixels, bytesPerPixel);
}

struct Sse2Form {
    __m128i multiplier, low, shift, sign;
};

inline Sse2Form MakeSse2Form(const ContrastKernel &k) {
    return {_mm_set1_epi16(static_cast<int16_t>(k.multiplier)),
            _mm_set1_epi8(static_cast<char>(k.lowByte)), _mm_cvtsi32_si128(k.shift),
            _mm_set1_epi8(static_cast<char>(0x80))};
}

// 16 bytes. Flipped at bit 7 the bytes are x as signed bytes; placed over j
// they are the 16-bit 256 x + j. The signed pack saturates y to -128 .. 127,
// which flipped back at bit 7 is clamp(128 + y).
inline __m128i Map16(__m128i v, const Sse2Form &f) {
    const __m128i x = _mm_xor_si128(v, f.sign);
    const __m128i lo =
        _mm_sra_epi16(_mm_mulhi_epi16(_mm_unpacklo_epi8(f.low, x), f.multiplier), f.shift);
    const __m128i hi =
        _mm_sra_epi16(_mm_mulhi_epi16(_mm_unpackhi_epi8(f.low, x), f.multiplier), f.shift);
    return _mm_xor_si128(_mm_packs_epi16(lo, hi), f.sign);
}

inline __m128i LoadU(const uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// 32-bit pixels, four at a time, their fourth bytes kept.
inline void Contrast32Sse2(const ContrastKernel &k, const uint8_t *in, uint8_t *out,
                           size_t pixels) {
    const Sse2Form f = MakeSse2Form(k);
    const __m128i fourth = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    size_t p = 0;
    for (; p + 4 <= pixels; p += 4) {
        const __m128i mapped = Map16(LoadU(in + p * 4), f);
        const __m128i kept = _mm_and_si128(fourth, LoadU(out + p * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + p * 4),
                         _mm_or_si128(_mm_andnot_si128(fourth, mapped), kept));
    }
    TablePixels(k.table, in, out, p, pixels, 4);
}

// 24-bit rows hold colour bytes only, all with the same map: a stream of
// bytes, 16 at a time.
inline void ContrastBytesSse2(const ContrastKernel &k, const uint8_t *in, uint8_t *out,
                              size_t bytes) {
    const Sse2Form f = MakeSse2Form(k);
    size_t b = 0;
    for (; b + 16 <= bytes; b += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + b), Map16(LoadU(in + b), f));
    TableBytes(k.table, in, out, b, bytes);
}

void ContrastSpanSse2(const ContrastKernel &k, const uint8_t *in, uint8_t *out, size_t pixels,
                      size_t bytesPerPixel) {
    if (bytesPerPixel == 4)
        Contrast32Sse2(k, in, out, pixels);
    else
        ContrastBytesSse2(k, in, out, pixels * 3);
}

#define VOK_TARGET_AVX2 __attribute__((target("avx2")))

struct Avx2Form {
    __m256i multiplier, low, sign;
    __m128i shift;
};

// Map16 on two 128-bit lanes; every step stays within its lane, so the bytes
// come back in their order.
VOK_TARGET_AVX2 inline __m256i Map32Avx2(__m256i v, const Avx2Form &f) {
    const __m256i x = _mm256_xor_si256(v, f.sign);
    const __m256i lo =
        _mm256_sra_epi16(_mm256_mulhi_epi16(_mm256_unpacklo_epi8(f.low, x), f.multiplier), f.shift);
    const __m256i hi =
        _mm256_sra_epi16(_mm256_mulhi_epi16(_mm256_unpackhi_epi8(f.low, x), f.multiplier), f.shift);
    return _mm256_xor_si256(_mm256_packs_epi16(lo, hi), f.sign);
}

VOK_TARGET_AVX2 inline __m256i LoadU256(const uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// Spans of at least this many bytes first take the bytes up to a 32-byte
// boundary of `out` by the narrower path, so no wide store splits a cache
// line.
constexpr size_t kAlignFromBytes = 256;

inline size_t BytesToBoundary(const uint8_t *out) {
    return (0 - reinterpret_cast<uintptr_t>(out)) & 31;
}

VOK_TARGET_AVX2 void ContrastSpanAvx2(const ContrastKernel &k, const uint8_t *in, uint8_t *out,
                                      size_t pixels, size_t bytesPerPixel) {
    const Avx2Form f{_mm256_set1_epi16(static_cast<int16_t>(k.multiplier)),
                     _mm256_set1_epi8(static_cast<char>(k.lowByte)),
                     _mm256_set1_epi8(static_cast<char>(0x80)), _mm_cvtsi32_si128(k.shift)};
    if (bytesPerPixel == 4) {
        const __m256i fourth = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
        size_t p = 0;
        const size_t head = BytesToBoundary(out);
        if (pixels * 4 >= kAlignFromBytes && head % 4 == 0) {
            p = head / 4;
            Contrast32Sse2(k, in, out, p);
        }
        for (; p + 8 <= pixels; p += 8) {
            const __m256i mapped = Map32Avx2(LoadU256(in + p * 4), f);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + p * 4),
                                _mm256_blendv_epi8(mapped, LoadU256(out + p * 4), fourth));
        }
        Contrast32Sse2(k, in + p * 4, out + p * 4, pixels - p);
        return;
    }
    const size_t bytes = pixels * 3;
    size_t b = 0;
    if (bytes >= kAlignFromBytes) {
        b = BytesToBoundary(out);
        ContrastBytesSse2(k, in, out, b);
    }
    for (; b + 32 <= bytes; b += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + b), Map32Avx2(LoadU256(in + b), f));
    ContrastBytesSse2(k, in + b, out + b, bytes - b);
}

}  // namespace

ContrastKernel MakeContrastKernel(int32_t value) {
    ContrastKernel k;
    k.table = ContrastTable(value);
    const double factor = ContrastFactor(value);
    // The largest shift whose multipliers fit 15 bits gives the finest steps.
    for (int32_t shift = kLargestShift; shift >= 0 && !k.fixedPoint; --shift) {
        const int64_t center = static_cast<int64_t>(factor * static_cast<double>(1 << (8 + shift)));
        if (center > 32767) continue;
        for (int64_t d = 0; d <= kSearchRadius && !k.fixedPoint; ++d) {
            for (const int64_t m : {center - d, center + d}) {
                if (m < 0 || m > 32767) continue;
                const int32_t j = LowestLowByte(k.table, m, shift);
                if (j < 0) continue;
                k.fixedPoint = true;
                k.multiplier = static_cast<int32_t>(m);
                k.lowByte = j;
                k.shift = shift;
                break;
            }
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
