#include "blend_span.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cstring>

#include "vok/pixels/streamed_rows.h"

namespace vok::effects {
namespace {

inline uint8_t BlendByte(uint8_t fill, uint8_t in, int32_t take, int32_t keep) {
    return static_cast<uint8_t>((fill * take + in * keep) >> 8);
}

// The pixels from `first` on; with FourthFromIn the fourth byte of 32-bit
// pixels is copied from `in`, otherwise `out` keeps it.
template <bool FourthFromIn>
void BlendPixelsPlain(const uint8_t *fill, const uint8_t *in, uint8_t *out, size_t first,
                      size_t pixels, size_t bytesPerPixel, int32_t take, int32_t keep) {
    for (size_t p = first; p < pixels; ++p) {
        const size_t at = p * bytesPerPixel;
        out[at + 0] = BlendByte(fill[at + 0], in[at + 0], take, keep);
        out[at + 1] = BlendByte(fill[at + 1], in[at + 1], take, keep);
        out[at + 2] = BlendByte(fill[at + 2], in[at + 2], take, keep);
        if (FourthFromIn && bytesPerPixel == 4) out[at + 3] = in[at + 3];
    }
}

// 24-bit rows hold colour bytes only, all blended alike: bytes from `first`
// on.
void BlendBytesPlain(const uint8_t *fill, const uint8_t *in, uint8_t *out, size_t first,
                     size_t bytes, int32_t take, int32_t keep) {
    for (size_t b = first; b < bytes; ++b) out[b] = BlendByte(fill[b], in[b], take, keep);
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

// `bytes` colour bytes of 24-bit rows, 16 at a time.
inline void BlendBytesSse2(const uint8_t *fill, const uint8_t *in, uint8_t *out, size_t bytes,
                           int32_t take, int32_t keep) {
    const __m128i t = _mm_set1_epi16(static_cast<int16_t>(take));
    const __m128i k = _mm_set1_epi16(static_cast<int16_t>(keep));
    size_t b = 0;
    for (; b + 16 <= bytes; b += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + b),
                         Blend16(LoadU(fill + b), LoadU(in + b), t, k));
    BlendBytesPlain(fill, in, out, b, bytes, take, keep);
}

template <bool FourthFromIn>
inline void BlendSpanSse2T(const uint8_t *fill, const uint8_t *in, uint8_t *out, size_t pixels,
                           size_t bytesPerPixel, int32_t take, int32_t keep) {
    const __m128i t = _mm_set1_epi16(static_cast<int16_t>(take));
    const __m128i k = _mm_set1_epi16(static_cast<int16_t>(keep));
    size_t p = 0;
    if (bytesPerPixel == 4) {
        const __m128i fourth = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
        for (; p + 4 <= pixels; p += 4) {
            const size_t at = p * 4;
            const __m128i source = LoadU(in + at);
            const __m128i blended = Blend16(LoadU(fill + at), source, t, k);
            const __m128i kept = _mm_and_si128(fourth, FourthFromIn ? source : LoadU(out + at));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at),
                             _mm_or_si128(_mm_andnot_si128(fourth, blended), kept));
        }
        BlendPixelsPlain<FourthFromIn>(fill, in, out, p, pixels, 4, take, keep);
        return;
    }
    BlendBytesSse2(fill, in, out, pixels * 3, take, keep);
}

void BlendSpanSse2(const uint8_t *fill, const uint8_t *in, uint8_t *out, size_t pixels,
                   size_t bytesPerPixel, int32_t take, int32_t keep) {
    BlendSpanSse2T<false>(fill, in, out, pixels, bytesPerPixel, take, keep);
}

void BlendOverSourceSse2(const uint8_t *fill, const uint8_t *in, uint8_t *out, size_t pixels,
                         size_t bytesPerPixel, int32_t take, int32_t keep) {
    BlendSpanSse2T<true>(fill, in, out, pixels, bytesPerPixel, take, keep);
}

#define VOK_TARGET_AVX2 __attribute__((target("avx2")))

VOK_TARGET_AVX2 inline __m256i LoadU256(const uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// Blend16 on two 128-bit lanes; every step stays within its lane.
VOK_TARGET_AVX2 inline __m256i Blend32(__m256i f, __m256i i, __m256i take, __m256i keep) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(f, zero), take),
                                        _mm256_mullo_epi16(_mm256_unpacklo_epi8(i, zero), keep));
    const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(f, zero), take),
                                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(i, zero), keep));
    return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
}

