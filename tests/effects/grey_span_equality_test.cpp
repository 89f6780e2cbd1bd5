// The grey span kernels against their formulas (the luminance grey against
// WeightedGrey, itself proven equal to the extended-precision formula; type
// 2 against AverageGrey, the other types against IntegerWeightedGrey): every
// 24-bit colour on every instruction level at both depths, and random spans
// of every width around the vector lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "grey_span.h"
#include "support.h"
#include "tone_arithmetic.h"

namespace vok::effects {
namespace {

using pixels::CpuLevel;

std::vector<CpuLevel> RunnableLevels() {
    std::vector<CpuLevel> levels;
    for (CpuLevel level :
         {CpuLevel::Sse2, CpuLevel::Ssse3, CpuLevel::Sse41, CpuLevel::Avx2, CpuLevel::Avx512})
        if (level <= pixels::DetectCpuLevel()) levels.push_back(level);
    return levels;
}

// The three greys: the spans of each level, the plain span, the formula.
struct GreyKind {
    const char *name;
    GreySpanFn (*spanFor)(CpuLevel);
    GreySpanFn plain;
    uint8_t (*formula)(uint8_t red, uint8_t green, uint8_t blue);
};

const GreyKind kGreyKinds[] = {
    {"luminance", GreySpanFor, GreySpanPlain, WeightedGrey},
    {"average", AverageGreySpanFor, AverageGreySpanPlain,
     [](uint8_t r, uint8_t g, uint8_t b) { return AverageGrey(r, g, b); }},
    {"integer", IntegerGreySpanFor, IntegerGreySpanPlain,
     [](uint8_t r, uint8_t g, uint8_t b) { return IntegerWeightedGrey(r, g, b); }},
};

// The level limit that the tests set steers the span GrayScale takes: on an
// AVX-512 processor the 24-bit spans have a path of their own, which a limit
// of AVX2 turns off.
TEST(GreySpanEquality, LevelLimitSteersTheSpans) {
    for (const GreyKind &kind : kGreyKinds) {
        {
            const pixels::ScopedCpuLevelLimit limit(CpuLevel::Avx2);
            EXPECT_EQ(kind.spanFor(pixels::ActiveCpuLevel()),
                      kind.spanFor(std::min(CpuLevel::Avx2, pixels::DetectCpuLevel())))
                << kind.name;
        }
        if (pixels::DetectCpuLevel() >= CpuLevel::Avx512) {
            EXPECT_EQ(kind.spanFor(pixels::ActiveCpuLevel()), kind.spanFor(CpuLevel::Avx512));
            EXPECT_NE(kind.spanFor(CpuLevel::Avx512), kind.spanFor(CpuLevel::Avx2)) << kind.name;
        }
    }
}

TEST(GreySpanEquality, EveryColourOnEveryLevel) {
    // One red value per span: 65536 pixels of every green and blue.
    const size_t count = 256 * 256;
    for (const GreyKind &kind : kGreyKinds) {
        for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
            for (CpuLevel level : RunnableLevels()) {
                const GreySpanFn span = kind.spanFor(level);
                std::vector<uint8_t> in(count * bytesPerPixel), out(in.size());
                for (int32_t red = 0; red < 256; ++red) {
                    for (size_t p = 0; p < count; ++p) {
                        uint8_t *pixel = &in[p * bytesPerPixel];
                        pixel[0] = static_cast<uint8_t>(p), pixel[1] = static_cast<uint8_t>(p >> 8);
                        pixel[2] = static_cast<uint8_t>(red);
                        if (bytesPerPixel == 4) pixel[3] = static_cast<uint8_t>(p * 13);
                    }
                    for (size_t k = 0; k < out.size(); ++k) out[k] = static_cast<uint8_t>(k * 7);
                    span(in.data(), out.data(), count, bytesPerPixel);
                    for (size_t p = 0; p < count; ++p) {
                        const uint8_t *pixel = &in[p * bytesPerPixel],
                                      *grey = &out[p * bytesPerPixel];
                        const uint8_t expected = kind.formula(pixel[2], pixel[1], pixel[0]);
                        ASSERT_TRUE(grey[0] == expected && grey[1] == expected &&
                                    grey[2] == expected)
                            << kind.name << " level " << int(level) << " depth "
                            << bytesPerPixel * 8 << " red " << red << " green " << int(pixel[1])
                            << " blue " << int(pixel[0]);
                        if (bytesPerPixel == 4) {
                            ASSERT_EQ(grey[3], static_cast<uint8_t>((p * 4 + 3) * 7));
                        }
                    }
                }
            }
        }
    }
}

TEST(GreySpanEquality, RandomSpansEqualThePlainGrey) {
    std::mt19937 random(9);
    for (const GreyKind &kind : kGreyKinds) {
        for (CpuLevel level : RunnableLevels()) {
            const GreySpanFn span = kind.spanFor(level);
            for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
                for (size_t pixels = 1; pixels <= 300; ++pixels) {
                    const size_t lead = 1 + random() % 5, bytes = pixels * bytesPerPixel + 2 * lead;
                    std::vector<uint8_t> in(bytes), fast(bytes);
                    for (uint8_t &b : in) b = static_cast<uint8_t>(random());
                    for (uint8_t &b : fast) b = static_cast<uint8_t>(random());
                    std::vector<uint8_t> plain = fast;
                    span(in.data() + lead, fast.data() + lead, pixels, bytesPerPixel);
                    kind.plain(in.data() + lead, plain.data() + lead, pixels, bytesPerPixel);
                    ASSERT_EQ(fast, plain)
                        << kind.name << " " << int(level) << " " << pixels << " " << bytesPerPixel;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vok::effects

namespace vok::effects {
namespace {

using test::RandomBytes;

// Long spans start their wide loops at a 32-byte (AVX2) or 64-byte
// (AVX-512) boundary of the result:
// every offset of the result (and another of the source) against the plain
// grey, with widths around the lengths at which the head is taken.
TEST(GreySpanEquality, EveryResultAlignmentEqualsThePlainGrey) {
    std::mt19937 random(23);
    const size_t widths[] = {63, 64, 65, 66, 67, 71, 72, 73, 75, 96, 97, 100, 127, 128, 129, 300};
    for (const GreyKind &kind : kGreyKinds) {
        for (CpuLevel level : RunnableLevels()) {
            const GreySpanFn span = kind.spanFor(level);
            for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
                for (size_t pixels : widths) {
                    for (size_t outLead = 0; outLead < 64; ++outLead) {
                        const size_t inLead = random() % 64, bytes = pixels * bytesPerPixel + 128;
                        const std::vector<uint8_t> in = RandomBytes(random, bytes);
                        std::vector<uint8_t> fast = RandomBytes(random, bytes);
                        std::vector<uint8_t> plain = fast;
                        span(in.data() + inLead, fast.data() + outLead, pixels, bytesPerPixel);
                        kind.plain(in.data() + inLead, plain.data() + outLead, pixels,
                                   bytesPerPixel);
                        ASSERT_EQ(fast, plain) << kind.name << " " << int(level) << " " << pixels
                                               << " " << bytesPerPixel << " at " << outLead;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace vok::effects

namespace vok::effects {
namespace {

// Every span reads and writes only its own pixels: source and result in
// buffers of exactly the span's bytes (so the address sanitizer sees any
// step outside them), every width up to 140, every kind, level and depth.
TEST(GreySpanEquality, SpansInBuffersOfExactlyTheirSize) {
    std::mt19937 random(29);
    for (const GreyKind &kind : kGreyKinds) {
        for (CpuLevel level : RunnableLevels()) {
            const GreySpanFn span = kind.spanFor(level);
            for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
                for (size_t pixels = 1; pixels <= 140; ++pixels) {
                    const size_t bytes = pixels * bytesPerPixel;
                    const std::vector<uint8_t> in = test::RandomBytes(random, bytes);
                    std::vector<uint8_t> fast = test::RandomBytes(random, bytes);
                    std::vector<uint8_t> plain = fast;
                    span(in.data(), fast.data(), pixels, bytesPerPixel);
                    kind.plain(in.data(), plain.data(), pixels, bytesPerPixel);
                    ASSERT_EQ(fast, plain)
                        << kind.name << " " << int(level) << " " << pixels << " " << bytesPerPixel;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vok::effects
