#include "grey_span.h"

#include <emmintrin.h>
#include <immintrin.h>

#include "tone_arithmetic.h"

#define VOK_TARGET(x) __attribute__((target(x)))
#define VOK_TARGET_AVX512 VOK_TARGET("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")

// GCC 12's AVX-512 intrinsics start their results from a deliberately
// undefined vector, which its flow analysis takes for an uninitialised read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace vok::effects {
namespace {

// 24-bit pixels in a 128-bit lane: four pixels' 12 bytes in the lane's
// bytes 0 to 11 (At) or 4 to 15 (Behind, loaded from four bytes before
// them). A lane's shuffle takes byte Base(lane) + 3 k + c of pixel k's
// channel c.
enum class LaneBytes { At, Behind };

constexpr int Base(LaneBytes lane) { return lane == LaneBytes::At ? 0 : 4; }

// The 16 bytes of a lane's shuffle: for each of its four 32-bit words,
// channel c of (c0, c1, c2, c3) (-1: zero) of its pixel.
VOK_TARGET("ssse3") inline __m128i LaneShuffle(LaneBytes lane, int c0, int c1, int c2, int c3) {
    alignas(16) int8_t bytes[16];
    for (int k = 0; k < 4; ++k) {
        const int channels[4] = {c0, c1, c2, c3};
        for (int j = 0; j < 4; ++j)
            bytes[4 * k + j] =
                static_cast<int8_t>(channels[j] < 0 ? -1 : Base(lane) + 3 * k + channels[j]);
    }
    return _mm_load_si128(reinterpret_cast<const __m128i *>(bytes));
}

VOK_TARGET("avx2")
inline __m256i LaneShuffles(LaneBytes low, LaneBytes high, int c0, int c1, int c2, int c3) {
    return _mm256_set_m128i(LaneShuffle(high, c0, c1, c2, c3), LaneShuffle(low, c0, c1, c2, c3));
}

// Four signed bytes, b0 lowest, as one 32-bit word.
constexpr int32_t SignedBytes(int b0, int b1, int b2, int b3) {
    return static_cast<int32_t>(static_cast<uint32_t>(b0 & 255) | (b1 & 255) << 8 |
                                (b2 & 255) << 16 | static_cast<uint32_t>(b3 & 255) << 24);
}

// Each grey as a formula struct: Plain is the formula of tone_arithmetic.h;
// Grey4 and Grey8 give it for four and eight pixels held as 32-bit words
// (blue in the low byte; the high byte is ignored), as 32-bit numbers;
// Grey8Lanes for eight 24-bit pixels in two lanes, by the shuffles that
// LanesOf makes once per span; Grey16Spread for sixteen pixels as the
// words (blue, green, red, green). Unless a formula says otherwise, the words'
// even bytes are the 16-bit pairs (blue, red), their odd bytes (green, high
// byte), whose multiply-adds give each pixel's weighted sums.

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