// Blend32 by byte pairs, for weights that fit a byte each (all but take or
// keep 256): with the bytes flipped at bit 7 to signed f - 128 and i - 128,
// one unsigned-by-signed multiply-add of each pair gives
//     m = take (f - 128) + keep (i - 128),
// so the sum f take + i keep is m + 128 (take + keep). |m| <= 128 x 256 stays
// within 16 bits and the pair sum never saturates. With the bias
// c = 128 (take + keep - 256), the result (m + 128 (take + keep)) >> 8 is
// ((m + c) >> 8) + 128, and m + c lies in -32768 .. 255 (take + keep) - 32768,
// within 16 bits: the signed pack of (m + c) >> 8, flipped back at bit 7.
// (BlendWeightsFor gives take + keep 256, c = 0, or 255, c = -128.)
struct Avx2PairWeights {
    __m256i weights;  // (take, keep) in every byte pair
    __m256i bias;     // c
    __m256i sign;
};

VOK_TARGET_AVX2 inline __m256i BlendPairs32(__m256i f, __m256i i, const Avx2PairWeights &w) {
    const __m256i sf = _mm256_xor_si256(f, w.sign), si = _mm256_xor_si256(i, w.sign);
    const __m256i lo = _mm256_srai_epi16(
        _mm256_add_epi16(_mm256_maddubs_epi16(w.weights, _mm256_unpacklo_epi8(sf, si)), w.bias), 8);
    const __m256i hi = _mm256_srai_epi16(
        _mm256_add_epi16(_mm256_maddubs_epi16(w.weights, _mm256_unpackhi_epi8(sf, si)), w.bias), 8);
    return _mm256_xor_si256(_mm256_packs_epi16(lo, hi), w.sign);
}

// Blend32 for two even weights: with take = 2^k t and keep = 2^k k, k >= 1
// chosen so that t and k are at most 127, (f take + i keep) >> 8 is
// (f t + i k) >> (8 - k). One multiply-add of each (fill, source) byte pair,
// unsigned bytes by the signed weights, gives f t + i k, at most
// 255 x 256 / 2^k <= 32640, so it never saturates; the shift and an
// unsigned pack give the byte. No sign flips, no bias: five steps fewer than
// BlendPairs32. EvenPairWeightsFor finds k.
struct Avx2EvenWeights {
    __m256i weights;  // (t, k) in every byte pair
    __m128i shift;    // 8 - k
};

// True, with the form in *w, when take and keep are both even. REQUIRES:
// take + keep <= 256.
VOK_TARGET_AVX2 inline bool EvenPairWeightsFor(int32_t take, int32_t keep, Avx2EvenWeights *w) {
    if ((take | keep) & 1) return false;
    int32_t k = 1;
    while (take >> k > 127 || keep >> k > 127) ++k;  // take 256 or keep 256 only: k = 2
    w->weights = _mm256_set1_epi16(static_cast<int16_t>(((keep >> k) << 8) | (take >> k)));
    w->shift = _mm_cvtsi32_si128(8 - k);
    return true;
}

VOK_TARGET_AVX2 inline __m256i BlendEvenPairs32(__m256i f, __m256i i, const Avx2EvenWeights &w) {
    const __m256i lo =
        _mm256_srl_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(f, i), w.weights), w.shift);
    const __m256i hi =
        _mm256_srl_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(f, i), w.weights), w.shift);
    return _mm256_packus_epi16(lo, hi);
}

// The wide loops ask for the fill's and the source's lines this far ahead
// of the ones they read: a blended run reads two rows beside the result it
// writes, and the processors' own prefetchers, which stop at every 4 KiB
// page, bring those lines in late. Past the run's end the fill's next row
// and the source's copied tail are what comes next anyway; a prefetch never
// faults, so addresses beyond the rows cost a little bandwidth at most.
constexpr uintptr_t kBlendPrefetchBytes = 2048;

inline void PrefetchAhead(const uint8_t *at) {
    _mm_prefetch(
        reinterpret_cast<const char *>(reinterpret_cast<uintptr_t>(at) + kBlendPrefetchBytes),
        _MM_HINT_T0);
}

enum class Avx2Form { Words, Pairs, EvenPairs };

// A result store of the wide loops: streaming (past the cache) when `stream`,
// which REQUIRES `to` 32-byte aligned, else ordinary.
VOK_TARGET_AVX2 inline void StoreResult(bool stream, uint8_t *to, __m256i v) {
    if (stream)
        _mm256_stream_si256(reinterpret_cast<__m256i *>(to), v);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), v);
}

