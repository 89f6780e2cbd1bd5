// Mirroring one row on plain memory: 32-bit words and 1-bit rows whose
// width is not a multiple of 8.
#include "mirror_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "vok/pixels/cpu_features.h"

namespace vok::rotation {
namespace {

TEST(MirrorPixelRow32, EveryColumnComesFromItsMirror) {
    for (int32_t width : {1, 2, 3, 5}) {
        std::vector<uint8_t> source(static_cast<size_t>(width) * 4);
        for (size_t k = 0; k < source.size(); ++k) source[k] = static_cast<uint8_t>(k + 1);
        std::vector<uint8_t> result(source.size() + 2, 0xCD);
        MirrorPixelRow32(source.data(), result.data(), width);
        for (int32_t j = 0; j < width; ++j)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(result[j * 4 + k], source[(width - 1 - j) * 4 + k]) << width << " " << j;
        EXPECT_EQ(result[source.size()], 0xCD);
        EXPECT_EQ(result[source.size() + 1], 0xCD);
    }
}

// The vector mirror against the pixel-at-a-time one, on random rows of every
// width around the four-, eight- and sixteen-pixel steps, at every start
// alignment, the bytes behind the row untouched; through the cache and
// streamed (result rows at every 4-byte offset from a 32-byte boundary,
// which sets the pixels taken apart before the aligned stores, and one
// that is not 4-byte aligned, which goes through the cache); at each
// processor level (AVX2, then SSE2 forced), the levels the processor lacks
// running the widest it has.
TEST(MirrorPixelRow32, EqualsThePlainMirrorOnRandomRowsOfEveryWidth) {
    std::mt19937 random(7);
    for (pixels::CpuLevel level : {pixels::CpuLevel::Avx2, pixels::CpuLevel::Sse2})
        for (bool streamed : {false, true}) {
            const pixels::ScopedCpuLevelLimit limit(level);
            for (int32_t width = 1; width <= 300; ++width) {
                for (size_t offset : {size_t{0}, size_t{4}, size_t{8}, size_t{9}, size_t{12},
                                      size_t{16}, size_t{20}, size_t{24}, size_t{28}}) {
                    std::vector<uint8_t> source(static_cast<size_t>(width) * 4 + offset);
                    for (uint8_t &byte : source) byte = static_cast<uint8_t>(random());
                    const uint8_t *row = source.data() + offset;
                    std::vector<uint8_t> fast(source.size() + 4, 0xCD),
                        plain(source.size() + 4, 0xCD);
                    MirrorPixelRow32(row, fast.data() + offset, width, streamed);
                    MirrorPixelRow32Plain(row, plain.data() + offset, width);
                    ASSERT_EQ(fast, plain)
                        << "width " << width << ", offset " << offset << ", level "
                        << static_cast<int>(level) << ", streamed " << streamed;
                    EXPECT_EQ(plain[offset], row[(width - 1) * 4]) << width;
                }
            }
        }
}

// Rows of random pictures with padding, copied in reverse order over a range
// of rows: exactly the range's mirrored rows are written, each with the
// source row's pixels, and no padding byte. Small pictures are copied
// through the cache (rows at every start alignment, short ones and ones of
// 1 to 4.5 KiB), pictures of kStreamedRowOrderBytes or more streamed
// (widths around the 64-byte step); at each processor level (AVX2, then SSE2
// forced), since the copy through the cache takes the string copy only at
// the AVX2 level.
TEST(ReverseRowOrder, EachRowGoesToItsMirroredRowAndNothingElseIsWritten) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 404; ++trial) {
        const pixels::ScopedCpuLevelLimit limit(trial < 202 ? pixels::CpuLevel::Avx2
                                                            : pixels::CpuLevel::Sse2);
        const bool large = trial % 202 >= 200;
        const int32_t height = large ? static_cast<int32_t>(kStreamedRowOrderBytes / 1000) + 3
                                     : static_cast<int32_t>(random() % 40) + 1;
        // Every third small picture has rows of 1 to 4.5 KiB, around the
        // length from which the copy through the cache may take the string
        // copy.
        const int32_t width = large            ? 250 + trial % 2 * 7
                              : trial % 3 == 0 ? static_cast<int32_t>(random() % 900) + 200
                                               : static_cast<int32_t>(random() % 70) + 1;
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        const size_t sourceStride = rowBytes + random() % 9, resultStride = rowBytes + random() % 9;
        const int32_t first = static_cast<int32_t>(random() % height);
        const int32_t count = static_cast<int32_t>(random() % (height - first + 1));
        std::vector<uint8_t> source(sourceStride * height), result(resultStride * height);
        for (uint8_t &byte : source) byte = static_cast<uint8_t>(random());
        for (uint8_t &byte : result) byte = static_cast<uint8_t>(random());
        std::vector<uint8_t> expected = result;
        for (int32_t i = first; i < first + count; ++i)
            for (size_t b = 0; b < rowBytes; ++b)
                expected[(height - 1 - i) * resultStride + b] = source[i * sourceStride + b];
        ReverseRowOrder(source.data(), sourceStride, result.data(), resultStride, height, first,
                        count, rowBytes);
        ASSERT_EQ(result, expected) << "trial " << trial << ": " << width << " x " << height
                                    << ", rows " << first << " + " << count;
    }
}

