// The tone and blend arithmetic as the plug-in compiles it: every fast form
// against its plain formula over all inputs (or a large random sample for the
// opacity), the numbers that pin each formula, and a fingerprint of the whole
// grey table that both builds must reproduce.
#include "tone_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "blend_weights.h"

namespace vok::effects {
namespace {

// The digits constant only describes the type. The addition shows what the processor does while
// running, and volatile keeps the compiler from working it out beforehand.
TEST(ExtendedPrecision, LongDoubleCarriesA64BitSignificandAtRunTime) {
    EXPECT_EQ(std::numeric_limits<long double>::digits, 64);
    // A precision control set to 53 bits would round this sum back to 1.
    volatile long double one = 1.0L;
    // Just above 1 the spacing of a 64-bit significand is two to the power -63, so this is the
    // smallest step that can still be seen.
    volatile long double tiny = std::ldexp(1.0L, -63);
    EXPECT_NE(one + tiny, one);
}

// FNV-1a over the grey of every (red, green, blue), red outermost.
uint64_t GreyFingerprint(uint8_t (*grey)(uint8_t, uint8_t, uint8_t)) {
    // The arithmetic is unsigned and wraps modulo two to the power 64, as the hash requires.
    uint64_t hash = 14695981039346656037ull;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                // The byte is mixed in before the multiplication, and the hash depends on the
                // order of the bytes. Swapping these steps or the loops would change the
                // fingerprint although no grey changed.
                hash ^=
                    grey(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
                hash *= 1099511628211ull;
            }
    return hash;
}

// These wrappers give both forms the one signature that GreyFingerprint takes as a pointer.
uint8_t ReferenceGrey(uint8_t r, uint8_t g, uint8_t b) { return WeightedGreyReference(r, g, b); }
uint8_t FastGrey(uint8_t r, uint8_t g, uint8_t b) { return WeightedGrey(r, g, b); }

// Runs through all 16,777,216 colours, so no rounding case between the two forms is left to
// sampling.
TEST(WeightedGrey, IntegerFormEqualsTheExtendedSumForEveryColour) {
    int mismatches = 0;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                const uint8_t fast = WeightedGrey(static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                                  static_cast<uint8_t>(b));
                const uint8_t reference = WeightedGreyReference(r, g, b);
                // The counter rises only on a mismatch, and the message appears for the first
                // five. The total therefore stays right without flooding the log.
                if (fast != reference && ++mismatches <= 5)
                    ADD_FAILURE() << "(" << r << ", " << g << ", " << b << "): " << int(fast)
                                  << " vs " << int(reference);
            }
    EXPECT_EQ(mismatches, 0);
}

// Computed apart from this code, as the truncated exact rational sum of the
// three weights (which the 64-bit significand holds without rounding). Both
// builds, and both forms, must give exactly this table.
constexpr uint64_t kGreyTableFingerprint = 0x5524b70fafb9d071ull;

// The comparison above would miss a mistake that both forms share; a value computed elsewhere
// catches it.
TEST(WeightedGrey, WholeTableHasThePinnedFingerprint) {
    EXPECT_EQ(GreyFingerprint(ReferenceGrey), kGreyTableFingerprint);
    EXPECT_EQ(GreyFingerprint(FastGrey), kGreyTableFingerprint);
}

// One colour with the grey that each of the three formulas must give.
struct GreyCase {
    uint8_t red, green, blue;
    uint8_t luminance, average, integerWeighted;
};

TEST(Grey, PinnedValuesOfTheThreeKinds) {
    // The values show truncation: the average of 1, 1, 2 is 4/3 and becomes 1. White tells the
    // luminance form apart, since it gives 254 where the other two give 255.
    const GreyCase cases[] = {
        {100, 150, 200, 140, 150, 144},
        {255, 0, 0, 76, 85, 85},
        {0, 255, 0, 149, 85, 113},
        {0, 0, 255, 29, 85, 56},
        {255, 255, 255, 254, 255, 255},
        {1, 1, 2, 1, 1, 1},
        {0, 0, 0, 0, 0, 0},
    };
    for (const GreyCase &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.red) << "," << int(c.green) << "," << int(c.blue));
        EXPECT_EQ(WeightedGrey(c.red, c.green, c.blue), c.luminance);
        EXPECT_EQ(WeightedGreyReference(c.red, c.green, c.blue), c.luminance);
        EXPECT_EQ(AverageGrey(c.red, c.green, c.blue), c.average);
        EXPECT_EQ(IntegerWeightedGrey(c.red, c.green, c.blue), c.integerWeighted);
    }
}

