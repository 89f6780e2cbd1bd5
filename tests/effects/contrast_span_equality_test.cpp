// Contrast's span kernels against ContrastTable: every Value with every byte
// value on every instruction level at both depths (and every Value has its
// fixed-point form), the table path itself, and random spans of every width
// around the vector lengths, in place too.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "contrast_span.h"

namespace vok::effects {
namespace {

using pixels::CpuLevel;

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
        ContrastKernel tableOnly = kernel;
        tableOnly.fixedPoint = false;
        for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
            // 256 pixels whose three colour bytes are all v, then v shifted.
            std::vector<uint8_t> in(256 * bytesPerPixel);
            for (size_t v = 0; v < 256; ++v)
                for (size_t c = 0; c < bytesPerPixel; ++c)
                    in[v * bytesPerPixel + c] = static_cast<uint8_t>(v + c * 85);
            std::vector<ContrastSpanFn> spans = {ContrastSpanFor(tableOnly, CpuLevel::Avx2)};
            for (CpuLevel level : RunnableLevels()) spans.push_back(ContrastSpanFor(kernel, level));
            for (ContrastSpanFn span : spans) {
                std::vector<uint8_t> out(in.size(), 0xA5);
                span(kernel, in.data(), out.data(), 256, bytesPerPixel);
                for (size_t k = 0; k < in.size(); ++k) {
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
                const size_t lead = 1 + random() % 5, bytes = pixels * bytesPerPixel + 2 * lead;
                std::vector<uint8_t> in(bytes), fast(bytes);
                for (uint8_t &b : in) b = static_cast<uint8_t>(random());
                for (uint8_t &b : fast) b = static_cast<uint8_t>(random());
                std::vector<uint8_t> plain = fast;
                span(kernel, in.data() + lead, fast.data() + lead, pixels, bytesPerPixel);
                ContrastSpanPlain(kernel, in.data() + lead, plain.data() + lead, pixels,
                                  bytesPerPixel);
                ASSERT_EQ(fast, plain) << int(level) << " " << pixels << " " << bytesPerPixel;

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
