// Contrast's span kernels against ContrastTable: every Value with every byte
// value on every instruction level at both depths (and every Value has its
// fixed-point form), the table path itself, and random spans of every width
// around the vector lengths, in place too.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "contrast_span.h"
#include "support.h"

namespace vok::effects {
namespace {

using pixels::CpuLevel;

// Levels are compared by their order, so a processor that stops at Sse41 yields Sse2, Ssse3 and
// Sse41. Running a kernel above the detected level could end the test program with an illegal
// instruction.
std::vector<CpuLevel> RunnableLevels() {
    std::vector<CpuLevel> levels;
    for (CpuLevel level : {CpuLevel::Sse2, CpuLevel::Ssse3, CpuLevel::Sse41, CpuLevel::Avx2})
        if (level <= pixels::DetectCpuLevel()) levels.push_back(level);
    return levels;
}

TEST(ContrastSpanEquality, EveryValueWithEveryByteOnEveryPath) {
    for (int32_t value = -100; value <= 100; ++value) {
        const ContrastKernel kernel = MakeContrastKernel(value);
        EXPECT_TRUE(kernel.fixedPoint) << value;
        // The flag matters when the span function is chosen. Clearing it in a copy selects the
        // table path even with the highest level requested, and the original kernel is still the
        // one passed to each span.
        ContrastKernel tableOnly = kernel;
        tableOnly.fixedPoint = false;
        for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
            // 256 pixels whose three colour bytes are all v, then v shifted.
            std::vector<uint8_t> in(256 * bytesPerPixel);
            // Channel c holds v + 85c modulo 256, so each channel runs through all 256 values
            // while neighbouring bytes differ. For v = 200 the bytes are 200, 29, 114 and, at four
            // bytes per pixel, 199. A kernel that mixes up channels is therefore noticed.
            for (size_t v = 0; v < 256; ++v)
                for (size_t c = 0; c < bytesPerPixel; ++c)
                    in[v * bytesPerPixel + c] = static_cast<uint8_t>(v + c * 85);
            std::vector<ContrastSpanFn> spans = {ContrastSpanFor(tableOnly, CpuLevel::Avx2)};
            for (CpuLevel level : RunnableLevels()) spans.push_back(ContrastSpanFor(kernel, level));
            for (ContrastSpanFn span : spans) {
                std::vector<uint8_t> out(in.size(), 0xA5);
                span(kernel, in.data(), out.data(), 256, bytesPerPixel);
                for (size_t k = 0; k < in.size(); ++k) {
                    // At four bytes per pixel the last byte is not a colour and must keep the 0xA5
                    // that the output was filled with; at three bytes every byte is a colour.
                    const bool colour = k % bytesPerPixel < 3;
                    const uint8_t expected =
                        colour ? ContrastByte(in[k], ContrastFactor(value)) : uint8_t{0xA5};
                    ASSERT_EQ(out[k], expected) << "value " << value << " byte " << int(in[k])
                                                << " depth " << bytesPerPixel * 8;
                }
            }
        }
    }
}

TEST(ContrastSpanEquality, RandomSpansEqualTheTable) {
    std::mt19937 random(17);
    for (CpuLevel level : RunnableLevels()) {
        for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
            for (size_t pixels = 1; pixels <= 300; ++pixels) {
                const ContrastKernel kernel =
                    MakeContrastKernel(static_cast<int32_t>(random() % 201) - 100);
                const ContrastSpanFn span = ContrastSpanFor(kernel, level);
                // The lead leaves 1 to 5 spare bytes on both sides of the span and shifts its
                // start. Whole buffers are compared, so a write outside the span fails the test
                // too.
                const size_t lead = 1 + random() % 5, bytes = pixels * bytesPerPixel + 2 * lead;
                std::vector<uint8_t> in(bytes), fast(bytes);
                for (uint8_t &b : in) b = static_cast<uint8_t>(random());
                for (uint8_t &b : fast) b = static_cast<uint8_t>(random());
                // Both outputs start from the same random bytes, so bytes that neither function
                // may touch stay equal, and a stray write by one of them shows.
                std::vector<uint8_t> plain = fast;
                span(kernel, in.data() + lead, fast.data() + lead, pixels, bytesPerPixel);
                ContrastSpanPlain(kernel, in.data() + lead, plain.data() + lead, pixels,
                                  bytesPerPixel);
                ASSERT_EQ(fast, plain) << int(level) << " " << pixels << " " << bytesPerPixel;

                // In place, a wide kernel that reads bytes it has already written would apply the
                // contrast twice, which the separate buffers above cannot reveal.
                std::vector<uint8_t> inPlace = in, plainInPlace = in;
                span(kernel, inPlace.data() + lead, inPlace.data() + lead, pixels, bytesPerPixel);
                ContrastSpanPlain(kernel, plainInPlace.data() + lead, plainInPlace.data() + lead,
                                  pixels, bytesPerPixel);
                ASSERT_EQ(inPlace, plainInPlace) << "in place " << pixels;
            }
        }
    }
}

}  // namespace
}  // namespace vok::effects