// The three weights add up to slightly less than one, so the sum for a neutral v falls just short
// of v and is cut to v - 1. Black has nothing to lose and is checked apart.
TEST(WeightedGrey, NeutralGreyLosesOne) {
    EXPECT_EQ(WeightedGrey(0, 0, 0), 0);
    for (int v = 1; v < 256; ++v) {
        const uint8_t b = static_cast<uint8_t>(v);
        EXPECT_EQ(WeightedGrey(b, b, b), v - 1) << v;
    }
}

// At the ends the clamp takes over the whole table: offset -255 maps every byte to 0, and offset
// 255 maps every byte to 255.
TEST(OffsetTable, EqualsTheClampedSumForEveryOffsetAndByte) {
    for (int32_t offset = -255; offset <= 255; ++offset) {
        const ByteTable table = OffsetTable(offset);
        for (int32_t v = 0; v < 256; ++v) {
            const int32_t sum = v + offset;
            const int32_t expected = sum < 0 ? 0 : (sum > 255 ? 255 : sum);
            ASSERT_EQ(table[static_cast<size_t>(v)], expected) << offset << " " << v;
        }
    }
}

// The contrast formula once more, written out step by step in doubles.
uint8_t ContrastByHand(int32_t value, int32_t byte) {
    // For value 50 the factor is 1.5 squared, 2.25; byte 130 then gives 2 * 2.25 + 128 = 132.5,
    // which is cut to 132.
    double f = (value + 100.0) / 100.0;
    f = f * f;
    double t = (byte - 128) * f;
    t = t + 128.0;
    // Clamping must come before the conversion, because converting a double outside the byte range
    // is undefined in C++.
    if (t < 0.0)
        t = 0.0;
    else if (t > 255.0)
        t = 255.0;
    return static_cast<uint8_t>(std::trunc(t));
}

// The table is held against two computations: ContrastByte, which uses the plug-in's own factor,
// and the handwritten one, which derives the factor again and so also catches a wrong
// ContrastFactor.
TEST(ContrastTable, EqualsThePerPixelFormulaForEveryValueAndByte) {
    for (int32_t value = -100; value <= 100; ++value) {
        const ByteTable table = ContrastTable(value);
        const double factor = ContrastFactor(value);
        for (int32_t v = 0; v < 256; ++v) {
            ASSERT_EQ(table[static_cast<size_t>(v)], ContrastByte(v, factor)) << value << " " << v;
            ASSERT_EQ(table[static_cast<size_t>(v)], ContrastByHand(value, v)) << value << " " << v;
        }
    }
}

TEST(ContrastTable, PinnedValues) {
    struct Case {
        int32_t value, byte, expected;
    };
    // Byte 159 at 100 gives 31 * 4 + 128 = 252, and 160 gives 256, clamped to 255. Byte 255 at -50
    // gives 127 * 0.25 + 128 = 159.75, cut to 159. At -100 the factor is 0, so each byte becomes
    // 128.
    const Case cases[] = {{100, 159, 252}, {100, 160, 255}, {100, 96, 0},   {50, 130, 132},
                          {-50, 255, 159}, {-50, 0, 96},    {-100, 0, 128}, {-100, 255, 128},
                          {0, 0, 0},       {0, 77, 77},     {0, 255, 255}};
    for (const Case &c : cases)
        EXPECT_EQ(ContrastTable(c.value)[static_cast<size_t>(c.byte)], c.expected)
            << c.value << " " << c.byte;
    EXPECT_EQ(ContrastFactor(-100), 0.0);
    EXPECT_EQ(ContrastFactor(0), 1.0);
    EXPECT_EQ(ContrastFactor(100), 4.0);
}

