// Blend's span kernel against the plain formula: every pair of weights that
// BlendWeightsFor can give, with every pair of fill and source bytes, and
// random spans of every width around the vector lengths, in place too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "blend_span.h"
#include "blend_weights.h"
#include "support.h"
#include "vok/pixels/streamed_rows.h"

namespace vok::effects {
namespace {

using pixels::CpuLevel;

void PlainRowOverSource(const uint8_t *fill, const uint8_t *in, uint8_t *out, size_t width,
                        size_t first, size_t count, size_t bytesPerPixel, int32_t take,
                        int32_t keep);

std::vector<CpuLevel> RunnableLevels() {
    std::vector<CpuLevel> levels;
    for (CpuLevel level :
         {CpuLevel::Sse2, CpuLevel::Ssse3, CpuLevel::Sse41, CpuLevel::Avx2, CpuLevel::Avx512})
        if (level <= pixels::DetectCpuLevel()) levels.push_back(level);
    return levels;
}

// take 0 .. 256 with keep 256 - take or 255 - take (what BlendWeightsFor
// answers for whole and other multiples of 1/256).
std::vector<BlendWeights> EveryWeight() {
    std::vector<BlendWeights> weights;
    for (int32_t take = 0; take <= 256; ++take) {
        weights.push_back({256 - take, take});
        if (take < 256) weights.push_back({255 - take, take});
    }
    return weights;
}

TEST(BlendSpanEquality, EveryWeightWithEveryPairOfBytes) {
    // Pixel f * 256 + i: channel 0 fill f over source i, channel 1 the other
    // way round, channel 2 mixed.
    const size_t count = 256 * 256;
    for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
        std::vector<uint8_t> fill(count * bytesPerPixel), in(fill.size());
        for (size_t p = 0; p < count; ++p) {
            const uint8_t f = static_cast<uint8_t>(p >> 8), i = static_cast<uint8_t>(p);
            uint8_t *a = &fill[p * bytesPerPixel], *b = &in[p * bytesPerPixel];
            a[0] = f, b[0] = i, a[1] = i, b[1] = f, a[2] = f ^ i,
            b[2] = static_cast<uint8_t>(f + i);
            if (bytesPerPixel == 4) a[3] = 0x11, b[3] = 0x22;
        }
        for (CpuLevel level : RunnableLevels()) {
            // The span that keeps the result's fourth bytes, the one that
            // takes the source's, and that one streamed.
            for (const int form : {0, 1, 2}) {
                const bool overSource = form > 0;
                const BlendSpanFn span = form == 2   ? BlendOverSourceStreamedSpanFor(level)
                                         : form == 1 ? BlendOverSourceSpanFor(level)
                                                     : BlendSpanFor(level);
                for (const BlendWeights &w : EveryWeight()) {
                    std::vector<uint8_t> out(fill.size(), 0x77);
                    span(fill.data(), in.data(), out.data(), count, bytesPerPixel, w.take, w.keep);
                    for (size_t p = 0; p < count; ++p) {
                        for (size_t c = 0; c < 3; ++c) {
                            const size_t k = p * bytesPerPixel + c;
                            const int32_t expected = (fill[k] * w.take + in[k] * w.keep) >> 8;
                            ASSERT_EQ(out[k], expected) << "take " << w.take << " keep " << w.keep
                                                        << " pixel " << p << " channel " << c;
                        }
                        if (bytesPerPixel == 4) {
                            ASSERT_EQ(out[p * 4 + 3], overSource ? 0x22 : 0x77);
                        }
                    }
                }
            }
        }
    }
}

// The level limit steers the spans Blend takes: over a copy of the source
// an AVX-512 processor has a span of its own, which a limit of AVX2 turns
// off; the span that keeps the result's fourth bytes and the streamed one
// stay on AVX2 there.
TEST(BlendSpanEquality, LevelLimitSteersTheSpans) {
    {
        const pixels::ScopedCpuLevelLimit limit(CpuLevel::Avx2);
        EXPECT_EQ(BlendOverSourceSpanFor(pixels::ActiveCpuLevel()),
                  BlendOverSourceSpanFor(std::min(CpuLevel::Avx2, pixels::DetectCpuLevel())));
    }
    if (pixels::DetectCpuLevel() >= CpuLevel::Avx512) {
        EXPECT_EQ(BlendOverSourceSpanFor(pixels::ActiveCpuLevel()),
                  BlendOverSourceSpanFor(CpuLevel::Avx512));
        EXPECT_NE(BlendOverSourceSpanFor(CpuLevel::Avx512), BlendOverSourceSpanFor(CpuLevel::Avx2));
        EXPECT_EQ(BlendSpanFor(CpuLevel::Avx512), BlendSpanFor(CpuLevel::Avx2));
        EXPECT_EQ(BlendOverSourceStreamedSpanFor(CpuLevel::Avx512),
                  BlendOverSourceStreamedSpanFor(CpuLevel::Avx2));
    }
}

TEST(BlendSpanEquality, RandomSpansEqualThePlainFormula) {
    std::mt19937 random(3);
    for (CpuLevel level : RunnableLevels()) {
        const BlendSpanFn span = BlendSpanFor(level);
        for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
            for (size_t pixels = 1; pixels <= 300; ++pixels) {
                const int32_t take = static_cast<int32_t>(random() % 257);
                const int32_t keep =
                    take == 256 ? 0 : 255 - take + static_cast<int32_t>(random() % 2);
                const size_t lead = 1 + random() % 5, bytes = pixels * bytesPerPixel + 2 * lead;
                std::vector<uint8_t> fill(bytes), in(bytes), fast(bytes);
                for (uint8_t &b : fill) b = static_cast<uint8_t>(random());
                for (uint8_t &b : in) b = static_cast<uint8_t>(random());
                for (uint8_t &b : fast) b = static_cast<uint8_t>(random());
                std::vector<uint8_t> plain = fast;
                span(fill.data() + lead, in.data() + lead, fast.data() + lead, pixels,
                     bytesPerPixel, take, keep);
                BlendSpanPlain(fill.data() + lead, in.data() + lead, plain.data() + lead, pixels,
                               bytesPerPixel, take, keep);
                ASSERT_EQ(fast, plain) << pixels << " " << bytesPerPixel;

                std::vector<uint8_t> inPlace = in, plainInPlace = in;
                span(fill.data() + lead, inPlace.data() + lead, inPlace.data() + lead, pixels,
                     bytesPerPixel, take, keep);
                BlendSpanPlain(fill.data() + lead, plainInPlace.data() + lead,
                               plainInPlace.data() + lead, pixels, bytesPerPixel, take, keep);
                ASSERT_EQ(inPlace, plainInPlace) << "in place " << pixels;

                // Over the source: the plain blend with the source's fourth bytes.
                std::vector<uint8_t> over(bytes, 0x5A), overPlain = over;
                BlendOverSourceSpanFor(level)(fill.data() + lead, in.data() + lead,
                                              over.data() + lead, pixels, bytesPerPixel, take,
                                              keep);
                PlainRowOverSource(fill.data() + lead, in.data() + lead, overPlain.data() + lead,
                                   pixels, 0, pixels, bytesPerPixel, take, keep);
                ASSERT_EQ(over, overPlain) << "over " << int(level) << " " << pixels;
            }
        }
    }
}

}  // namespace
}  // namespace vok::effects

