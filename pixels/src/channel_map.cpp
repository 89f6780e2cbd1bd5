#include "vok/pixels/channel_map.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cstring>

namespace vok::pixels {
namespace {

// The common period of the 24- and 32-bit patterns, and the bytes of each
// prepared pattern (one period and one vector more).
constexpr size_t kPatternBytes = 96;
constexpr size_t kPreparedBytes = sizeof PreparedChannelMap{}.raise;
static_assert(kPreparedBytes >= kPatternBytes + 32, "a vector from any phase of the period");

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

// The 32 pattern bytes from `offset` on (any offset below kPatternBytes);
// the compiler drops the loads of the steps a kernel leaves out.
VOK_TARGET_AVX2 inline Avx2Steps LoadAvx2Steps(const PreparedChannelMap &m, size_t offset) {
    auto at = [offset](const uint8_t *pattern) VOK_TARGET_AVX2 {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pattern + offset));
    };
    return {at(m.raise), at(m.lower), at(m.low), at(m.high), at(m.flip)};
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

// Spans shorter than one vector (under 32 bytes: below 8 pixels of 32 bits,
// 11 of 24 bits): copied into a vector's buffer, mapped there and copied
// back. The buffer starts at a pixel, so the pattern fits it; `in` is read
// whole before `out` is written, so the two may be the same memory.
template <int S>
VOK_TARGET_AVX2 void MapShortAvx2(const PreparedChannelMap &m, const uint8_t *in, uint8_t *out,
                                  size_t bytes) {
    alignas(32) uint8_t from[32] = {}, to[32] = {};
    std::memcpy(from, in, bytes);
    std::memcpy(to, out, bytes);
    __m256i mapped =
        MapAvx2<S>(_mm256_load_si256(reinterpret_cast<const __m256i *>(from)), LoadAvx2Steps(m, 0));
    if (m.bytesPerPixel == 4)
        mapped =
            _mm256_blendv_epi8(mapped, _mm256_load_si256(reinterpret_cast<const __m256i *>(to)),
                               _mm256_load_si256(reinterpret_cast<const __m256i *>(m.keep)));
    _mm256_store_si256(reinterpret_cast<__m256i *>(to), mapped);
    std::memcpy(out, to, bytes);
}

// Spans of one vector or more, as a stream of bytes in which the byte at
// offset x of the span takes pattern index x mod kPatternBytes (its channel,
// as both periods divide kPatternBytes). The first and the last 32 bytes
// are one unaligned vector each, loaded and mapped before anything is
// stored and stored after everything else: the bytes they share with the
// rest get the same values, so `in` may be `out`, and no byte is taken
// apart or copied through a buffer. The rest runs from `out`'s first
// 32-byte boundary, 96 bytes a step and then 32 at a time, with aligned
// stores (none splits a cache line). With Keep (32-bit pixels) the bytes
// marked in `keep` come from `out`.
template <int S, bool Keep>
VOK_TARGET_AVX2 void MapStreamAvx2(const PreparedChannelMap &m, const uint8_t *in, uint8_t *out,
                                   size_t bytes) {
    auto mapAt = [&](size_t at, const Avx2Steps &steps, __m256i keep) VOK_TARGET_AVX2 {
        const __m256i mapped = MapAvx2<S>(LoadU256(in + at), steps);
        if (!Keep) return mapped;
        return _mm256_blendv_epi8(mapped, LoadU256(out + at), keep);
    };
    auto keepAt = [&m](size_t phase) VOK_TARGET_AVX2 { return LoadU256(m.keep + phase); };
    const size_t last = bytes - 32, lastPhase = last % kPatternBytes;
    const __m256i head = mapAt(0, LoadAvx2Steps(m, 0), keepAt(0));
    const __m256i tail = mapAt(last, LoadAvx2Steps(m, lastPhase), keepAt(lastPhase));
    size_t b = (0 - reinterpret_cast<uintptr_t>(out)) & 31;  // below 32: its own phase
    // 32 bytes hold whole 32-bit pixels, so with Keep every vector has the
    // pattern of the first (one set of registers, which the 32-bit build
    // has few of); 24-bit vectors take three patterns in turn.
    const Avx2Steps s0 = LoadAvx2Steps(m, b);
    const Avx2Steps s1 = Keep ? s0 : LoadAvx2Steps(m, b + 32);
    const Avx2Steps s2 = Keep ? s0 : LoadAvx2Steps(m, b + 64);
    const __m256i keep = keepAt(b);
    auto store = [out](size_t at, __m256i v) VOK_TARGET_AVX2 {
        _mm256_store_si256(reinterpret_cast<__m256i *>(out + at), v);
    };
    for (; b + 96 <= bytes; b += 96) {
        const __m256i v0 = mapAt(b, s0, keep), v1 = mapAt(b + 32, s1, keep),
                      v2 = mapAt(b + 64, s2, keep);
        store(b, v0);
        store(b + 32, v1);
        store(b + 64, v2);
    }
    if (b + 32 <= bytes) {
        store(b, mapAt(b, s0, keep));
        b += 32;
        if (b + 32 <= bytes) store(b, mapAt(b, s1, keep));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), head);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + last), tail);
}

template <int S>
VOK_TARGET_AVX2 void MapSpanAvx2(const PreparedChannelMap &m, const uint8_t *in, uint8_t *out,
                                 size_t pixels) {
    const size_t bytes = pixels * m.bytesPerPixel;
    if (bytes < 32)
        MapShortAvx2<S>(m, in, out, bytes);
    else if (m.bytesPerPixel == 4)
        MapStreamAvx2<S, true>(m, in, out, bytes);
    else
        MapStreamAvx2<S, false>(m, in, out, bytes);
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
    for (size_t i = 0; i < kPreparedBytes; ++i) {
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
