// Byte maps of the colour bytes that saturating vector arithmetic computes
// exactly: each channel's byte v becomes
//     min(max(subs(adds(v, raise), lower), low), high) ^ flip
// (adds and subs clamp at 0 and 255). Inverting, adding an offset with
// clamping, and limiting to a range are all of this form. Works on plain
// memory, free of host types, so tests and benchmarks call the same code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vok/pixels/cpu_features.h"

namespace vok::pixels {

// The parameters of one channel.
struct ChannelStep {
    uint8_t raise = 0;
    uint8_t lower = 0;
    uint8_t low = 0;
    uint8_t high = 255;
    uint8_t flip = 0;
};

// Channels in memory order: blue, green, red.
struct ChannelMap {
    ChannelStep channel[3];
};

ChannelMap IdentityMap();
ChannelMap InvertMap();
// clamp(v + offset) for each channel. REQUIRES: each offset in -255 .. 255.
ChannelMap OffsetMap(int32_t blue, int32_t green, int32_t red);
// v limited to low .. high in every channel. REQUIRES: low <= high.
ChannelMap RangeMap(uint8_t low, uint8_t high);

// The plain formula for one byte of `channel` (0 blue, 1 green, 2 red).
uint8_t MapByte(const ChannelMap &map, int channel, uint8_t v);

// The steps of a map that change some byte (a raise or lower of 0, a low of
// 0, a high of 255 and a flip of 0 change none): the vector code runs only
// these, so inverting is one operation per vector and copying none.
enum ChannelStepBits : uint8_t {
    kRaiseStep = 1,
    kLowerStep = 2,
    kLowStep = 4,
    kHighStep = 8,
    kFlipStep = 16,
};

// A map laid out for the vector code: each parameter repeated over 128
// bytes in the byte order of one depth (period 3 for 24 bits; period 4 for
// 32, whose fourth byte is marked in `keep` and taken from the result), so
// that the 32 bytes from any index below 96 (a multiple of both periods)
// are the pattern of a vector starting at that phase. Made once per picture
// by PrepareChannelMap.
struct PreparedChannelMap {
    alignas(32) uint8_t raise[128];
    alignas(32) uint8_t lower[128];
    alignas(32) uint8_t low[128];
    alignas(32) uint8_t high[128];
    alignas(32) uint8_t flip[128];
    alignas(32) uint8_t keep[128];  // 0xFF where the result's byte stays
    ChannelMap map;
    size_t bytesPerPixel = 0;
    uint8_t steps = 0;  // ChannelStepBits of the steps that change some byte
};

// REQUIRES: bytesPerPixel 3 or 4.
void PrepareChannelMap(const ChannelMap &map, size_t bytesPerPixel, PreparedChannelMap *prepared);

// Maps the colour bytes of `pixels` pixels from `in` into `out`; the fourth
// byte of 32-bit pixels in `out` keeps its value. `in` and `out` may be the
// same memory but must not overlap otherwise. The widest path that `level`
// allows is taken (ActiveCpuLevel() by default).
using ChannelMapSpanFn = void (*)(const PreparedChannelMap &map, const uint8_t *in, uint8_t *out,
                                  size_t pixels);
ChannelMapSpanFn ChannelMapSpanFor(CpuLevel level);

// The same with one byte at a time by MapByte: the reference of the tests.
void MapSpanPlain(const PreparedChannelMap &map, const uint8_t *in, uint8_t *out, size_t pixels);

}  // namespace vok::pixels
