// The fast scaling routines against the plain rules they replace: the same
// bytes everywhere in the result (colour bytes written, fourth bytes and
// padding left alone) and the same progress reports, on random pictures of
// many sizes, depths, paddings, row orders and ratios, at every instruction
// level the processor has (the SSE2 and AVX2 forms).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "scale_rows.h"
#include "scale_rows_avx2.h"
#include "scale_schedule.h"
#include "vok/pixels/cpu_features.h"

namespace vok::effects3 {
namespace {

struct Rows {
    std::vector<uint8_t> bytes;
    pixels::RowLayout layout;
};

Rows RandomRows(std::mt19937 &rng, int32_t width, int32_t height, size_t bytesPerPixel,
                size_t padding) {
    Rows rows;
    rows.layout.width = width;
    rows.layout.height = height;
    rows.layout.bytesPerPixel = bytesPerPixel;
    rows.layout.depth = static_cast<uint32_t>(bytesPerPixel * 8);
    rows.layout.rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    rows.layout.rowPadding = padding;
    rows.layout.rowStride = rows.layout.rowBytes + padding;
    // Either row order: the routines walk stored rows whichever way they
    // face on screen.
    rows.layout.bottomUp = (rng() & 1) != 0;
    rows.bytes.resize(rows.layout.rowStride * static_cast<size_t>(height));
    for (uint8_t &b : rows.bytes) b = static_cast<uint8_t>(rng());
    rows.layout.firstRow = rows.bytes.data();
    return rows;
}

// A copy whose layout points at its own bytes.
Rows Copy(const Rows &rows) {
    Rows copy = rows;
    copy.layout.firstRow = copy.bytes.data();
    return copy;
}

using Reports = std::vector<std::pair<int32_t, int32_t>>;
void Record(VokObject handler, int32_t value, int32_t total) {
    reinterpret_cast<Reports *>(handler)->emplace_back(value, total);
}

using Routine = void (*)(const pixels::RowLayout &, const pixels::RowLayout &,
                         const pixels::ProgressSink &);

// Runs both forms into two copies of one random result and compares them.
void ExpectSame(Routine fast, Routine plain, const Rows &source, const Rows &result) {
    Rows fastResult = Copy(result), plainResult = Copy(result);
    Reports fastReports, plainReports;
    pixels::ProgressSink sink;
    sink.onProgress = &Record;
    sink.handler = reinterpret_cast<VokObject>(&fastReports);
    fast(source.layout, fastResult.layout, sink);
    sink.handler = reinterpret_cast<VokObject>(&plainReports);
    plain(source.layout, plainResult.layout, sink);
    ASSERT_EQ(fastResult.bytes, plainResult.bytes);
    ASSERT_EQ(fastReports, plainReports);
}

// A length: small, around the vector and strip widths, or up to `largest`.
int32_t PickLength(std::mt19937 &rng, int32_t largest) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    switch (pick(0, 3)) {
        case 0:
            return pick(1, 20);
        case 1: {
            const int32_t lengths[] = {8, 16, 32, 64, 512, 1024};
            return std::max(1, lengths[pick(0, 5)] + pick(-2, 2));
        }
        default:
            return pick(1, largest);
    }
}

// Every instruction level that the processor has, from SSE2 up: the forms
// differ at SSE2 and AVX2, the levels between must take the SSE2 forms and
// AVX-512 the AVX2 ones.
std::vector<pixels::CpuLevel> Levels() {
    std::vector<pixels::CpuLevel> levels;
    for (pixels::CpuLevel level :
         {pixels::CpuLevel::Sse2, pixels::CpuLevel::Ssse3, pixels::CpuLevel::Sse41,
          pixels::CpuLevel::Avx2, pixels::CpuLevel::Avx512})
        if (pixels::DetectCpuLevel() >= level) levels.push_back(level);
    return levels;
}

const char *LevelName(pixels::CpuLevel level) {
    switch (level) {
        case pixels::CpuLevel::Sse2:
            return "SSE2";
        case pixels::CpuLevel::Ssse3:
            return "SSSE3";
        case pixels::CpuLevel::Sse41:
            return "SSE4.1";
        case pixels::CpuLevel::Avx2:
            return "AVX2";
        case pixels::CpuLevel::Avx512:
            return "AVX-512";
    }
    return "?";
}

// Runs `check` at each of Levels(), the fast routines limited to it.
template <typename Check>
void AtEachLevel(Check &&check) {
    for (pixels::CpuLevel level : Levels()) {
        SCOPED_TRACE(LevelName(level));
        const pixels::ScopedCpuLevelLimit limit(level);
        check();
    }
}

TEST(ScaleRowsEquality, BilinearResampleEqualsThePlainRule) {
    AtEachLevel([&] {
        std::mt19937 rng(1501);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        for (int run = 0; run < 400; ++run) {
            const size_t bytesPerPixel = pick(0, 1) ? 4 : 3;
            const int32_t sW = PickLength(rng, 300), sH = pick(1, 40);
            // Enlarging, keeping or shrinking either axis: the routine accepts all.
            const int32_t dW = PickLength(rng, 600), dH = pick(1, 90);
            SCOPED_TRACE(::testing::Message() << "run " << run << ": " << sW << "x" << sH << " to "
                                              << dW << "x" << dH << ", " << bytesPerPixel);
            const Rows source = RandomRows(rng, sW, sH, bytesPerPixel, pick(0, 5));
            const Rows result = RandomRows(rng, dW, dH, bytesPerPixel, pick(0, 5));
            ExpectSame(&BilinearResample, &BilinearResamplePlain, source, result);
        }
    });
}

// Enlargements along one axis, where every result row (StretchHorizontal)
// or every result column (StretchVertical) lies on the source grid, and
// enlargements along both whose ratio puts some rows on it.
TEST(ScaleRowsEquality, StretchesAlongOneAxisEqualThePlainRule) {
    AtEachLevel([&] {
        std::mt19937 rng(1505);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        for (int run = 0; run < 600; ++run) {
            const size_t bytesPerPixel = pick(0, 1) ? 4 : 3;
            const int shape = pick(0, 2);
            int32_t sW = PickLength(rng, 300), sH = pick(1, 30);
            int32_t dW = sW, dH = sH;
            if (shape == 0) dW = sW + PickLength(rng, 300);  // across: rows on the grid
            if (shape == 1) {                                // down: columns on the grid
                sH = PickLength(rng, 100);
                dH = sH + PickLength(rng, 200);
            }
            if (shape == 2) {  // both, by a whole factor: every k-th row on the grid
                const int32_t k = pick(2, 4);
                dW = sW * k + pick(-1, 1);
                dH = sH * k;
            }
            dW = std::max(dW, 1);
            SCOPED_TRACE(::testing::Message() << "run " << run << ": " << sW << "x" << sH << " to "
                                              << dW << "x" << dH << ", " << bytesPerPixel);
            const Rows source = RandomRows(rng, sW, sH, bytesPerPixel, pick(0, 5));
            const Rows result = RandomRows(rng, dW, dH, bytesPerPixel, pick(0, 5));
            ExpectSame(&BilinearResample, &BilinearResamplePlain, source, result);
        }
    });
}

// Enlargements by the factors pictures are commonly scaled by, along both
// axes and along one, which put whole rows and columns on the source grid
// (and, through rounding, some just off it), at widths around the sixteen
// pixels that the AVX2 blends take at a time.
TEST(ScaleRowsEquality, EnlargementsByCommonFactorsEqualThePlainRule) {
    AtEachLevel([&] {
        std::mt19937 rng(1507);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const struct {
            int32_t num, den;
        } factors[] = {{3, 2}, {2, 1}, {4, 3}, {5, 2}, {3, 1}, {7, 4}};
        for (int run = 0; run < 240; ++run) {
            const size_t bytesPerPixel = run % 2 ? 4 : 3;
            const auto factor = factors[run % 6];
            const int32_t sW = std::max(1, 16 * pick(0, 12) + pick(-3, 3)), sH = pick(1, 24);
            int32_t dW = std::max(1, sW * factor.num / factor.den);
            int32_t dH = std::max(1, sH * factor.num / factor.den);
            const int axes = pick(0, 2);
            if (axes == 1) dW = sW;  // down only
            if (axes == 2) dH = sH;  // across only
            SCOPED_TRACE(::testing::Message() << "run " << run << ": " << sW << "x" << sH << " to "
                                              << dW << "x" << dH << ", " << bytesPerPixel);
            const Rows source = RandomRows(rng, sW, sH, bytesPerPixel, pick(0, 5));
            const Rows result = RandomRows(rng, dW, dH, bytesPerPixel, pick(0, 5));
            ExpectSame(&BilinearResample, &BilinearResamplePlain, source, result);
        }
    });
}

// The multiplier the AVX2 box filters take for a weight, found the slow
// way: the first of floor(w × 2^16), its ceiling, floor − 1 and ceiling + 1
// whose products floor(v × W / 2^16) are trunc(v × w) for all 256 bytes.
int32_t FitWeightByEveryByte(double w) {
    const int32_t low = static_cast<int32_t>(std::floor(w * 65536.0));
    const int32_t high = static_cast<int32_t>(std::ceil(w * 65536.0));
    for (int32_t m : {low, high, low - 1, high + 1}) {
        if (m < 0 || m > 65536) continue;
        bool fits = true;
        for (int32_t v = 0; v < 256 && fits; ++v)
            fits = (v * static_cast<int64_t>(m)) >> 16 == static_cast<int32_t>(v * w);
        if (fits) return m;
    }
    return -1;
}

// The multipliers are proven against most bytes without their products (see
// FitWeight): held here against every byte's product, for the weights of
// every box schedule up to 300 pixels and for weights a few steps of a
// double on either side of every fraction a/b with b < 256, where the
// products lie next to whole numbers.
TEST(ScaleRowsEquality, BoxWeightMultipliersGiveTheRulesProductForEveryByte) {
    if (!pixels::CpuHas(pixels::CpuLevel::Avx2)) GTEST_SKIP() << "no AVX2";
    std::vector<double> weights = {0.0, 1.0, 0.5, 0.25, 1.0 / 3.0, 2.0 / 3.0};
    for (int32_t in = 1; in <= 300; ++in)
        for (int32_t out = 1; out <= in; out += 1 + in / 40) {
            const BoxSchedule schedule = ScheduleBoxes(in, out);
            for (int32_t i = 0; i < in; ++i)
                if (schedule.closes[i]) {
                    weights.push_back(schedule.inside[i]);
                    weights.push_back(schedule.beyond[i]);
                }
        }
    for (int32_t b = 1; b < 256; ++b)
        for (int32_t a = 0; a <= b; ++a) {
            double w = static_cast<double>(a) / b;
            for (int step = 0; step < 3; ++step) w = std::nextafter(w, 0.0);
            for (int step = 0; step < 7; ++step, w = std::nextafter(w, 2.0))
                if (w >= 0.0 && w <= 1.0) weights.push_back(w);
        }
    int32_t checked = 0;
    for (double w : weights) {
        ASSERT_EQ(avx2::FitBoxWeight(w), FitWeightByEveryByte(w)) << std::hexfloat << w;
        ++checked;
    }
    EXPECT_GT(checked, 400000);
}

TEST(ScaleRowsEquality, TheProcessorsLevelsIncludeSse2) {
    const std::vector<pixels::CpuLevel> levels = Levels();
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), pixels::CpuLevel::Sse2);
}