// Runs of at least this many bytes first take the bytes up to a 32-byte
// boundary of `out` by the SSE2 path, so no wide store splits a cache line.
constexpr size_t kAlignFromBytes = 256;

// The AVX2 span by Blend32 (Words), BlendPairs32 (Pairs; REQUIRES: take and
// keep <= 255) or BlendEvenPairs32 (EvenPairs; REQUIRES: take and keep even).
template <bool FourthFromIn, Avx2Form Form, bool Streamed>
VOK_TARGET_AVX2 void BlendSpanAvx2T(const uint8_t *fill, const uint8_t *in, uint8_t *out,
                                    size_t pixels, size_t bytesPerPixel, int32_t take,
                                    int32_t keep) {
    const __m256i t = _mm256_set1_epi16(static_cast<int16_t>(take));
    const __m256i k = _mm256_set1_epi16(static_cast<int16_t>(keep));
    const Avx2PairWeights w{_mm256_set1_epi16(static_cast<int16_t>((keep << 8) | (take & 255))),
                            _mm256_set1_epi16(static_cast<int16_t>(128 * (take + keep - 256))),
                            _mm256_set1_epi8(static_cast<char>(0x80))};
    Avx2EvenWeights even{};
    if (Form == Avx2Form::EvenPairs) EvenPairWeightsFor(take, keep, &even);
    auto blend = [&](__m256i f, __m256i i) VOK_TARGET_AVX2 {
        if (Form == Avx2Form::EvenPairs) return BlendEvenPairs32(f, i, even);
        return Form == Avx2Form::Pairs ? BlendPairs32(f, i, w) : Blend32(f, i, t, k);
    };
    const size_t head = (0 - reinterpret_cast<uintptr_t>(out)) & 31;
    if (bytesPerPixel == 4) {
        size_t p = 0;
        if (pixels * 4 >= kAlignFromBytes && head % 4 == 0) {
            p = head / 4;
            BlendSpanSse2T<FourthFromIn>(fill, in, out, p, 4, take, keep);
        }
        const __m256i fourth = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
        const bool stream = Streamed && (reinterpret_cast<uintptr_t>(out + p * 4) & 31) == 0;
        for (; p + 8 <= pixels; p += 8) {
            const size_t at = p * 4;
            PrefetchAhead(fill + at);
            PrefetchAhead(in + at);
            const __m256i source = LoadU256(in + at);
            const __m256i blended = blend(LoadU256(fill + at), source);
            StoreResult(
                stream, out + at,
                _mm256_blendv_epi8(blended, FourthFromIn ? source : LoadU256(out + at), fourth));
        }
        BlendSpanSse2T<FourthFromIn>(fill + p * 4, in + p * 4, out + p * 4, pixels - p, 4, take,
                                     keep);
        return;
    }
    // 24 bits: a stream of colour bytes, 32 at a time from the boundary on;
    // the bytes before it and the last ones by the SSE2 stream (whole pixels
    // are not needed, every byte is blended alike).
    const size_t bytes = pixels * 3;
    size_t b = 0;
    if (bytes >= kAlignFromBytes) {
        b = head;
        BlendBytesSse2(fill, in, out, b, take, keep);
    }
    const bool stream = Streamed && (reinterpret_cast<uintptr_t>(out + b) & 31) == 0;
    for (; b + 32 <= bytes; b += 32) {
        PrefetchAhead(fill + b);
        PrefetchAhead(in + b);
        StoreResult(stream, out + b, blend(LoadU256(fill + b), LoadU256(in + b)));
    }
    BlendBytesSse2(fill + b, in + b, out + b, bytes - b, take, keep);
}

// The even pairs for two even weights (opacity 0.5 among them), else the
// pairs unless a weight is 256.
template <bool FourthFromIn, bool Streamed = false>
VOK_TARGET_AVX2 void BlendSpanAvx2Any(const uint8_t *fill, const uint8_t *in, uint8_t *out,
                                      size_t pixels, size_t bytesPerPixel, int32_t take,
                                      int32_t keep) {
    if (((take | keep) & 1) == 0)
        BlendSpanAvx2T<FourthFromIn, Avx2Form::EvenPairs, Streamed>(fill, in, out, pixels,
                                                                    bytesPerPixel, take, keep);
    else if (take <= 255 && keep <= 255)
        BlendSpanAvx2T<FourthFromIn, Avx2Form::Pairs, Streamed>(fill, in, out, pixels,
                                                                bytesPerPixel, take, keep);
    else
        BlendSpanAvx2T<FourthFromIn, Avx2Form::Words, Streamed>(fill, in, out, pixels,
                                                                bytesPerPixel, take, keep);
}

