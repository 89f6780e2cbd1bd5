// InvertPicture on tiny pictures where every byte is checked: colour bytes,
// the untouched fourth byte and row padding, 1-bit rows, both row orders and
// both storage forms.
#include <gtest/gtest.h>

#include "invert_fixture.h"

namespace vok::test {
namespace {

using host::PictureInfo;
using host::PictureStorage;

TEST_F(InvertTest, TwentyFourBitPixelBecomesItsComplement) {
    Start();
    host::PictureRecipe recipe = Recipe(1, 1, 24);
    // One pixel takes three bytes of a 4-byte row, so 0x11 is source padding. Copied it would show
    // as 0x11 in the result, inverted as 0xEE; the expected 0x5C proves that neither happens.
    recipe.pixels = {10, 200, 255, 0x11};
    VokPicture p = Source(recipe);
    VokPicture result = Invert(p);
    ASSERT_NE(result, nullptr);
    // Blue, green, red inverted; the padding byte keeps newPicture's fill.
    EXPECT_EQ(H().Inspect(result).pixels, (std::vector<uint8_t>{245, 55, 0, 0x5C}));
    EXPECT_EQ(H().RefCount(result), 1);
    Release({result, p});
}

TEST_F(InvertTest, InvertingTwiceRestoresTheSource) {
    Start();
    for (int32_t depth : {24, 32, 1}) {
        host::PictureRecipe recipe = Recipe(7, 5, depth);
        recipe.pixels =
            Rows(recipe, [](int32_t r, size_t k) { return 37 * r + 11 * static_cast<int>(k) + 3; });
        VokPicture p = Source(recipe);
        VokPicture once = Invert(p);
        ASSERT_NE(once, nullptr);
        VokPicture twice = Invert(once);
        ASSERT_NE(twice, nullptr);
        const PictureInfo in = H().Inspect(p);
        const PictureInfo out = H().Inspect(twice);
        // Pixels are compared one by one instead of the whole byte vectors, because the padding
        // and the fourth byte of a 32-bit result hold newPicture's fill, not the source's bytes. A
        // 1-bit pixel has a single value, hence one channel.
        for (int32_t r = 0; r < 5; ++r)
            for (int32_t x = 0; x < 7; ++x)
                for (int k = 0; k < (depth == 1 ? 1 : 3); ++k)
                    EXPECT_EQ(out.At(r, x, k), in.At(r, x, k))
                        << depth << ": " << r << "," << x << "," << k;
        Release({twice, once, p});
    }
}

class FourthByte : public InvertTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(FourthByte, KeepsWhatNewPictureGaveIt) {
    host::HostConfig config = Config();
    config.newPictures.fill = GetParam();
    Start(config);
    host::PictureRecipe recipe = Recipe(3, 2, 32);
    // The source's fourth bytes are 0x80 in row 0 and 0x81 in row 1, with complements 0x7F and
    // 0x7E. None of these equals a tested fill, so a fourth byte that was copied or inverted
    // cannot pass for an untouched one.
    recipe.pixels = Rows(recipe, [](int32_t r, size_t k) {
        return k % 4 == 3 ? 0x80 + r : 10 * r + static_cast<int>(k);
    });
    VokPicture p = Source(recipe);
    VokPicture result = Invert(p);
    ASSERT_NE(result, nullptr);
    const PictureInfo in = H().Inspect(p);
    const PictureInfo out = H().Inspect(result);
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t x = 0; x < 3; ++x) {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(out.At(r, x, k), 255 - in.At(r, x, k));
            EXPECT_EQ(out.At(r, x, 3), GetParam());
        }
    Release({result, p});
}

INSTANTIATE_TEST_SUITE_P(Fills, FourthByte, ::testing::Values(0x00, 0xA5, 0xFF));

class ResultPadding : public InvertTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ResultPadding, IsNeverWritten) {
    // Width 5 at 24 bits: 15 pixel bytes in a 16-byte row, so one byte of
    // padding per row; with three extra bytes the result has four.
    const int32_t extra = GetParam();
    host::HostConfig config = Config();
    config.newPictures.fill = 0xC3;
    config.newPictures.extraRowBytes = extra;
    Start(config);
    // The source has rows of 17 bytes while the result has 16 or 19, so each side has to advance
    // by its own row length: row 1 starts at byte 17 in the source and at 16 or 19 in the result.
    host::PictureRecipe recipe = Recipe(5, 3, 24, 17);
    // Source padding is 0, which would arrive as 0x00 or 0xFF if written. The pixel bytes run from
    // 0 to 44 and invert to 255 down to 211, so none of them looks like the fill 0xC3, which is
    // 195.
    recipe.pixels = Rows(
        recipe, [](int32_t r, size_t k) { return k >= 15 ? 0 : r * 15 + static_cast<int>(k); });
    VokPicture p = Source(recipe);
    VokPicture result = Invert(p);
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    ASSERT_EQ(out.stride, 16 + extra);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t k = 0; k < out.stride; ++k)
            EXPECT_EQ(out.pixels[static_cast<size_t>(r * out.stride + k)],
                      k < 15 ? 255 - (r * 15 + k) : 0xC3)
                << "row " << r << " byte " << k;
    Release({result, p});
}

