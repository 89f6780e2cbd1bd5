// The channel-map kernels against the plain formulas they replace: every
// byte value of every map the effects use, random spans of every width
// around the vector lengths (in place too), on each instruction level; and
// the runs of a mask row against its bits one at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support.h"
#include "vok/pixels/channel_map.h"
#include "vok/pixels/cpu_features.h"
#include "vok/pixels/mask_bits.h"

namespace vok::pixels {
namespace {

uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The levels this processor can run, lowest first.
std::vector<CpuLevel> RunnableLevels() {
    std::vector<CpuLevel> levels;
    for (CpuLevel level : {CpuLevel::Sse2, CpuLevel::Ssse3, CpuLevel::Sse41, CpuLevel::Avx2})
        if (level <= DetectCpuLevel()) levels.push_back(level);
    return levels;
}

// Every byte value in every channel through the span kernel of `level`, as
// 24- and 32-bit pixels: 256 pixels whose channels all hold v.
void ExpectEveryByte(const ChannelMap &map, CpuLevel level, uint8_t (*formula)(int, uint8_t),
                     const char *what) {
    for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
        PreparedChannelMap prepared;
        PrepareChannelMap(map, bytesPerPixel, &prepared);
        std::vector<uint8_t> in(256 * bytesPerPixel), out(in.size(), 0x5A);
        for (size_t v = 0; v < 256; ++v)
            for (size_t k = 0; k < bytesPerPixel; ++k)
                in[v * bytesPerPixel + k] = static_cast<uint8_t>(v);
        ChannelMapSpanFor(level)(prepared, in.data(), out.data(), 256);
        for (size_t v = 0; v < 256; ++v) {
            for (int c = 0; c < 3; ++c) {
                const uint8_t expected = formula(c, static_cast<uint8_t>(v));
                ASSERT_EQ(out[v * bytesPerPixel + c], expected)
                    << what << " v " << v << " channel " << c << " depth " << bytesPerPixel * 8;
                ASSERT_EQ(MapByte(map, c, static_cast<uint8_t>(v)), expected) << what;
            }
            if (bytesPerPixel == 4) {
                ASSERT_EQ(out[v * 4 + 3], 0x5A) << what << " v " << v;
            }
        }
    }
}

TEST(ChannelMapEquality, InvertAndStudioRangeForEveryByte) {
    for (CpuLevel level : RunnableLevels()) {
        ExpectEveryByte(
            InvertMap(), level, [](int, uint8_t v) { return static_cast<uint8_t>(255 - v); },
            "invert");
        ExpectEveryByte(
            RangeMap(16, 235), level,
            [](int, uint8_t v) { return static_cast<uint8_t>(v < 16 ? 16 : (v > 235 ? 235 : v)); },
            "range");
        ExpectEveryByte(
            IdentityMap(), level, [](int, uint8_t v) { return v; }, "identity");
    }
}

int32_t g_offsets[3];

TEST(ChannelMapEquality, EveryOffsetForEveryByte) {
    for (CpuLevel level : RunnableLevels()) {
        for (int32_t offset = -255; offset <= 255; ++offset) {
            // Each channel its own offset, so a channel mixed up shows.
            g_offsets[0] = offset;
            g_offsets[1] = -offset / 2;
            g_offsets[2] = (offset * 7) % 256;
            ExpectEveryByte(
                OffsetMap(g_offsets[0], g_offsets[1], g_offsets[2]), level,
                [](int c, uint8_t v) { return ClampByte(v + g_offsets[c]); }, "offset");
        }
    }
}

// Random spans of every width from 1 to 300 pixels at odd offsets into
// their buffers (the result at its own offset from a 32-byte boundary, which
// sets where the aligned stores start), apart and in place: equal to
// MapSpanPlain, the bytes around the span untouched.
TEST(ChannelMapEquality, RandomSpansEqualThePlainMapOnEveryLevel) {
    std::mt19937 random(11);
    const ChannelMap maps[] = {InvertMap(), RangeMap(16, 235), OffsetMap(40, -17, 255),
                               OffsetMap(-255, 3, -90)};
    for (CpuLevel level : RunnableLevels()) {
        const ChannelMapSpanFn span = ChannelMapSpanFor(level);
        for (const ChannelMap &map : maps) {
            for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
                PreparedChannelMap prepared;
                PrepareChannelMap(map, bytesPerPixel, &prepared);
                for (size_t pixels = 1; pixels <= 300; ++pixels) {
                    const size_t lead = 1 + random() % 7, bytes = pixels * bytesPerPixel;
                    const size_t outLead = random() % 32;
                    std::vector<uint8_t> in(bytes + 2 * lead), fast(bytes + 64), plain;
                    for (uint8_t &b : in) b = static_cast<uint8_t>(random());
                    for (uint8_t &b : fast) b = static_cast<uint8_t>(random());
                    plain = fast;
                    span(prepared, in.data() + lead, fast.data() + outLead, pixels);
                    MapSpanPlain(prepared, in.data() + lead, plain.data() + outLead, pixels);
                    ASSERT_EQ(fast, plain)
                        << int(level) << " " << pixels << " " << bytesPerPixel << " at " << outLead;

                    std::vector<uint8_t> inPlace = in, plainInPlace = in;
                    span(prepared, inPlace.data() + lead, inPlace.data() + lead, pixels);
                    MapSpanPlain(prepared, plainInPlace.data() + lead, plainInPlace.data() + lead,
                                 pixels);
                    ASSERT_EQ(inPlace, plainInPlace) << int(level) << " in place " << pixels;
                }
            }
        }
    }
}

