// Mirroring one row on plain memory: 32-bit words and 1-bit rows whose
// width is not a multiple of 8.
#include "mirror_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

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
// width around the four-pixel step, the bytes behind the row untouched.
TEST(MirrorPixelRow32, EqualsThePlainMirrorOnRandomRowsOfEveryWidth) {
    std::mt19937 random(7);
    for (int32_t width = 1; width <= 300; ++width) {
        std::vector<uint8_t> source(static_cast<size_t>(width) * 4);
        for (uint8_t &byte : source) byte = static_cast<uint8_t>(random());
        std::vector<uint8_t> fast(source.size() + 4, 0xCD), plain(source.size() + 4, 0xCD);
        MirrorPixelRow32(source.data(), fast.data(), width);
        MirrorPixelRow32Plain(source.data(), plain.data(), width);
        ASSERT_EQ(fast, plain) << width;
        EXPECT_EQ(plain[0], source[(width - 1) * 4]) << width;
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