// Pixels 0, 1 and 9 of a 10-pixel row give pixels 0, 8 and 9; the six bits
// of byte 1 behind pixel 9 keep the result row's values.
TEST(MirrorBitRow, TenPixelRowLeavesTheBitsBehindTheLastPixel) {
    const uint8_t source[2] = {0b11000000, 0b01000000};
    for (uint8_t before : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x2A}}) {
        uint8_t result[3] = {before, before, before};
        MirrorBitRow(source, result, 10);
        EXPECT_EQ(result[0], 0b10000000) << int(before);
        EXPECT_EQ(result[1], static_cast<uint8_t>(0b11000000 | (before & 0x3F))) << int(before);
        EXPECT_EQ(result[2], before);
    }
}

// The plain definition: result bit j = source bit W - 1 - j, other bits kept.
std::vector<uint8_t> MirrorBitsByDefinition(const std::vector<uint8_t> &source,
                                            std::vector<uint8_t> result, int32_t width) {
    auto bit = [](const std::vector<uint8_t> &row, int32_t x) {
        return (row[x / 8] >> (7 - x % 8)) & 1;
    };
    for (int32_t j = 0; j < width; ++j) {
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (j % 8));
        result[j / 8] = static_cast<uint8_t>(bit(source, width - 1 - j) ? result[j / 8] | mask
                                                                        : result[j / 8] & ~mask);
    }
    return result;
}

TEST(MirrorBitRow, EqualsTheDefinitionOnRandomRowsOfEveryWidth) {
    std::mt19937 random(1);
    for (int32_t width = 1; width <= 70; ++width) {
        const size_t bytes = static_cast<size_t>(width + 7) / 8 + 1;
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<uint8_t> source(bytes), result(bytes);
            for (auto &v : source) v = static_cast<uint8_t>(random());
            for (auto &v : result) v = static_cast<uint8_t>(random());
            const std::vector<uint8_t> expected = MirrorBitsByDefinition(source, result, width);
            MirrorBitRow(source.data(), result.data(), width);
            ASSERT_EQ(result, expected) << "width " << width;
        }
    }
}

TEST(MirrorBitRow, MirroringTwiceRestoresThePixels) {
    std::mt19937 random(2);
    for (int32_t width : {1, 7, 8, 9, 13, 16, 31}) {
        const size_t bytes = static_cast<size_t>(width + 7) / 8;
        std::vector<uint8_t> source(bytes), once(bytes, 0), twice(bytes, 0);
        for (auto &v : source) v = static_cast<uint8_t>(random());
        MirrorBitRow(source.data(), once.data(), width);
        MirrorBitRow(once.data(), twice.data(), width);
        const int tailBits = static_cast<int>(bytes * 8) - width;
        const uint8_t pixelMask = static_cast<uint8_t>(0xFF << tailBits);
        for (size_t k = 0; k + 1 < bytes; ++k) EXPECT_EQ(twice[k], source[k]) << width;
        EXPECT_EQ(twice[bytes - 1] & pixelMask, source[bytes - 1] & pixelMask) << width;
        EXPECT_EQ(twice[bytes - 1] & ~pixelMask & 0xFF, 0) << width;
    }
}

}  // namespace
}  // namespace vok::rotation