VOK_TARGET_AVX2 void BlendSpanAvx2(const uint8_t *fill, const uint8_t *in, uint8_t *out,
                                   size_t pixels, size_t bytesPerPixel, int32_t take,
                                   int32_t keep) {
    BlendSpanAvx2Any<false>(fill, in, out, pixels, bytesPerPixel, take, keep);
}

VOK_TARGET_AVX2 void BlendOverSourceAvx2(const uint8_t *fill, const uint8_t *in, uint8_t *out,
                                         size_t pixels, size_t bytesPerPixel, int32_t take,
                                         int32_t keep) {
    BlendSpanAvx2Any<true>(fill, in, out, pixels, bytesPerPixel, take, keep);
}

VOK_TARGET_AVX2 void BlendOverSourceStreamedAvx2(const uint8_t *fill, const uint8_t *in,
                                                 uint8_t *out, size_t pixels, size_t bytesPerPixel,
                                                 int32_t take, int32_t keep) {
    BlendSpanAvx2Any<true, true>(fill, in, out, pixels, bytesPerPixel, take, keep);
}

#define VOK_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))

// GCC 12's AVX-512 intrinsics start their results from a deliberately
// undefined vector, which its flow analysis takes for an uninitialised read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// BlendPairs32 and BlendEvenPairs32 on four 128-bit lanes.
VOK_TARGET_AVX512 inline __m512i BlendPairs64(__m512i f, __m512i i, __m512i weights, __m512i bias) {
    const __m512i sign = _mm512_set1_epi8(static_cast<char>(0x80));
    const __m512i sf = _mm512_xor_si512(f, sign), si = _mm512_xor_si512(i, sign);
    const __m512i lo = _mm512_srai_epi16(
        _mm512_add_epi16(_mm512_maddubs_epi16(weights, _mm512_unpacklo_epi8(sf, si)), bias), 8);
    const __m512i hi = _mm512_srai_epi16(
        _mm512_add_epi16(_mm512_maddubs_epi16(weights, _mm512_unpackhi_epi8(sf, si)), bias), 8);
    return _mm512_xor_si512(_mm512_packs_epi16(lo, hi), sign);
}

VOK_TARGET_AVX512 inline __m512i BlendEvenPairs64(__m512i f, __m512i i, __m512i weights,
                                                  __m128i shift) {
    const __m512i lo =
        _mm512_srl_epi16(_mm512_maddubs_epi16(_mm512_unpacklo_epi8(f, i), weights), shift);
    const __m512i hi =
        _mm512_srl_epi16(_mm512_maddubs_epi16(_mm512_unpackhi_epi8(f, i), weights), shift);
    return _mm512_packus_epi16(lo, hi);
}