TEST(MaskRuns, RunsCoverEveryColumnWithItsBit) {
    std::mt19937 random(5);
    for (size_t width = 1; width <= 200; ++width) {
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<uint8_t> row((width + 7) / 8 + 1);
            // Long runs and single bits alike.
            const int kind = trial % 3;
            for (uint8_t &b : row)
                b = kind == 0   ? static_cast<uint8_t>(random())
                    : kind == 1 ? (random() % 2 ? 0xFF : 0x00)
                                : static_cast<uint8_t>(random() % 4 == 0 ? random() : 0xFF);
            const size_t begin = trial < 10 ? 0 : random() % width;
            size_t next = begin;
            bool previous = false;
            ForEachMaskRun(row.data(), begin, width, [&](bool set, size_t x, size_t count) {
                ASSERT_EQ(x, next);
                ASSERT_GT(count, 0u);
                if (x > begin) {
                    ASSERT_NE(set, previous) << "runs are maximal";
                }
                for (size_t k = x; k < x + count; ++k) ASSERT_EQ(MaskBitSet(row.data(), k), set);
                next = x + count;
                previous = set;
            });
            ASSERT_EQ(next, width);
        }
    }
}

}  // namespace
}  // namespace vok::pixels

namespace vok::pixels {
namespace {

using test::RandomBytes;

// Long spans start their wide loops at a 32-byte boundary of the result:
// every offset of the result (and another of the source) against the plain
// map, with widths around the lengths at which the head is taken, for each
// kernel's step set (copy, inversion, offsets, range, every step), apart and
// in place.
TEST(ChannelMapEquality, EveryResultAlignmentEqualsThePlainMap) {
    std::mt19937 random(13);
    ChannelMap everyStep = OffsetMap(40, -17, 3);
    everyStep.channel[1].low = 30;
    everyStep.channel[2].high = 200;
    everyStep.channel[0].flip = 0x5A;
    const ChannelMap maps[] = {IdentityMap(), InvertMap(), OffsetMap(-20, 0, 90), RangeMap(16, 235),
                               everyStep};
    const size_t widths[] = {63, 64, 65, 66, 71, 72, 73, 79, 80, 81, 95, 96, 97, 127, 128, 300};
    for (CpuLevel level : RunnableLevels()) {
        const ChannelMapSpanFn span = ChannelMapSpanFor(level);
        for (const ChannelMap &map : maps) {
            for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
                PreparedChannelMap prepared;
                PrepareChannelMap(map, bytesPerPixel, &prepared);
                for (size_t pixels : widths) {
                    for (size_t outLead = 0; outLead < 32; ++outLead) {
                        const size_t inLead = random() % 32, bytes = pixels * bytesPerPixel + 64;
                        const std::vector<uint8_t> in = RandomBytes(random, bytes);
                        std::vector<uint8_t> fast = RandomBytes(random, bytes);
                        std::vector<uint8_t> plain = fast;
                        span(prepared, in.data() + inLead, fast.data() + outLead, pixels);
                        MapSpanPlain(prepared, in.data() + inLead, plain.data() + outLead, pixels);
                        ASSERT_EQ(fast, plain) << int(level) << " " << pixels << " "
                                               << bytesPerPixel << " at " << outLead;

                        std::vector<uint8_t> inPlace = in, plainInPlace = in;
                        span(prepared, inPlace.data() + outLead, inPlace.data() + outLead, pixels);
                        MapSpanPlain(prepared, plainInPlace.data() + outLead,
                                     plainInPlace.data() + outLead, pixels);
                        ASSERT_EQ(inPlace, plainInPlace) << "in place " << pixels;
                    }
                }
            }
        }
    }
}

// Each map's steps name exactly the steps that change some byte.
TEST(ChannelMapEquality, PreparedStepsAreTheStepsThatChangeBytes) {
    const struct {
        ChannelMap map;
        uint8_t steps;
    } cases[] = {{IdentityMap(), 0},
                 {InvertMap(), kFlipStep},
                 {OffsetMap(10, 0, 0), kRaiseStep},
                 {OffsetMap(0, -5, 0), kLowerStep},
                 {OffsetMap(3, 0, -4), kRaiseStep | kLowerStep},
                 {RangeMap(16, 235), kLowStep | kHighStep},
                 {RangeMap(0, 200), kHighStep},
                 {RangeMap(9, 255), kLowStep}};
    for (const auto &c : cases) {
        for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
            PreparedChannelMap prepared;
            PrepareChannelMap(c.map, bytesPerPixel, &prepared);
            EXPECT_EQ(prepared.steps, c.steps);
        }
    }
}

}  // namespace
}  // namespace vok::pixels
