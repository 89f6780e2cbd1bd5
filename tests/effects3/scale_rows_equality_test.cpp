// The fast scaling routines against the plain rules they replace: the same
// bytes everywhere in the result (colour bytes written, fourth bytes and
// padding left alone) and the same progress reports, on random pictures of
// many sizes, depths, paddings and ratios.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "scale_rows.h"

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

// Each instruction set the processor has, then back to the chosen one.
std::vector<VectorLevel> Levels() {
    std::vector<VectorLevel> levels;
    const VectorLevel chosen = BilinearVectorLevel();
    for (VectorLevel level : {VectorLevel::Sse2, VectorLevel::Avx2})
        if (SetBilinearVectorLevel(level)) levels.push_back(level);
    SetBilinearVectorLevel(chosen);
    return levels;
}

class LevelGuard {
public:
    explicit LevelGuard(VectorLevel level) : chosen_(BilinearVectorLevel()) {
        EXPECT_TRUE(SetBilinearVectorLevel(level));
    }
    ~LevelGuard() { SetBilinearVectorLevel(chosen_); }

private:
    VectorLevel chosen_;
};

TEST(ScaleRowsEquality, BilinearResampleEqualsThePlainRule) {
    for (VectorLevel level : Levels()) {
        SCOPED_TRACE(level == VectorLevel::Avx2 ? "AVX2" : "SSE2");
        const LevelGuard guard(level);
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
    }
}

TEST(ScaleRowsEquality, TheProcessorsLevelsIncludeSse2) {
    const std::vector<VectorLevel> levels = Levels();
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), VectorLevel::Sse2);
}

TEST(ScaleRowsEquality, BoxShrinkHorizontalEqualsThePlainRule) {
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
}

TEST(ScaleRowsEquality, BoxShrinkVerticalEqualsThePlainRule) {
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
        for (VectorLevel level : Levels()) {
            const LevelGuard guard(level);
            ExpectSame(&BilinearResample, &BilinearResamplePlain, source, wide);
        }
        ExpectSame(&BoxShrinkHorizontal, &BoxShrinkHorizontalPlain, source, narrow);
        ExpectSame(&BoxShrinkVertical, &BoxShrinkVerticalPlain, source, low);
    }
}

}  // namespace
}  // namespace vok::effects3
