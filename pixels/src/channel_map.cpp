#include "vok/pixels/channel_map.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cstring>

namespace vok::pixels {
namespace {

constexpr size_t kPatternBytes = 96;

ChannelMap SameForEveryChannel(const ChannelStep &step) {
    ChannelMap map;
    for (ChannelStep &channel : map.channel) channel = step;
    return map;
}

ChannelStep OffsetStep(int32_t offset) {
    ChannelStep step;
    if (offset >= 0)
        step.raise = static_cast<uint8_t>(offset);
    else
        step.lower = static_cast<uint8_t>(-offset);
    return step;
}

// The colour bytes of the pixels from `first` on, one byte at a time.
void MapPixelsPlain(const ChannelMap &map, size_t bytesPerPixel, const uint8_t *in, uint8_t *out,
                    size_t first, size_t pixels) {
    for (size_t p = first; p < pixels; ++p) {
        const size_t at = p * bytesPerPixel;
        out[at + 0] = MapByte(map, 0, in[at + 0]);
        out[at + 1] = MapByte(map, 1, in[at + 1]);
        out[at + 2] = MapByte(map, 2, in[at + 2]);
    }
}

struct Sse2Steps {
    __m128i raise, lower, low, high, flip;
};

// The 16 pattern bytes from `offset` on.
inline Sse2Steps LoadSse2Steps(const PreparedChannelMap &m, size_t offset) {
    return {_mm_load_si128(reinterpret_cast<const __m128i *>(m.raise + offset)),
            _mm_load_si128(reinterpret_cast<const __m128i *>(m.lower + offset)),
            _mm_load_si128(reinterpret_cast<const __m128i *>(m.low + offset)),
            _mm_load_si128(reinterpret_cast<const __m128i *>(m.high + offset)),
            _mm_load_si128(reinterpret_cast<const __m128i *>(m.flip + offset))};
}

// The steps of S (ChannelStepBits) in the order of MapByte; the others leave
// every byte as it is and are left out.
template <int S>
inline __m128i MapSse2(__m128i v, const Sse2Steps &s) {
    if (S & kRaiseStep) v = _mm_adds_epu8(v, s.raise);
    if (S & kLowerStep) v = _mm_subs_epu8(v, s.lower);
    if (S & kLowStep) v = _mm_max_epu8(v, s.low);
    if (S & kHighStep) v = _mm_min_epu8(v, s.high);
    if (S & kFlipStep) v = _mm_xor_si128(v, s.flip);
    return v;
}

inline __m128i LoadU(const uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
inline void StoreU(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// 32-bit pixels, four at a time; the result's fourth bytes are merged back.
template <int S>
inline void MapSpan32Sse2(const PreparedChannelMap &m, const uint8_t *in, uint8_t *out,
                          size_t pixels) {
    const Sse2Steps s = LoadSse2Steps(m, 0);
    const __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i *>(m.keep));
    size_t p = 0;
    for (; p + 4 <= pixels; p += 4) {
        const __m128i mapped = MapSse2<S>(LoadU(in + p * 4), s);
        const __m128i kept = _mm_and_si128(keep, LoadU(out + p * 4));
        StoreU(out + p * 4, _mm_or_si128(_mm_andnot_si128(keep, mapped), kept));
    }
    MapPixelsPlain(m.map, 4, in, out, p, pixels);
}

// 24-bit pixels, sixteen (48 bytes, one period of the pattern) at a time.
template <int S>
inline void MapSpan24Sse2(const PreparedChannelMap &m, const uint8_t *in, uint8_t *out,
                          size_t pixels) {
    const Sse2Steps s0 = LoadSse2Steps(m, 0), s1 = LoadSse2Steps(m, 16), s2 = LoadSse2Steps(m, 32);
    size_t p = 0;
    for (; p + 16 <= pixels; p += 16) {
        const size_t at = p * 3;
        const __m128i v0 = LoadU(in + at), v1 = LoadU(in + at + 16), v2 = LoadU(in + at + 32);
        StoreU(out + at, MapSse2<S>(v0, s0));
        StoreU(out + at + 16, MapSse2<S>(v1, s1));
        StoreU(out + at + 32, MapSse2<S>(v2, s2));
    }
    MapPixelsPlain(m.map, 3, in, out, p, pixels);
}

template <int S>
void MapSpanSse2(const PreparedChannelMap &m, const uint8_t *in, uint8_t *out, size_t pixels) {
    if (m.bytesPerPixel == 4)
        MapSpan32Sse2<S>(m, in, out, pixels);
    else
        MapSpan24Sse2<S>(m, in, out, pixels);
}

#if defined(__GNUC__)
#define VOK_TARGET_AVX2 __attribute__((target("avx2")))
#endif

struct Avx2Steps {
    __m256i raise, lower, low, high, flip;
};

VOK_TARGET_AVX2 inline Avx2Steps LoadAvx2Steps(const PreparedChannelMap &m, size_t offset) {
    return {_mm256_load_si256(reinterpret_cast<const __m256i *>(m.raise + offset)),
            _mm256_load_si256(reinterpret_cast<const __m256i *>(m.lower + offset)),
            _mm256_load_si256(reinterpret_cast<const __m256i *>(m.low + offset)),
            _mm256_load_si256(reinterpret_cast<const __m256i *>(m.high + offset)),
            _mm256_load_si256(reinterpret_cast<const __m256i *>(m.flip + offset))};
}

template <int S>
VOK_TARGET_AVX2 inline __m256i MapAvx2(__m256i v, const Avx2Steps &s) {
    if (S & kRaiseStep) v = _mm256_adds_epu8(v, s.raise);
    if (S & kLowerStep) v = _mm256_subs_epu8(v, s.lower);
    if (S & kLowStep) v = _mm256_max_epu8(v, s.low);
    if (S & kHighStep) v = _mm256_min_epu8(v, s.high);
    if (S & kFlipStep) v = _mm256_xor_si256(v, s.flip);
    return v;
}

VOK_TARGET_AVX2 inline __m256i LoadU256(const uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}
VOK_TARGET_AVX2 inline void StoreU256(uint8_t *p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}

// Spans this long or longer first take the pixels up to a 32-byte boundary
// of `out` apart (MapShortAvx2): the wide stores then never split a cache
// line, which costs more than the few pixels taken apart.
constexpr size_t kAlignFromPixels = 64;

// The pixels before the first one whose result byte lies on a 32-byte
// boundary: for 32-bit pixels only when `out` is 4-byte aligned (else none);
// for 24-bit ones the k < 32 with address + 3 k a multiple of 32 (3 x 11 is
// 1 modulo 32).
inline size_t HeadPixels(const uint8_t *out, size_t bytesPerPixel) {
    const size_t misalign = (0 - reinterpret_cast<uintptr_t>(out)) & 31;
    if (bytesPerPixel == 4) return (misalign & 3) == 0 ? misalign / 4 : 0;
    return (misalign * 11) & 31;
}

// Fewer pixels than one step of the wide loop (below 8 of 32 bits, 32 of 24
// bits: under 96 bytes): copied into a buffer of whole vectors, mapped there
// and copied back, which costs less than mapping them one byte at a time. The
// buffer starts at a pixel, so the pattern fits it; `in` is read whole before
// `out` is written, so the two may be the same memory.
template <int S>
VOK_TARGET_AVX2 void MapShortAvx2(const PreparedChannelMap &m, const uint8_t *in, uint8_t *out,
                                  size_t pixels) {
    if (pixels == 0) return;
    const size_t bytes = pixels * m.bytesPerPixel;
    alignas(32) uint8_t from[kPatternBytes] = {}, to[kPatternBytes] = {};
    std::memcpy(from, in, bytes);
    if (m.bytesPerPixel == 4) {
        std::memcpy(to, out, bytes);
        const __m256i keep = _mm256_load_si256(reinterpret_cast<const __m256i *>(m.keep));
        const __m256i mapped = MapAvx2<S>(
            _mm256_load_si256(reinterpret_cast<const __m256i *>(from)), LoadAvx2Steps(m, 0));
        _mm256_store_si256(
            reinterpret_cast<__m256i *>(to),
            _mm256_blendv_epi8(mapped, _mm256_load_si256(reinterpret_cast<const __m256i *>(to)),
                               keep));
    } else {
        for (size_t b = 0; b < bytes; b += 32)
            _mm256_store_si256(
                reinterpret_cast<__m256i *>(to + b),
                MapAvx2<S>(_mm256_load_si256(reinterpret_cast<const __m256i *>(from + b)),
                           LoadAvx2Steps(m, b)));
    }
    std::memcpy(out, to, bytes);
}

// 32-bit pixels, sixteen then eight at a time.
template <int S>
VOK_TARGET_AVX2 void MapSpan32Avx2(const PreparedChannelMap &m, const uint8_t *in, uint8_t *out,
                                   size_t pixels) {
    const Avx2Steps s = LoadAvx2Steps(m, 0);
    const __m256i keep = _mm256_load_si256(reinterpret_cast<const __m256i *>(m.keep));
    size_t p = 0;
    if (pixels >= kAlignFromPixels) {
        p = HeadPixels(out, 4);
        MapShortAvx2<S>(m, in, out, p);
    }
    for (; p + 16 <= pixels; p += 16) {
        const __m256i a = MapAvx2<S>(LoadU256(in + p * 4), s);
        const __m256i b = MapAvx2<S>(LoadU256(in + p * 4 + 32), s);
        const __m256i keptA = LoadU256(out + p * 4), keptB = LoadU256(out + p * 4 + 32);
        StoreU256(out + p * 4, _mm256_blendv_epi8(a, keptA, keep));
        StoreU256(out + p * 4 + 32, _mm256_blendv_epi8(b, keptB, keep));
    }
    if (p + 8 <= pixels) {
        const __m256i mapped = MapAvx2<S>(LoadU256(in + p * 4), s);
        StoreU256(out + p * 4, _mm256_blendv_epi8(mapped, LoadU256(out + p * 4), keep));
        p += 8;
    }
    MapShortAvx2<S>(m, in + p * 4, out + p * 4, pixels - p);
}

// 24-bit pixels, 32 (96 bytes, one period of the pattern) at a time. The
// pattern starts with channel 0 wherever a pixel starts, so the loop may
// begin at any pixel.
template <int S>
VOK_TARGET_AVX2 void MapSpan24Avx2(const PreparedChannelMap &m, const uint8_t *in, uint8_t *out,
                                   size_t pixels) {
    const Avx2Steps s0 = LoadAvx2Steps(m, 0), s1 = LoadAvx2Steps(m, 32), s2 = LoadAvx2Steps(m, 64);
    size_t p = 0;
    if (pixels >= kAlignFromPixels) {
        p = HeadPixels(out, 3);
        MapShortAvx2<S>(m, in, out, p);
    }
    for (; p + 32 <= pixels; p += 32) {
        const size_t at = p * 3;
        const __m256i v0 = LoadU256(in + at), v1 = LoadU256(in + at + 32),
                      v2 = LoadU256(in + at + 64);
        StoreU256(out + at, MapAvx2<S>(v0, s0));
        StoreU256(out + at + 32, MapAvx2<S>(v1, s1));
        StoreU256(out + at + 64, MapAvx2<S>(v2, s2));
    }
    MapShortAvx2<S>(m, in + p * 3, out + p * 3, pixels - p);
}

template <int S>
VOK_TARGET_AVX2 void MapSpanAvx2(const PreparedChannelMap &m, const uint8_t *in, uint8_t *out,
                                 size_t pixels) {
    if (m.bytesPerPixel == 4)
        MapSpan32Avx2<S>(m, in, out, pixels);
    else
        MapSpan24Avx2<S>(m, in, out, pixels);
}

// The step sets with a kernel of their own, narrowest first: the copy, the
// inversion, the offsets, the range, and every step.
constexpr int kStepSets[] = {0, kFlipStep, kRaiseStep | kLowerStep, kLowStep | kHighStep,
                             kRaiseStep | kLowerStep | kLowStep | kHighStep | kFlipStep};
constexpr size_t kStepSetCount = sizeof kStepSets / sizeof kStepSets[0];

constexpr ChannelMapSpanFn kSse2Spans[kStepSetCount] = {
    MapSpanSse2<kStepSets[0]>, MapSpanSse2<kStepSets[1]>, MapSpanSse2<kStepSets[2]>,
    MapSpanSse2<kStepSets[3]>, MapSpanSse2<kStepSets[4]>};
constexpr ChannelMapSpanFn kAvx2Spans[kStepSetCount] = {
    MapSpanAvx2<kStepSets[0]>, MapSpanAvx2<kStepSets[1]>, MapSpanAvx2<kStepSets[2]>,
    MapSpanAvx2<kStepSets[3]>, MapSpanAvx2<kStepSets[4]>};

// The first step set that holds every step of `steps`.
size_t StepSetOf(uint8_t steps) {
    size_t k = 0;
    while ((steps & ~kStepSets[k]) != 0) ++k;
    return k;
}

// The kernel of `level` for the map's steps, chosen once per span (a row or
// a run of a mask row), so no pixel pays for a test.
void MapSpanSse2Any(const PreparedChannelMap &m, const uint8_t *in, uint8_t *out, size_t pixels) {
    kSse2Spans[StepSetOf(m.steps)](m, in, out, pixels);
}

void MapSpanAvx2Any(const PreparedChannelMap &m, const uint8_t *in, uint8_t *out, size_t pixels) {
    kAvx2Spans[StepSetOf(m.steps)](m, in, out, pixels);
}

}  // namespace

ChannelMap IdentityMap() { return SameForEveryChannel(ChannelStep{}); }

ChannelMap InvertMap() {
    ChannelStep step;
    step.flip = 255;
    return SameForEveryChannel(step);
}

ChannelMap OffsetMap(int32_t blue, int32_t green, int32_t red) {
    ChannelMap map;
    map.channel[0] = OffsetStep(blue);
    map.channel[1] = OffsetStep(green);
    map.channel[2] = OffsetStep(red);
    return map;
}

ChannelMap RangeMap(uint8_t low, uint8_t high) {
    ChannelStep step;
    step.low = low;
    step.high = high;
    return SameForEveryChannel(step);
}

uint8_t MapByte(const ChannelMap &map, int channel, uint8_t v) {
    const ChannelStep &s = map.channel[channel];
    int32_t t = v + s.raise;
    if (t > 255) t = 255;
    t -= s.lower;
    if (t < 0) t = 0;
    if (t < s.low) t = s.low;
    if (t > s.high) t = s.high;
    return static_cast<uint8_t>(t ^ s.flip);
}

void PrepareChannelMap(const ChannelMap &map, size_t bytesPerPixel, PreparedChannelMap *prepared) {
    prepared->map = map;
    prepared->bytesPerPixel = bytesPerPixel;
    prepared->steps = 0;
    for (const ChannelStep &c : map.channel) {
        if (c.raise != 0) prepared->steps |= kRaiseStep;
        if (c.lower != 0) prepared->steps |= kLowerStep;
        if (c.low != 0) prepared->steps |= kLowStep;
        if (c.high != 255) prepared->steps |= kHighStep;
        if (c.flip != 0) prepared->steps |= kFlipStep;
    }
    for (size_t i = 0; i < kPatternBytes; ++i) {
        const size_t channel = i % bytesPerPixel;
        // The fourth byte of a 32-bit pixel maps to itself and is kept.
        const ChannelStep step = channel < 3 ? map.channel[channel] : ChannelStep{};
        prepared->raise[i] = step.raise;
        prepared->lower[i] = step.lower;
        prepared->low[i] = step.low;
        prepared->high[i] = step.high;
        prepared->flip[i] = step.flip;
        prepared->keep[i] = channel < 3 ? 0 : 0xFF;
    }
}

ChannelMapSpanFn ChannelMapSpanFor(CpuLevel level) {
    return level >= CpuLevel::Avx2 ? MapSpanAvx2Any : MapSpanSse2Any;
}

void MapSpanPlain(const PreparedChannelMap &map, const uint8_t *in, uint8_t *out, size_t pixels) {
    MapPixelsPlain(map.map, map.bytesPerPixel, in, out, 0, pixels);
}

}  // namespace vok::pixels