namespace vok::effects {
namespace {

using test::RandomBytes;

// Long spans start their wide loops at a 32-byte boundary of the result:
// every offset of the result (and another of the source) against the table,
// with widths around the lengths at which the head is taken, apart and in
// place.
TEST(ContrastSpanEquality, EveryResultAlignmentEqualsTheTable) {
    std::mt19937 random(29);
    // 256 bytes are 64 pixels at four bytes each, and fall between 85 pixels (255 bytes) and 86
    // (258) at three.
    const size_t widths[] = {63, 64, 65, 84, 85, 86, 87, 96, 97, 100, 127, 128, 129, 300};
    for (CpuLevel level : RunnableLevels()) {
        for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
            for (size_t pixels : widths) {
                // The buffer's own address is not known, but 32 consecutive offsets meet every
                // position relative to a 32-byte boundary.
                for (size_t outLead = 0; outLead < 32; ++outLead) {
                    const ContrastKernel kernel =
                        MakeContrastKernel(static_cast<int32_t>(random() % 201) - 100);
                    const ContrastSpanFn span = ContrastSpanFor(kernel, level);
                    // The 64 extra bytes hold either lead, at most 31, and leave at least 33 bytes
                    // behind the span to catch writes past its end.
                    const size_t inLead = random() % 32, bytes = pixels * bytesPerPixel + 64;
                    const std::vector<uint8_t> in = RandomBytes(random, bytes);
                    std::vector<uint8_t> fast = RandomBytes(random, bytes);
                    std::vector<uint8_t> plain = fast;
                    span(kernel, in.data() + inLead, fast.data() + outLead, pixels, bytesPerPixel);
                    ContrastSpanPlain(kernel, in.data() + inLead, plain.data() + outLead, pixels,
                                      bytesPerPixel);
                    ASSERT_EQ(fast, plain)
                        << int(level) << " " << pixels << " " << bytesPerPixel << " at " << outLead;

                    std::vector<uint8_t> inPlace = in, plainInPlace = in;
                    // Source and result share one offset here, so aligning the result also aligns
                    // the source.
                    span(kernel, inPlace.data() + outLead, inPlace.data() + outLead, pixels,
                         bytesPerPixel);
                    ContrastSpanPlain(kernel, plainInPlace.data() + outLead,
                                      plainInPlace.data() + outLead, pixels, bytesPerPixel);
                    ASSERT_EQ(inPlace, plainInPlace) << "in place " << pixels << " at " << outLead;
                }
            }
        }
    }
}

// The fixed-point form of every Value lies within the lanes' ranges.
TEST(ContrastSpanEquality, EveryFormFitsSixteenBitLanes) {
    for (int32_t value = -100; value <= 100; ++value) {
        const ContrastKernel kernel = MakeContrastKernel(value);
        // Stops at the first Value without a fixed-point form, since the ranges below are about
        // that form.
        ASSERT_TRUE(kernel.fixedPoint) << value;
        EXPECT_GE(kernel.multiplier, 0) << value;
        // 32767 is the largest signed 16-bit number; a greater multiplier would turn negative in a
        // signed lane.
        EXPECT_LE(kernel.multiplier, 32767) << value;
        EXPECT_GE(kernel.lowByte, 0) << value;
        EXPECT_LE(kernel.lowByte, 255) << value;
        EXPECT_GE(kernel.shift, 0) << value;
        EXPECT_LE(kernel.shift, 7) << value;
    }
}

}  // namespace
}  // namespace vok::effects