// Every pair of lengths up to 80, across and down: every ratio those give,
// with its box weights and quotients, on random bytes of both depths.
TEST(ScaleRowsEquality, BoxShrinksOfEveryRatioUpToEightyEqualThePlainRule) {
    AtEachLevel([&] {
        std::mt19937 rng(1506);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        for (int32_t in = 1; in <= 80; ++in) {
            for (int32_t out = 1; out <= in; ++out) {
                const size_t bytesPerPixel = (in + out) % 2 ? 4 : 3;
                SCOPED_TRACE(::testing::Message() << in << " to " << out << ", " << bytesPerPixel);
                const int32_t other = pick(1, 9);
                const Rows across = RandomRows(rng, in, other, bytesPerPixel, pick(0, 3));
                const Rows narrow = RandomRows(rng, out, other, bytesPerPixel, pick(0, 3));
                ExpectSame(&BoxShrinkHorizontal, &BoxShrinkHorizontalPlain, across, narrow);
                const Rows down = RandomRows(rng, other, in, bytesPerPixel, pick(0, 3));
                const Rows low = RandomRows(rng, other, out, bytesPerPixel, pick(0, 3));
                ExpectSame(&BoxShrinkVertical, &BoxShrinkVerticalPlain, down, low);
            }
        }
    });
}