TEST(BlendWeights, ClampedOpacity) {
    EXPECT_EQ(ClampOpacity(1.7), 1.0);
    EXPECT_EQ(ClampOpacity(-0.2), 0.0);
    EXPECT_EQ(ClampOpacity(0.25), 0.25);
    EXPECT_EQ(ClampOpacity(std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ(ClampOpacity(-std::numeric_limits<double>::infinity()), 0.0);
    // Comparisons with NaN are false, so a clamp made of two plain comparisons could let it
    // through; the rule here is that it counts as 0.
    EXPECT_EQ(ClampOpacity(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(BlendWeights, PinnedValues) {
    struct Case {
        double opacity;
        int32_t keep, take;
    };
    // Each weight is cut separately: 0.3 gives 179.2 and 76.8, hence 179 and 76. The tiny
    // opacities straddle the point where 1 - o rounds back to 1 in 64 bits: two to the power -65
    // still keeps 256, while -64 already gives 255.
    const Case cases[] = {
        {0.0, 256, 0},
        {1.0, 0, 256},
        {0.3, 179, 76},
        {0.5, 128, 128},
        {0.25, 192, 64},
        {std::ldexp(1.0, -65), 256, 0},
        {std::ldexp(1.0, -64), 255, 0},
        {std::ldexp(1.0, -60), 255, 0},
        {std::nextafter(1.0, 0.0), 0, 255},
        {std::numeric_limits<double>::denorm_min(), 256, 0},
    };
    for (const Case &c : cases) {
        const BlendWeights fast = BlendWeightsFor(c.opacity);
        const BlendWeights reference = BlendWeightsReference(c.opacity);
        EXPECT_EQ(fast.keep, c.keep) << c.opacity;
        EXPECT_EQ(fast.take, c.take) << c.opacity;
        EXPECT_EQ(reference.keep, c.keep) << c.opacity;
        EXPECT_EQ(reference.take, c.take) << c.opacity;
    }
}

// A failed ASSERT returns only from this helper, so the calling loops go on with the next opacity.
void ExpectWeightsAgree(double o) {
    const BlendWeights fast = BlendWeightsFor(o), reference = BlendWeightsReference(o);
    ASSERT_EQ(fast.keep, reference.keep) << std::hexfloat << o;
    ASSERT_EQ(fast.take, reference.take) << std::hexfloat << o;
    // Exact weights add up to 256, as 128 and 128 do for 0.5. When both lose a fraction the sum is
    // 255, as for 179 and 76.
    ASSERT_TRUE(fast.keep + fast.take == 255 || fast.keep + fast.take == 256) << std::hexfloat << o;
}

TEST(BlendWeights, DoubleFormEqualsTheExtendedFormulaOnEveryKindOfOpacity) {
    // Every multiple of 1/256 and its neighbours.
    for (int n = 0; n <= 256; ++n) {
        const double o = n / 256.0;
        ExpectWeightsAgree(o);
        // The weights change at multiples of 1/256, so the doubles right beside them are the
        // likeliest to differ. The two conditions keep the neighbours of 0 and 1 inside the valid
        // range.
        if (n > 0) ExpectWeightsAgree(std::nextafter(o, 0.0));
        if (n < 256) ExpectWeightsAgree(std::nextafter(o, 1.0));
    }
    // Powers of two down to the smallest subnormal, and their neighbours,
    // around the point where 1 - o stops being exact in 64 bits.
    for (int e = -1; e >= -1074; --e) {
        const double o = std::ldexp(1.0, e);
        ExpectWeightsAgree(o);
        ExpectWeightsAgree(std::nextafter(o, 0.0));
        ExpectWeightsAgree(std::nextafter(o, 1.0));
        ExpectWeightsAgree(o * 1.5);
    }
    // Uniform in [0, 1], and uniform in exponent.
    std::mt19937_64 random(20261223);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> exponent(-1074, 0);
    for (int i = 0; i < 1000000; ++i) {
        ExpectWeightsAgree(unit(random));
        // Uniform draws almost never fall below a millionth; scaling by a random exponent spreads
        // the sample over the small opacities too.
        const double scaled = std::ldexp(unit(random), exponent(random));
        ExpectWeightsAgree(scaled);
    }
}

}  // namespace
}  // namespace vok::effects