// The blend over a copy of the source at the AVX-512 level, 64 bytes a step
// (sixteen 32-bit pixels, whose fourth bytes a register blend takes from
// the source, or 64 colour bytes), through the cache: a row in the cache
// some 1.7 times as fast as by the AVX2 loop (a 2048 x 2048 kernel a tenth
// to a fifth faster; from the memory at 4096 the same). Streamed results
// keep the AVX2 loops. Runs
// of kAlignFromBytes or more first take the bytes up to a 64-byte boundary
// of `out` by the narrower loops, so no store splits a cache line; the bytes
// after the last whole step go by them as well. Weights of 256
// (the Words form) go to the AVX2 loop whole.
template <Avx2Form Form>
VOK_TARGET_AVX512 void BlendOverSourceAvx512T(const uint8_t *fill, const uint8_t *in, uint8_t *out,
                                              size_t pixels, size_t bytesPerPixel, int32_t take,
                                              int32_t keep) {
    const __m512i pairs = _mm512_set1_epi16(static_cast<int16_t>((keep << 8) | (take & 255)));
    const __m512i bias = _mm512_set1_epi16(static_cast<int16_t>(128 * (take + keep - 256)));
    Avx2EvenWeights even{};
    if (Form == Avx2Form::EvenPairs) EvenPairWeightsFor(take, keep, &even);
    const __m512i evenWeights = _mm512_broadcast_i32x4(_mm256_castsi256_si128(even.weights));
    // The fourth bytes of 32-bit pixels; no bit of a 24-bit step.
    const __mmask64 fourth = bytesPerPixel == 4 ? 0x8888888888888888ull : 0;
    // Bytes from..to - 1 by the narrower loops: 24-bit ones as a stream of
    // colour bytes, 32-bit ones as whole pixels.
    auto narrower = [&](size_t from, size_t to) VOK_TARGET_AVX512 {
        if (bytesPerPixel == 3)
            BlendBytesSse2(fill + from, in + from, out + from, to - from, take, keep);
        else
            BlendSpanAvx2T<true, Form, false>(fill + from, in + from, out + from, (to - from) / 4,
                                              4, take, keep);
    };
    const size_t bytes = pixels * bytesPerPixel;
    size_t b = 0;
    if (bytes >= kAlignFromBytes) {
        const size_t head = (0 - reinterpret_cast<uintptr_t>(out)) & 63;
        if (head % 4 == 0 || bytesPerPixel == 3) b = head;
    }
    narrower(0, b);
    for (; b + 64 <= bytes; b += 64) {
        PrefetchAhead(fill + b);
        PrefetchAhead(in + b);
        const __m512i f = _mm512_loadu_si512(fill + b), i = _mm512_loadu_si512(in + b);
        const __m512i blended = Form == Avx2Form::EvenPairs
                                    ? BlendEvenPairs64(f, i, evenWeights, even.shift)
                                    : BlendPairs64(f, i, pairs, bias);
        _mm512_storeu_si512(out + b, _mm512_mask_blend_epi8(fourth, blended, i));
    }
    narrower(b, bytes);
}

VOK_TARGET_AVX512 void BlendOverSourceAvx512(const uint8_t *fill, const uint8_t *in, uint8_t *out,
                                             size_t pixels, size_t bytesPerPixel, int32_t take,
                                             int32_t keep) {
    if (((take | keep) & 1) == 0)
        BlendOverSourceAvx512T<Avx2Form::EvenPairs>(fill, in, out, pixels, bytesPerPixel, take,
                                                    keep);
    else if (take <= 255 && keep <= 255)
        BlendOverSourceAvx512T<Avx2Form::Pairs>(fill, in, out, pixels, bytesPerPixel, take, keep);
    else
        BlendOverSourceAvx2(fill, in, out, pixels, bytesPerPixel, take, keep);
}

}  // namespace

BlendSpanFn BlendSpanFor(pixels::CpuLevel level) {
    return level >= pixels::CpuLevel::Avx2 ? BlendSpanAvx2 : BlendSpanSse2;
}

BlendSpanFn BlendOverSourceSpanFor(pixels::CpuLevel level) {
    if (level >= pixels::CpuLevel::Avx512) return BlendOverSourceAvx512;
    return level >= pixels::CpuLevel::Avx2 ? BlendOverSourceAvx2 : BlendOverSourceSse2;
}

BlendSpanFn BlendOverSourceStreamedSpanFor(pixels::CpuLevel level) {
    return level >= pixels::CpuLevel::Avx2 ? BlendOverSourceStreamedAvx2 : BlendOverSourceSse2;
}

void BlendRowOverSource(BlendSpanFn overSource, const uint8_t *fill, const uint8_t *in,
                        uint8_t *out, size_t width, size_t first, size_t count,
                        size_t bytesPerPixel, int32_t take, int32_t keep, bool streamed) {
    const size_t start = first * bytesPerPixel, end = (first + count) * bytesPerPixel;
    CopySourceRow(in, out, start, streamed);
    overSource(fill, in + start, out + start, count, bytesPerPixel, take, keep);
    CopySourceRow(in + end, out + end, width * bytesPerPixel - end, streamed);
}

void CopySourceRow(const uint8_t *in, uint8_t *out, size_t bytes, bool streamed) {
    if (streamed)
        pixels::StreamRow(in, out, bytes);
    else
        pixels::CopyRow(in, out, bytes);
}

void BlendSpanPlain(const uint8_t *fill, const uint8_t *in, uint8_t *out, size_t pixels,
                    size_t bytesPerPixel, int32_t take, int32_t keep) {
    BlendPixelsPlain<false>(fill, in, out, 0, pixels, bytesPerPixel, take, keep);
}

}  // namespace vok::effects