namespace vok::effects {
namespace {

using test::RandomBytes;

// A plain row over a copy of the source: the copy, then the plain span over
// the run with the fourth bytes of the run taken from the source.
void PlainRowOverSource(const uint8_t *fill, const uint8_t *in, uint8_t *out, size_t width,
                        size_t first, size_t count, size_t bytesPerPixel, int32_t take,
                        int32_t keep) {
    std::copy(in, in + width * bytesPerPixel, out);
    BlendSpanPlain(fill, in + first * bytesPerPixel, out + first * bytesPerPixel, count,
                   bytesPerPixel, take, keep);
}

// Long runs start their wide loops at a 32-byte (AVX2) or 64-byte (AVX-512)
// boundary of the result:
// every offset of the result (the sources at other offsets) against the
// plain formula, with widths around the lengths at which the head is taken;
// both the span that keeps the result's fourth bytes and the one that takes
// the source's, alone and inside a row over a copy of the source; through
// the cache and streamed (the streaming stores start at that boundary, and
// the copies beside the run at a 16-byte one).
TEST(BlendSpanEquality, EveryResultAlignmentEqualsThePlainFormula) {
    std::mt19937 random(31);
    const size_t widths[] = {63, 64, 65, 84, 85, 86, 87, 96, 97, 100, 127, 128, 129, 300};
    for (CpuLevel level : RunnableLevels())
        for (const bool streamed : {false, true}) {
            const BlendSpanFn span = BlendSpanFor(level);
            const BlendSpanFn over =
                streamed ? BlendOverSourceStreamedSpanFor(level) : BlendOverSourceSpanFor(level);
            for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
                for (size_t pixels : widths) {
                    for (size_t outLead = 0; outLead < 64; ++outLead) {
                        const int32_t take = static_cast<int32_t>(random() % 257);
                        const int32_t keep =
                            take == 256 ? 0 : 255 - take + static_cast<int32_t>(random() % 2);
                        const size_t fillLead = random() % 64, inLead = random() % 64;
                        const size_t bytes = pixels * bytesPerPixel + 128;
                        const std::vector<uint8_t> fill = RandomBytes(random, bytes),
                                                   in = RandomBytes(random, bytes);
                        std::vector<uint8_t> fast = RandomBytes(random, bytes);
                        const uint8_t *f = fill.data() + fillLead, *i = in.data() + inLead;
                        std::vector<uint8_t> plain = fast;
                        span(f, i, fast.data() + outLead, pixels, bytesPerPixel, take, keep);
                        BlendSpanPlain(f, i, plain.data() + outLead, pixels, bytesPerPixel, take,
                                       keep);
                        ASSERT_EQ(fast, plain) << int(level) << " " << pixels << " at " << outLead;

                        // Over the source: the fourth bytes of the run are the source's.
                        std::vector<uint8_t> overFast = fast, overPlain = fast;
                        over(f, i, overFast.data() + outLead, pixels, bytesPerPixel, take, keep);
                        PlainRowOverSource(f, i, overPlain.data() + outLead, pixels, 0, pixels,
                                           bytesPerPixel, take, keep);
                        ASSERT_EQ(overFast, overPlain)
                            << "over " << int(level) << " " << pixels << " at " << outLead;

                        // A row of the run's width plus some pixels on either side.
                        const size_t first = random() % 9, width = pixels + first + random() % 9;
                        const std::vector<uint8_t> wideIn =
                            RandomBytes(random, width * bytesPerPixel + 64);
                        std::vector<uint8_t> rowFast(wideIn.size(), 0x3C), rowPlain = rowFast;
                        BlendRowOverSource(over, f, wideIn.data() + inLead,
                                           rowFast.data() + outLead, width, first, pixels,
                                           bytesPerPixel, take, keep, streamed);
                        PlainRowOverSource(f, wideIn.data() + inLead, rowPlain.data() + outLead,
                                           width, first, pixels, bytesPerPixel, take, keep);
                        ASSERT_EQ(rowFast, rowPlain)
                            << "row " << int(level) << " " << pixels << " at " << outLead
                            << " streamed " << streamed;
                    }
                }
            }
        }
    pixels::FinishStreamedRows();
}

// A source row copied into the result, through the cache and streamed: rows
// of 0 to 300 bytes at every offset of the result from a 32-byte boundary
// (and random source offsets) get exactly the source's bytes, the bytes
// around them untouched.
TEST(BlendSpanEquality, CopySourceRowCopiesExactlyTheRow) {
    std::mt19937 random(43);
    for (const bool streamed : {false, true}) {
        for (size_t bytes = 0; bytes <= 300; ++bytes) {
            for (size_t outLead = 0; outLead < 32; ++outLead) {
                const std::vector<uint8_t> in = RandomBytes(random, bytes + 32);
                const size_t inLead = random() % 32;
                std::vector<uint8_t> out = RandomBytes(random, bytes + 64);
                std::vector<uint8_t> expected = out;
                std::copy(in.begin() + inLead, in.begin() + inLead + bytes,
                          expected.begin() + outLead);
                CopySourceRow(in.data() + inLead, out.data() + outLead, bytes, streamed);
                ASSERT_EQ(out, expected) << bytes << " at " << outLead << " streamed " << streamed;
            }
        }
    }
    pixels::FinishStreamedRows();
}

}  // namespace
}  // namespace vok::effects