TEST(ScaleRowsEquality, BoxShrinkHorizontalEqualsThePlainRule) {
    AtEachLevel([&] {
        std::mt19937 rng(1502);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        for (int run = 0; run < 600; ++run) {
            const size_t bytesPerPixel = pick(0, 1) ? 4 : 3;
            const int32_t sW = PickLength(rng, 1200), sH = pick(1, 30);
            // Every ratio from 1 (a copy) to the whole row in one box, past the
            // quotient table's largest ratio of 256.
            const int32_t dW = pick(0, 3) == 0 ? pick(1, std::min(sW, 4)) : pick(1, sW);
            SCOPED_TRACE(::testing::Message() << "run " << run << ": " << sW << "x" << sH << " to "
                                              << dW << ", " << bytesPerPixel);
            const Rows source = RandomRows(rng, sW, sH, bytesPerPixel, pick(0, 5));
            const Rows result = RandomRows(rng, dW, sH, bytesPerPixel, pick(0, 5));
            ExpectSame(&BoxShrinkHorizontal, &BoxShrinkHorizontalPlain, source, result);
        }
    });
}

// Across the rows the AVX2 form keeps up to 64 closed boxes of eight rows
// before storing them and reads columns four at a time: result widths on
// either side of 64 and 128 boxes, sources whose last box closes in each of
// the four columns of a load or is left partial, and heights that fill
// blocks of eight rows or leave one part-filled.
TEST(ScaleRowsEquality, BoxShrinkHorizontalAroundItsStoredBoxesEqualsThePlainRule) {
    AtEachLevel([&] {
        std::mt19937 rng(1508);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        for (int32_t dW : {63, 64, 65, 127, 128, 129}) {
            for (int32_t extra : {0, 1, 2, 3, 5, 31, 64, 97}) {
                const int32_t sW = dW + extra + dW / 2;
                const int32_t sH = pick(0, 1) ? 8 * pick(1, 2) : pick(1, 19);
                for (size_t bytesPerPixel : {size_t{3}, size_t{4}}) {
                    SCOPED_TRACE(::testing::Message()
                                 << sW << "x" << sH << " to " << dW << ", " << bytesPerPixel);
                    const Rows source = RandomRows(rng, sW, sH, bytesPerPixel, pick(0, 5));
                    const Rows result = RandomRows(rng, dW, sH, bytesPerPixel, pick(0, 5));
                    ExpectSame(&BoxShrinkHorizontal, &BoxShrinkHorizontalPlain, source, result);
                }
            }
        }
    });
}

