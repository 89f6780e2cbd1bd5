// Enlarging a DIB by nearest neighbour: every pixel a square, the depth, row
// order and colour table kept, sizes refused that cannot be made.
#include "picture_enlarge.h"

#include <gtest/gtest.h>

namespace vok::test {
namespace {

// The colour bytes (or bit) of screen pixel (x, y).
std::vector<uint8_t> PixelAt(const cli::Dib &dib, int32_t x, int32_t y) {
    // StoredRow turns the screen row into the row in memory, so pictures of either row order can
    // be compared by screen position.
    const uint8_t *row = dib.Row(dib.StoredRow(y));
    // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted right by 5.
    if (dib.depth == 1) return {uint8_t((row[x >> 3] >> (7 - (x & 7))) & 1)};
    const int32_t bytes = dib.depth / 8;
    // At 32 bits this returns four bytes, so the fourth byte of each pixel must be copied too.
    return std::vector<uint8_t>(row + x * bytes, row + (x + 1) * bytes);
}

cli::Dib Patterned(int32_t width, int32_t height, int32_t depth, bool bottomUp) {
    cli::Dib dib = cli::MakeDib(width, height, depth, bottomUp);
    // The values run 11, 48, 85 and so on modulo 256. As 37 is odd, none repeats within 256 bytes,
    // so a pixel taken from the wrong place shows up.
    for (size_t k = 0; k < dib.pixels.size(); ++k) dib.pixels[k] = uint8_t(37 * k + 11);
    return dib;
}

class EnlargeDib : public ::testing::TestWithParam<std::tuple<int32_t, bool, int32_t>> {};

TEST_P(EnlargeDib, MakesEveryPixelAFactorByFactorSquare) {
    const auto [depth, bottomUp, factor] = GetParam();
    const cli::Dib source = Patterned(5, 3, depth, bottomUp);
    std::optional<cli::Dib> large = cli::EnlargeDib(source, factor);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->width, 5 * factor);
    EXPECT_EQ(large->height, 3 * factor);
    EXPECT_EQ(large->depth, depth);
    EXPECT_EQ(large->bottomUp, bottomUp);
    // The stride is worked out anew, not multiplied: 5 pixels at 24 bits take 16 bytes with
    // padding, but 80 pixels take 240, not 256.
    EXPECT_EQ(large->stride, cli::ComputeDibGeometry(5 * factor, 3 * factor, depth)->stride);
    EXPECT_EQ(large->colorTable, source.colorTable);
    // Integer division leads back to the source pixel: with factor 3, columns 0 to 2 come from
    // column 0 and 3 to 5 from column 1.
    for (int32_t y = 0; y < large->height; ++y)
        for (int32_t x = 0; x < large->width; ++x)
            ASSERT_EQ(PixelAt(*large, x, y), PixelAt(source, x / factor, y / factor))
                << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(DepthsOrdersFactors, EnlargeDib,
                         ::testing::Combine(::testing::Values(1, 24, 32), ::testing::Bool(),
                                            ::testing::Values(1, 3, 16)));

TEST(EnlargeDibLimits, RefusesFactorsBelowOneAndPicturesTooLarge) {
    const cli::Dib source = Patterned(4, 4, 32, true);
    EXPECT_FALSE(cli::EnlargeDib(source, 0));
    EXPECT_FALSE(cli::EnlargeDib(source, -2));
    const cli::Dib wide = cli::MakeDib(20000, 1, 32, true);
    EXPECT_FALSE(cli::EnlargeDib(wide, 20000));  // 400000 x 20000 pixels
    // Here even the new width, 20000 times the factor, does not fit in 32 bits, so a wrapped
    // product must not be taken for a usable size.
    EXPECT_FALSE(cli::EnlargeDib(wide, INT32_MAX));
}

}  // namespace
}  // namespace vok::test
