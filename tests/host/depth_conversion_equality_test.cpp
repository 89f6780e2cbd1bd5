// The host's depth conversion against the pixel-at-a-time rule kept here:
// every path of the run routine on every byte value, every 1-bit pattern of
// a byte at every bit offset and random runs around the vector lengths; then
// whole drawings through drawPicturePrimitive (random sizes, strides, row
// orders, storage forms, depths, clipped and scaled rectangles) against the
// drawing rule, at each processor level the tests can force.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "picture_convert.h"
#include "support.h"
#include "vok/pixels/cpu_features.h"

namespace vok::test {
namespace {

using host::ConvertPath;
using host::PictureInfo;
using host::PictureRecipe;
using host::PictureStorage;
using host::PixelConversion;
using pixels::CpuLevel;

// The rule: each of `count` target pixels takes the blue, green and red bytes
// of its source pixel, or of the colour-table entry its bit selects (bit
// column firstBit + x, most significant bit first); nothing else is written.
void OracleRun(const uint8_t *in, int32_t sourceDepth, const uint8_t table[8], int32_t firstBit,
               uint8_t *out, int32_t targetDepth, size_t count) {
    const size_t to = static_cast<size_t>(targetDepth) / 8;
    for (size_t x = 0; x < count; ++x) {
        const uint8_t *colour;
        if (sourceDepth == 1) {
            const size_t bit = static_cast<size_t>(firstBit) + x;
            colour = table + ((in[bit / 8] >> (7 - bit % 8)) & 1) * 4;
        } else {
            colour = in + x * (static_cast<size_t>(sourceDepth) / 8);
        }
        for (size_t k = 0; k < 3; ++k) out[x * to + k] = colour[k];
    }
}

const ConvertPath kPaths[] = {ConvertPath::Plain, ConvertPath::Sse2, ConvertPath::Ssse3,
                              ConvertPath::Avx2};

std::vector<ConvertPath> RunnablePaths() {
    std::vector<ConvertPath> paths;
    for (ConvertPath path : kPaths) {
        const CpuLevel needs = path == ConvertPath::Avx2    ? CpuLevel::Avx2
                               : path == ConvertPath::Ssse3 ? CpuLevel::Ssse3
                                                            : CpuLevel::Sse2;
        if (pixels::DetectCpuLevel() >= needs) paths.push_back(path);
    }
    return paths;
}

const int32_t kConversions[][2] = {{32, 24}, {24, 32}, {32, 32}, {24, 24}, {1, 24}, {1, 32}};

// One run through `path` and through the rule, on the same target bytes
// (guard bytes around the run included); true when every byte agrees.
::testing::AssertionResult SameRun(ConvertPath path, int32_t from, int32_t to,
                                   const std::vector<uint8_t> &in, size_t inOffset,
                                   int32_t firstBit, const uint8_t table[8],
                                   const std::vector<uint8_t> &target, size_t outOffset,
                                   size_t count) {
    PixelConversion conversion;
    host::PrepareConversion(from, to, table, path, &conversion);
    std::vector<uint8_t> fast = target, plain = target;
    host::ConvertRun(conversion, in.data() + inOffset, firstBit, fast.data() + outOffset, count);
    OracleRun(in.data() + inOffset, from, table, firstBit, plain.data() + outOffset, to, count);
    for (size_t k = 0; k < fast.size(); ++k)
        if (fast[k] != plain[k])
            return ::testing::AssertionFailure()
                   << "path " << int(path) << " " << from << ">" << to << " count " << count
                   << " first bit " << firstBit << " byte " << k << ": " << int(fast[k]) << " not "
                   << int(plain[k]);
    return ::testing::AssertionSuccess();
}

using test::RandomBytes;

TEST(DepthConversionRuns, EveryByteValueInEveryChannelOnEveryPath) {
    // Pixel p holds bytes p, p + 1, p + 2, p + 3 (mod 256): 256 pixels put
    // every value in every byte of a pixel; the target starts as other bytes.
    const size_t count = 256;
    for (const auto &c : kConversions) {
        if (c[0] == 1) continue;
        const size_t from = static_cast<size_t>(c[0]) / 8, to = static_cast<size_t>(c[1]) / 8;
        std::vector<uint8_t> in(count * from + 8), target(count * to + 8);
        for (size_t p = 0; p < count; ++p)
            for (size_t k = 0; k < from; ++k) in[p * from + k] = static_cast<uint8_t>(p + k);
        for (size_t k = 0; k < target.size(); ++k) target[k] = static_cast<uint8_t>(255 - k * 7);
        for (ConvertPath path : RunnablePaths())
            for (size_t pixels = count - 20; pixels <= count; ++pixels)
                ASSERT_TRUE(SameRun(path, c[0], c[1], in, 0, 0, nullptr, target, 4, pixels));
    }
}

TEST(DepthConversionRuns, EveryBitPatternAtEveryOffsetOnEveryPath) {
    // Two source bytes, the first every value and the second its complement
    // turned, read from each bit offset for every length up to both bytes.
    const uint8_t table[8] = {0x11, 0x22, 0x33, 0x44, 0xA5, 0x5A, 0xC3, 0x3C};
    for (int32_t to : {24, 32}) {
        const size_t step = static_cast<size_t>(to) / 8;
        std::vector<uint8_t> target(16 * step + 8);
        for (size_t k = 0; k < target.size(); ++k) target[k] = static_cast<uint8_t>(k * 29 + 1);
        for (ConvertPath path : RunnablePaths()) {
            for (int value = 0; value < 256; ++value) {
                const std::vector<uint8_t> in = {static_cast<uint8_t>(value),
                                                 static_cast<uint8_t>(~value * 37)};
                for (int32_t firstBit = 0; firstBit < 8; ++firstBit)
                    for (size_t count = 1; count + static_cast<size_t>(firstBit) <= 16; ++count)
                        ASSERT_TRUE(SameRun(path, 1, to, in, 0, firstBit, table, target, 4, count));
            }
        }
    }
}

TEST(DepthConversionRuns, RandomRunsAroundTheVectorLengthsOnEveryPath) {
    std::mt19937 random(77);
    for (const auto &c : kConversions) {
        const size_t to = static_cast<size_t>(c[1]) / 8;
        for (ConvertPath path : RunnablePaths()) {
            for (size_t count = 1; count <= 200; ++count) {
                const int32_t firstBit = c[0] == 1 ? static_cast<int32_t>(random() % 40) : 0;
                const size_t inBytes = c[0] == 1 ? (static_cast<size_t>(firstBit) + count + 7) / 8
                                                 : count * static_cast<size_t>(c[0]) / 8;
                // The run sits at a random offset with a random lead, so
                // that every alignment is met, and nothing follows it in
                // the source: a read past the run is found by the sanitizer.
                const size_t inOffset = random() % 16, outOffset = random() % 16;
                const std::vector<uint8_t> all = RandomBytes(random, inOffset + inBytes);
                const std::vector<uint8_t> target =
                    RandomBytes(random, outOffset + count * to + 16);
                const std::vector<uint8_t> table = RandomBytes(random, 8);
                ASSERT_TRUE(SameRun(path, c[0], c[1], all, inOffset, firstBit, table.data(), target,
                                    outOffset, count));
            }
        }
    }
}

// Whole drawings through the host.
class DepthConversionDrawing : public HostTest {
protected:
    void SetUp() override { host_ = std::make_unique<host::Host>(); }