    // AVX2: each pixel's word laid out as the bytes (blue, green, red,
    // green), whose byte pairs one unsigned-by-signed multiply-add and one
    // multiply-add of the two sums take to
    //     S = 6 (19 B + 2 G) + 23 (13 R + 25 G),
    //     E = (37 B + 0 G) + 4 (-27 R - 76 G):
    // the pair sums lie within -26265 .. 9690, so none saturates, and both
    // are exact. One shuffle and four multiplies, where the pairs (blue,
    // red) and (green, 0) take two splits and six steps.
    VOK_TARGET("avx2") static __m256i Grey8Spread(__m256i bgrg) {
        const __m256i s = _mm256_madd_epi16(
            _mm256_maddubs_epi16(bgrg, _mm256_set1_epi32(SignedBytes(19, 2, 13, 25))),
            _mm256_set1_epi32((23 << 16) | 6));
        const __m256i e = _mm256_madd_epi16(
            _mm256_maddubs_epi16(bgrg, _mm256_set1_epi32(SignedBytes(37, 0, -27, -76))),
            _mm256_set1_epi32((4 << 16) | 1));
        const __m256i n = _mm256_add_epi32(s, _mm256_srai_epi32(e, 31));
        return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(0.001f)));
    }

    VOK_TARGET("avx2") static __m256i Grey8(__m256i pixels) {
        const __m256i bgrg = _mm256_setr_epi8(0, 1, 2, 1, 4, 5, 6, 5, 8, 9, 10, 9, 12, 13, 14, 13,
                                              0, 1, 2, 1, 4, 5, 6, 5, 8, 9, 10, 9, 12, 13, 14, 13);
        return Grey8Spread(_mm256_shuffle_epi8(pixels, bgrg));
    }

    // 24-bit lanes: one shuffle to the (blue, green, red, green) words.
    struct Lanes {
        __m256i bgrg;
    };
    VOK_TARGET("avx2") static Lanes LanesOf(LaneBytes low, LaneBytes high) {
        return {LaneShuffles(low, high, 0, 1, 2, 1)};
    }
    VOK_TARGET("avx2") static __m256i Grey8Lanes(__m256i v, const Lanes &lanes) {
        return Grey8Spread(_mm256_shuffle_epi8(v, lanes.bgrg));
    }

    // Grey8Spread for sixteen words.
    VOK_TARGET_AVX512 static __m512i Grey16Spread(__m512i bgrg) {
        const __m512i s = _mm512_madd_epi16(
            _mm512_maddubs_epi16(bgrg, _mm512_set1_epi32(SignedBytes(19, 2, 13, 25))),
            _mm512_set1_epi32((23 << 16) | 6));
        const __m512i e = _mm512_madd_epi16(
            _mm512_maddubs_epi16(bgrg, _mm512_set1_epi32(SignedBytes(37, 0, -27, -76))),
            _mm512_set1_epi32((4 << 16) | 1));
        const __m512i n = _mm512_add_epi32(s, _mm512_srai_epi32(e, 31));
        return _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(n), _mm512_set1_ps(0.001f)));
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

    // 24-bit lanes: two shuffles to the (blue, red) and (green, 0) pairs.
    struct Lanes {
        __m256i even, odd;
    };
    VOK_TARGET("avx2") static Lanes LanesOf(LaneBytes low, LaneBytes high) {
        return {LaneShuffles(low, high, 0, -1, 2, -1), LaneShuffles(low, high, 1, -1, -1, -1)};
    }
    VOK_TARGET("avx2") static __m256i Grey8Lanes(__m256i v, const Lanes &lanes) {
        return Grey8Pairs(_mm256_shuffle_epi8(v, lanes.even), _mm256_shuffle_epi8(v, lanes.odd));
    }

    // The bytes (blue, green, red, green) of each word by the byte weights
    // (wb, wg, wr, 0): one unsigned-by-signed multiply-add gives the pairs
    // wb B + wg G and wr R, at most 6 x 255, and one multiply-add their sum t.
    VOK_TARGET_AVX512 static __m512i Grey16Spread(__m512i bgrg) {
        const __m512i t = _mm512_madd_epi16(
            _mm512_maddubs_epi16(
                bgrg, _mm512_set1_epi32(SignedBytes(WeightBlue, WeightGreen, WeightRed, 0))),
            _mm512_set1_epi32((1 << 16) | 1));
        return _mm512_srli_epi32(_mm512_mulhi_epu16(t, _mm512_set1_epi32(Multiplier)), Shift);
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

VOK_TARGET("avx2") inline void StoreU256(uint8_t *p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}

// The grey of each word in its three low bytes, the high byte 0.
VOK_TARGET("avx2") inline __m256i SpreadGrey8(__m256i grey) {
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1,
                                            0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
    return _mm256_shuffle_epi8(grey, spread);
}

// Spans this long or longer first take the pixels up to a 32-byte boundary
// of `out` by the narrower path, so no wide store splits a cache line.
constexpr size_t kAlignFromPixels = 64;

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
        StoreU256(out + p * 4, _mm256_blendv_epi8(grey, LoadU256(out + p * 4), fourth));
    }
    GreySpan32Sse2<F>(in + p * 4, out + p * 4, pixels - p);
}

// 24 bits, eight pixels a step, four in each 128-bit lane (LaneBytes): the
// formula's shuffles spread them into its 32-bit words; the greys, packed
// to 12 bytes at the bottom of each lane, are joined by one dword
// permutation into the step's 24 bytes, followed by 8 bytes of no meaning.
template <typename F>
VOK_TARGET("avx2")
inline __m256i GreyStep24(__m256i v, const typename F::Lanes &lanes) {
    const __m256i pack = _mm256_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1, 0,
                                          0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(F::Grey8Lanes(v, lanes), pack), join);
}

// Two 16-byte loads as the low and high lane.
VOK_TARGET("avx2") inline __m256i LoadLanes(const uint8_t *low, const uint8_t *high) {
    return _mm256_set_m128i(LoadU(high), LoadU(low));
}

// Spans of kWide24Pixels or more, every load and store inside the span:
//   - pixels 0 to 7 from two loads at their own bytes (At, At), stored
//     whole (its last 8 bytes written again by the steps after it);
//   - from pixel 8 while p + 11 <= pixels: one 32-byte load from four bytes
//     before the pixels (Behind, At), stored whole;
//   - the same step at pixels - 16, then the last eight pixels from two
//     loads four bytes before their halves (Behind, Behind), of which
//     exactly the 24 bytes are stored.
// Each step's 8 bytes of no meaning are written again by a later step, and
// overlapping steps write the same greys. (The 24-byte steps cross lines
// whatever their start, so the stores are not aligned.)
constexpr size_t kWide24Pixels = 18;