INSTANTIATE_TEST_SUITE_P(ExtraBytes, ResultPadding, ::testing::Values(0, 3));

TEST_F(InvertTest, OneBitRowsAreInvertedWholePaddingIncluded) {
    Start();
    host::PictureRecipe recipe = Recipe(4, 2, 1);
    // At width 4 only the upper four bits of each row's first byte are pixels; the other 28 bits
    // are padding. They are inverted too, for example 0x12 to 0xED and 0xAA to 0x55, unlike the
    // padding of a 24-bit row.
    recipe.pixels = {0b11110000, 0x00, 0x12, 0xFF, 0x0F, 0xAA, 0x00, 0x01};
    // A colour table of its own: the result's stays as newPicture made it.
    const uint8_t table[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    std::copy(table, table + 8, recipe.colorTable);
    VokPicture p = Source(recipe);
    VokPicture result = Invert(p);
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    EXPECT_EQ(out.pixels,
              (std::vector<uint8_t>{0b00001111, 0xFF, 0xED, 0x00, 0xF0, 0x55, 0xFF, 0xFE}));
    EXPECT_EQ(std::vector<uint8_t>(out.colorTable, out.colorTable + 8),
              (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
    Release({result, p});
}

TEST_F(InvertTest, OneBitResultWithShorterRowsGetsOnlyItsOwnRowBytes) {
    // Source rows of 6 bytes, result rows of 4: each result row gets its 4.
    Start();
    host::PictureRecipe recipe = Recipe(20, 2, 1, 6);
    // Row 0 uses 1 to 4 and drops 5 and 6; row 1 uses 7 to 10 and drops 11 and 12. Row 1 therefore
    // starts with the complement of 7, 0xF8; stepping through the source by the result's 4 bytes
    // would give 0xFA, from 5.
    recipe.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    VokPicture p = Source(recipe);
    VokPicture result = Invert(p);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(H().Inspect(result).pixels,
              (std::vector<uint8_t>{0xFE, 0xFD, 0xFC, 0xFB, 0xF8, 0xF7, 0xF6, 0xF5}));
    Release({result, p});
}

struct OrderCase {
    const char *name;
    bool sourceBottomUp;
    bool resultBottomUp;
};

class RowOrders : public InvertTest, public ::testing::WithParamInterface<OrderCase> {};

// Rows are matched by their place in memory, not on screen. When the two orders differ, stored row
// 0 is the bottom row of one picture and the top row of the other, so the image appears turned
// over.
TEST_P(RowOrders, StoredRowsKeepTheirIndexWhateverTheRowOrder) {
    const OrderCase c = GetParam();
    host::HostConfig config = Config();
    config.newPictures.bottomUp = c.resultBottomUp;
    Start(config);
    for (int32_t depth : {24, 32, 1}) {
        host::PictureRecipe recipe = Recipe(2, 3, depth);
        recipe.bottomUp = c.sourceBottomUp;
        // At 24 and 32 bits the rows start with 0x10, 0x20 and 0x30, so the results start with
        // 239, 223 and 207 and an exchanged row is noticed.
        recipe.pixels =
            Rows(recipe, [](int32_t r, size_t k) { return 0x10 * (r + 1) + static_cast<int>(k); });
        VokPicture p = Source(recipe);
        VokPicture result = Invert(p);
        ASSERT_NE(result, nullptr);
        const PictureInfo in = H().Inspect(p);
        const PictureInfo out = H().Inspect(result);
        EXPECT_EQ(out.bottomUp, c.resultBottomUp);
        for (int32_t r = 0; r < 3; ++r) {
            // Stored row r of the result comes from stored row r of the source.
            const int32_t stored = r;
            // A 1-bit pixel reads as 0 or 1, so its complement is taken from 1 instead of 255.
            EXPECT_EQ(out.At(stored, 0, 0), depth == 1 ? 1 - in.At(r, 0, 0) : 255 - in.At(r, 0, 0))
                << depth << " bits, source row " << r;
            // Blue of column 0 and red of column 1 are the first and the last colour byte of a
            // two-pixel row.
            EXPECT_EQ(out.At(stored, 1, 2), depth == 1 ? 1 - in.At(r, 1, 0) : 255 - in.At(r, 1, 2));
        }
        Release({result, p});
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, RowOrders,
                         ::testing::Values(OrderCase{"BottomUpToBottomUp", true, true},
                                           OrderCase{"TopDownToTopDown", false, false},
                                           OrderCase{"TopDownToBottomUp", false, true},
                                           OrderCase{"BottomUpToTopDown", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(InvertTest, SectionsAreInvertedThroughTheirPackedDescriptions) {
    host::HostConfig config = Config();
    config.newPictures.storage = PictureStorage::DibSection;
    Start(config);
    for (int32_t depth : {24, 32, 1}) {
        host::PictureRecipe recipe = Recipe(3, 2, depth);
        recipe.storage = PictureStorage::DibSection;
        recipe.pixels =
            Rows(recipe, [](int32_t r, size_t k) { return 50 * r + static_cast<int>(k); });
        VokPicture p = Source(recipe);
        // Cleared after the source is made, so that the count below covers the inversion alone.
        H().ClearServiceCalls();
        VokPicture result = Invert(p);
        ASSERT_NE(result, nullptr);
        // The direct form never asks for a section description.
        EXPECT_EQ(CountCalls(H(), "REALLockPictureDescription"), 0);
        const PictureInfo in = H().Inspect(p);
        const PictureInfo out = H().Inspect(result);
        EXPECT_EQ(out.storage, PictureStorage::DibSection);
        for (int32_t r = 0; r < 2; ++r)
            for (int32_t x = 0; x < 3; ++x) {
                if (depth == 1) {
                    EXPECT_EQ(out.At(r, x), 1 - in.At(r, x));
                    continue;
                }
                for (int k = 0; k < 3; ++k) EXPECT_EQ(out.At(r, x, k), 255 - in.At(r, x, k));
                if (depth == 32) {
                    // The source's fourth bytes are 3, 7 and 11 in row 0 and 53, 57 and 61 in row
                    // 1. Neither they nor their complements equal 0x5C, so this value can only be
                    // the fill set by Config.
                    EXPECT_EQ(out.At(r, x, 3), 0x5C);
                }
            }
        Release({result, p});
    }
}

}  // namespace
}  // namespace vok::test