TEST(ScaleRowsEquality, BoxShrinkVerticalEqualsThePlainRule) {
    AtEachLevel([&] {
        std::mt19937 rng(1503);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        for (int run = 0; run < 600; ++run) {
            const size_t bytesPerPixel = pick(0, 1) ? 4 : 3;
            // Widths across several strips of columns.
            const int32_t sW = PickLength(rng, 1200), sH = PickLength(rng, 700);
            const int32_t dH = pick(0, 3) == 0 ? pick(1, std::min(sH, 4)) : pick(1, sH);
            SCOPED_TRACE(::testing::Message() << "run " << run << ": " << sW << "x" << sH << " to "
                                              << dH << ", " << bytesPerPixel);
            const Rows source = RandomRows(rng, sW, sH, bytesPerPixel, pick(0, 5));
            const Rows result = RandomRows(rng, sW, dH, bytesPerPixel, pick(0, 5));
            ExpectSame(&BoxShrinkVertical, &BoxShrinkVerticalPlain, source, result);
        }
    });
}

// Uniform pictures of every byte value, where truncation shows most: a box
// of equal values can come out one below, and both forms must agree on it.
TEST(ScaleRowsEquality, UniformPicturesOfEveryValue) {
    std::mt19937 rng(1504);
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE(value);
        Rows source = RandomRows(rng, 37, 23, 4, 1);
        for (uint8_t &b : source.bytes) b = static_cast<uint8_t>(value);
        const Rows wide = RandomRows(rng, 101, 23, 4, 0);
        const Rows narrow = RandomRows(rng, 14, 23, 4, 2);
        const Rows low = RandomRows(rng, 37, 9, 4, 3);
        const Rows tall = RandomRows(rng, 37, 61, 4, 1);
        for (pixels::CpuLevel level : Levels()) {
            const pixels::ScopedCpuLevelLimit limit(level);
            ExpectSame(&BilinearResample, &BilinearResamplePlain, source, wide);
            ExpectSame(&BilinearResample, &BilinearResamplePlain, source, tall);
            ExpectSame(&BoxShrinkHorizontal, &BoxShrinkHorizontalPlain, source, narrow);
            ExpectSame(&BoxShrinkVertical, &BoxShrinkVerticalPlain, source, low);
        }
    }
}

}  // namespace
}  // namespace vok::effects3