    // Draws `source` into `target` at `rect` through a graphics, as
    // EnsurePictureBits does.
    void Draw(VokPicture target, VokPicture source, const VokHostRect &rect) {
        VokGraphics g =
            Service<pluginPictureGraphicsGetterFn>("pluginPictureGraphicsGetter")(target);
        void *dc = Service<REALGraphicsDCFn>("REALGraphicsDC")(g);
        Service<drawPicturePrimitiveFn>("drawPicturePrimitive")(dc, source, &rect, 0);
        Service<REALUnlockObjectFn>("REALUnlockObject")(g);
    }
};

PictureRecipe RandomRecipe(std::mt19937 &random, int32_t depth, int32_t largest) {
    PictureRecipe r;
    r.width = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(largest));
    r.height = 1 + static_cast<int32_t>(random() % 6);
    r.depth = depth;
    r.bottomUp = random() % 2 == 0;
    r.storage = random() % 4 == 0 ? PictureStorage::DibSection : PictureStorage::PackedDib;
    const int32_t stride = host::DefaultStride(r.width, depth);
    if (r.storage == PictureStorage::PackedDib)
        r.stride = stride + static_cast<int32_t>(random() % 9);
    r.fill = static_cast<uint8_t>(random());
    r.pixels = RandomBytes(random, static_cast<size_t>(r.stride == 0 ? stride : r.stride) *
                                       static_cast<size_t>(r.height));
    for (uint8_t &entry : r.colorTable) entry = static_cast<uint8_t>(random());
    return r;
}

// The drawing rule on snapshots: what `before` becomes when `source` is drawn
// into it at `rect`, nearest pixel, clipped to the target.
std::vector<uint8_t> DrawnByTheRule(const PictureInfo &source, const PictureInfo &before,
                                    const VokHostRect &rect) {
    std::vector<uint8_t> out = before.pixels;
    const int32_t dw = rect.right - rect.left, dh = rect.bottom - rect.top;
    for (int32_t y = 0; y < dh; ++y) {
        const int32_t ty = rect.top + y;
        if (ty < 0 || ty >= before.height) continue;
        const int32_t sy = static_cast<int32_t>(int64_t{y} * source.height / dh);
        const int32_t sr = source.bottomUp ? source.height - 1 - sy : sy;
        const int32_t tr = before.bottomUp ? before.height - 1 - ty : ty;
        uint8_t *line = out.data() + static_cast<size_t>(tr) * before.stride;
        for (int32_t x = 0; x < dw; ++x) {
            const int32_t tx = rect.left + x;
            if (tx < 0 || tx >= before.width) continue;
            const int32_t sx = static_cast<int32_t>(int64_t{x} * source.width / dw);
            uint8_t c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = source.depth == 1 ? source.colorTable[4 * source.At(sr, sx) + k]
                                         : source.At(sr, sx, k);
            if (before.depth == 1) {
                const uint8_t mask = static_cast<uint8_t>(0x80 >> (tx % 8));
                if (c[0] + c[1] + c[2] >= 3 * 128)
                    line[tx / 8] |= mask;
                else
                    line[tx / 8] &= static_cast<uint8_t>(~mask);
            } else {
                std::memcpy(line + static_cast<size_t>(tx) * (before.depth / 8), c, 3);
            }
        }
    }
    return out;
}

TEST_F(DepthConversionDrawing, RandomDrawingsFollowTheRuleAtEveryLevel) {
    std::mt19937 random(31);
    std::vector<CpuLevel> levels;
    for (CpuLevel level : {CpuLevel::Sse2, CpuLevel::Ssse3, CpuLevel::Avx2})
        if (level <= pixels::DetectCpuLevel()) levels.push_back(level);
    const int32_t depths[] = {1, 24, 32};
    for (CpuLevel level : levels) {
        const pixels::ScopedCpuLevelLimit limit(level);
        for (int trial = 0; trial < 400; ++trial) {
            const int32_t from = depths[random() % 3];
            // A 1-bit target only in some drawings: most go to 24 or 32 bits.
            const int32_t to = trial % 8 == 0 ? 1 : depths[1 + random() % 2];
            VokPicture source = H().NewPicture(RandomRecipe(random, from, 90));
            VokPicture target = H().NewPicture(RandomRecipe(random, to, 90));
            const PictureInfo in = H().Inspect(source), before = H().Inspect(target);
            // Mostly the source's own size at the corner, as EnsurePictureBits
            // draws; else moved (partly outside) or scaled.
            int32_t left = 0, top = 0, width = in.width, height = in.height;
            const uint32_t kind = random() % 4;
            if (kind == 1) {
                left = static_cast<int32_t>(random() % 20) - 10;
                top = static_cast<int32_t>(random() % 6) - 3;
            } else if (kind == 2) {
                width = 1 + static_cast<int32_t>(random() % 100);
                height = 1 + static_cast<int32_t>(random() % 8);
                left = static_cast<int32_t>(random() % 10) - 5;
            }
            const VokHostRect rect{static_cast<int16_t>(top), static_cast<int16_t>(left),
                                   static_cast<int16_t>(top + height),
                                   static_cast<int16_t>(left + width)};
            Draw(target, source, rect);
            const PictureInfo after = H().Inspect(target);
            ASSERT_EQ(after.pixels, DrawnByTheRule(in, before, rect))
                << "level " << int(level) << " trial " << trial << " " << from << ">" << to
                << " source " << in.width << "x" << in.height << " target " << before.width << "x"
                << before.height << " at " << left << "," << top << " size " << width << "x"
                << height;
            ASSERT_EQ(H().Inspect(source).pixels, in.pixels);
            H().Release(target);
            H().Release(source);
        }
    }
}

TEST_F(DepthConversionDrawing, PictureDrawnIntoItselfAtItsSizeReadsItsOldPixels) {
    std::mt19937 random(5);
    for (int32_t depth : {24, 32}) {
        PictureRecipe r = RandomRecipe(random, depth, 40);
        r.width = 9;
        r.stride = 0;
        r.storage = PictureStorage::PackedDib;
        r.pixels = RandomBytes(random, static_cast<size_t>(host::DefaultStride(9, depth)) *
                                           static_cast<size_t>(r.height));
        VokPicture p = H().NewPicture(r);
        const PictureInfo before = H().Inspect(p);
        const VokHostRect rect{0, 2, static_cast<int16_t>(before.height), 11};
        Draw(p, p, rect);
        EXPECT_EQ(H().Inspect(p).pixels, DrawnByTheRule(before, before, rect));
        H().Release(p);
    }
}

}  // namespace
}  // namespace vok::test