template <typename F>
VOK_TARGET("avx2")
void GreySpan24Avx2(const uint8_t *in, uint8_t *out, size_t pixels) {
    if (pixels < kWide24Pixels) return GreySpan24Ssse3<F>(in, out, pixels);
    using Lanes = typename F::Lanes;
    const Lanes first = F::LanesOf(LaneBytes::At, LaneBytes::At);
    const Lanes inner = F::LanesOf(LaneBytes::Behind, LaneBytes::At);
    const Lanes closing = F::LanesOf(LaneBytes::Behind, LaneBytes::Behind);
    auto innerStep = [&](size_t p) VOK_TARGET("avx2") {
        StoreU256(out + p * 3, GreyStep24<F>(LoadU256(in + p * 3 - 4), inner));
    };
    StoreU256(out, GreyStep24<F>(LoadLanes(in, in + 12), first));
    for (size_t p = 8; p + 11 <= pixels; p += 8) innerStep(p);
    innerStep(pixels - 16);
    const size_t last = (pixels - 8) * 3;
    const __m256i tail = GreyStep24<F>(LoadLanes(in + last - 4, in + last + 8), closing);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + last), _mm256_castsi256_si128(tail));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + last + 16),
                     _mm256_extracti128_si256(tail, 1));
}

template <typename F>
VOK_TARGET("avx2")
void GreySpanAvx2(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel) {
    if (bytesPerPixel == 4)
        GreySpan32Avx2<F>(in, out, pixels);
    else
        GreySpan24Avx2<F>(in, out, pixels);
}

// AVX-512 for 24 bits, sixteen pixels (48 bytes) a step: one byte
// permutation takes each pixel's bytes at 3 k to the word (blue, green,
// red, green) of Grey16Spread, one more each grey from its word's low byte
// to the pixel's three bytes. While a whole 64-byte load and store lie
// within the span, a step stores 64 bytes, the last 16 of no meaning, which
// the next step writes again; the steps after that load and store under
// masks of their own bytes. (Masked stores into memory outside the cache
// took half as long again as whole ones here, so they are kept for the
// span's end; for the same reason 32-bit spans, whose fourth bytes would
// need them, stay on the AVX2 path, which is as fast there.)
struct GreyPermutations24 {
    uint8_t gather[64], scatter[64];
};
constexpr GreyPermutations24 MakeGreyPermutations24() {
    GreyPermutations24 p{};
    const int spread[4] = {0, 1, 2, 1};
    for (int b = 0; b < 64; ++b) {
        p.gather[b] = static_cast<uint8_t>(3 * (b / 4) + spread[b % 4]);
        p.scatter[b] = static_cast<uint8_t>(4 * (b / 3));
    }
    return p;
}
// Made once, at compile time: a span is a row.
alignas(64) constexpr GreyPermutations24 kGreyPermutations24 = MakeGreyPermutations24();

template <typename F>
VOK_TARGET_AVX512 void GreySpan24Avx512(const uint8_t *in, uint8_t *out, size_t pixels) {
    const __m512i toWords = _mm512_loadu_si512(kGreyPermutations24.gather),
                  toBytes = _mm512_loadu_si512(kGreyPermutations24.scatter);
    auto grey = [&](__m512i v) VOK_TARGET_AVX512 {
        return _mm512_permutexvar_epi8(toBytes,
                                       F::Grey16Spread(_mm512_permutexvar_epi8(toWords, v)));
    };
    const size_t bytes = pixels * 3;
    size_t b = 0;
    for (; b + 64 <= bytes; b += 48) _mm512_storeu_si512(out + b, grey(_mm512_loadu_si512(in + b)));
    for (; b < bytes; b += 48) {
        const size_t left = bytes - b;
        const __mmask64 own = left >= 48 ? 0xFFFFFFFFFFFFull : (uint64_t{1} << left) - 1;
        _mm512_mask_storeu_epi8(out + b, own, grey(_mm512_maskz_loadu_epi8(own, in + b)));
    }
}

template <typename F>
VOK_TARGET_AVX512 void GreySpanAvx512(const uint8_t *in, uint8_t *out, size_t pixels,
                                      size_t bytesPerPixel) {
    if (bytesPerPixel == 4)
        GreySpan32Avx2<F>(in, out, pixels);
    else
        GreySpan24Avx512<F>(in, out, pixels);
}

template <typename F>
GreySpanFn SpanOf(pixels::CpuLevel level) {
    if (level >= pixels::CpuLevel::Avx512) return GreySpanAvx512<F>;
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