namespace vok::effects {
namespace {

// The spans take any weights whose sum is at most 256, not only those of
// BlendWeightsFor: every take with a random keep that fits, on every level,
// both fourth-byte rules.
TEST(BlendSpanEquality, EveryTakeWithAnyKeepThatFits) {
    std::mt19937 random(37);
    const size_t pixels = 200;
    for (CpuLevel level : RunnableLevels()) {
        for (const bool overSource : {false, true}) {
            const BlendSpanFn span =
                overSource ? BlendOverSourceSpanFor(level) : BlendSpanFor(level);
            for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
                for (int32_t take = 0; take <= 256; ++take) {
                    const int32_t keep = static_cast<int32_t>(random() % (257 - take));
                    const size_t bytes = pixels * bytesPerPixel;
                    std::vector<uint8_t> fill(bytes), in(bytes), out(bytes);
                    for (uint8_t &b : fill) b = static_cast<uint8_t>(random());
                    for (uint8_t &b : in) b = static_cast<uint8_t>(random());
                    for (uint8_t &b : out) b = static_cast<uint8_t>(random());
                    std::vector<uint8_t> expected = out;
                    if (overSource) expected = in;
                    BlendSpanPlain(fill.data(), in.data(), expected.data(), pixels, bytesPerPixel,
                                   take, keep);
                    span(fill.data(), in.data(), out.data(), pixels, bytesPerPixel, take, keep);
                    ASSERT_EQ(out, expected) << int(level) << " take " << take << " keep " << keep;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vok::effects

namespace vok::effects {
namespace {

// Two even weights take their own multiply-add form (halved or quartered
// weights, a shorter shift): every pair of even weights whose sum is at most
// 256, on random spans whose lengths pass the wide loops and their tails,
// on every level, both fourth-byte rules, at both depths; 256 and 0 (the
// quartered weights) among them.
TEST(BlendSpanEquality, EveryPairOfEvenWeights) {
    std::mt19937 random(41);
    for (CpuLevel level : RunnableLevels()) {
        for (const bool overSource : {false, true}) {
            const BlendSpanFn span =
                overSource ? BlendOverSourceSpanFor(level) : BlendSpanFor(level);
            for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
                for (int32_t take = 0; take <= 256; take += 2) {
                    for (int32_t keep = 0; take + keep <= 256; keep += 2) {
                        const size_t pixels = 70 + random() % 40, lead = random() % 32;
                        const size_t bytes = pixels * bytesPerPixel + 32;
                        const std::vector<uint8_t> fill = RandomBytes(random, bytes),
                                                   in = RandomBytes(random, bytes);
                        std::vector<uint8_t> out = RandomBytes(random, bytes);
                        std::vector<uint8_t> expected = overSource ? in : out;
                        BlendSpanPlain(fill.data() + lead, in.data() + lead, expected.data() + lead,
                                       pixels, bytesPerPixel, take, keep);
                        if (overSource) {
                            // Outside the run the result keeps its own bytes.
                            std::copy(out.begin(), out.begin() + lead, expected.begin());
                            std::copy(out.begin() + lead + pixels * bytesPerPixel, out.end(),
                                      expected.begin() + lead + pixels * bytesPerPixel);
                        }
                        span(fill.data() + lead, in.data() + lead, out.data() + lead, pixels,
                             bytesPerPixel, take, keep);
                        ASSERT_EQ(out, expected) << int(level) << " take " << take << " keep "
                                                 << keep << " bpp " << bytesPerPixel;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace vok::effects
