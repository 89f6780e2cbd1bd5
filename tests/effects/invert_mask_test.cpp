// InvertPicture with a mask: set bits invert, clear bits copy, masks that
// cannot be used leave the result as newPicture made it, wide masks read the
// right byte, and 1-bit sources ignore the mask.
#include <gtest/gtest.h>

#include "invert_fixture.h"

namespace vok::test {
namespace {

using host::PictureInfo;
using host::PictureStorage;

class InvertMask : public InvertTest {
protected:
    // A 1-bit mask from its stored rows.
    VokPicture Mask(int32_t width, int32_t height, std::vector<uint8_t> rows,
                    bool bottomUp = true) {
        // The rows are handed over exactly as stored, each padded to 4 bytes, so a mask 9 pixels
        // wide and 3 high needs 12 bytes although only 2 in each row carry pixels.
        host::PictureRecipe recipe = Recipe(width, height, 1);
        recipe.pixels = std::move(rows);
        recipe.bottomUp = bottomUp;
        VokPicture m = H().NewPicture(recipe);
        // Masks are watched like sources: reading one must not change it.
        H().WatchUnchanged(m);
        return m;
    }
    // Adds 7 per byte and 29 per row, starting from 1, so that a pixel copied from the wrong place
    // differs from the one expected.
    VokPicture Patterned(int32_t width, int32_t height, int32_t depth) {
        host::PictureRecipe recipe = Recipe(width, height, depth);
        recipe.pixels =
            Rows(recipe, [](int32_t r, size_t k) { return 29 * r + 7 * static_cast<int>(k) + 1; });
        return Source(recipe);
    }
    // Each pixel inverted where `inverted(r, x)`, else the source's colour bytes.
    template <typename Inverted>
    void ExpectPixels(VokPicture source, VokPicture result, Inverted inverted) {
        // The predicate gets the row in stored order and the column, and decides between inverse
        // and plain copy. The result is read at the source's positions, so both must have the same
        // size.
        const PictureInfo in = H().Inspect(source);
        const PictureInfo out = H().Inspect(result);
        for (int32_t r = 0; r < in.height; ++r)
            for (int32_t x = 0; x < in.width; ++x) {
                const bool inv = inverted(r, x);
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(out.At(r, x, k), inv ? 255 - in.At(r, x, k) : in.At(r, x, k))
                        << "row " << r << " column " << x << " byte " << k;
                if (in.depth == 32) {
                    // The fourth byte of a 32-bit pixel is neither inverted nor copied under a
                    // mask; it keeps the 0x5C that newPicture filled in.
                    ASSERT_EQ(out.At(r, x, 3), 0x5C);
                }
            }
    }
};

// Nine columns make each mask row spill into a second byte. A single set bit at the very start
// shows that neither the later columns nor the later rows pick it up again.
TEST_F(InvertMask, FirstMaskBitInvertsOnlyColumnZeroOfRowZero) {
    Start();
    for (int32_t depth : {24, 32}) {
        VokPicture p = Patterned(9, 3, depth);
        VokPicture mask = Mask(9, 3, {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        VokPicture result = Invert(p, mask);
        ASSERT_NE(result, nullptr);
        ExpectPixels(p, result, [](int32_t r, int32_t x) { return r == 0 && x == 0; });
        Release({result, mask, p});
    }
}

TEST_F(InvertMask, MaskByteSelectsColumnsMostSignificantFirst) {
    Start();
    VokPicture p = Patterned(8, 1, 24);
    // Bits 7 and 5 are set, which are columns 0 and 2 when counted from the top bit. Counted from
    // the bottom bit they would be columns 5 and 7.
    VokPicture mask = Mask(8, 1, {0b10100000, 0, 0, 0});
    VokPicture result = Invert(p, mask);
    ASSERT_NE(result, nullptr);
    ExpectPixels(p, result, [](int32_t, int32_t x) { return x == 0 || x == 2; });
    Release({result, mask, p});
}

TEST_F(InvertMask, MaskRowsServeSourceRowsInStoredOrder) {
    Start();
    // Stored mask row 1 is all set; rows 0 and 2 are clear. The mask's own
    // row order does not change which stored row serves which.
    for (bool maskBottomUp : {true, false}) {
        VokPicture p = Patterned(3, 3, 32);
        // Rows of three pixels are padded to 4 bytes, so the byte at index 4 opens row 1. 0xE0 is
        // 11100000 and covers all three of its columns.
        VokPicture mask = Mask(3, 3, {0, 0, 0, 0, 0xE0, 0, 0, 0, 0, 0, 0, 0}, maskBottomUp);
        VokPicture result = Invert(p, mask);
        ASSERT_NE(result, nullptr);
        ExpectPixels(p, result, [](int32_t r, int32_t) { return r == 1; });
        Release({result, mask, p});
    }
}

TEST_F(InvertMask, LargerMaskIsReadByItsOwnStride) {
    Start();
    VokPicture p = Patterned(3, 2, 24);
    // 40 pixels wide: rows of 8 bytes; column 2 of row 1 is set.
    host::PictureRecipe recipe = Recipe(40, 3, 1);
    // 0x20 is 00100000, which is column 2, in byte 0 of row 1, at offset 8 of the mask. With the
    // 4-byte stride of a 3-pixel mask, row 1 would be read at offset 4, where the bits are clear,
    // and no pixel would be inverted.
    recipe.pixels = Rows(recipe, [](int32_t r, size_t k) { return r == 1 && k == 0 ? 0x20 : 0; });
    VokPicture mask = H().NewPicture(recipe);
    VokPicture result = Invert(p, mask);
    ASSERT_NE(result, nullptr);
    ExpectPixels(p, result, [](int32_t r, int32_t x) { return r == 1 && x == 2; });
    Release({result, mask, p});
}

// A mask's size and depth, to be set against a source 6 wide, 4 high and 24 bits deep.
struct UnusableCase {
    const char *name;
    int32_t width;
    int32_t height;
    int32_t depth;
};

class UnusableMask : public InvertMask, public ::testing::WithParamInterface<UnusableCase> {};

// An unusable mask is not an error: a picture still comes back, but no row is processed, so it
// holds only the fill.
TEST_P(UnusableMask, LeavesTheResultAsNewPictureMadeItAfterOneReport) {
    const UnusableCase c = GetParam();
    Start();
    VokPicture p = Patterned(6, 4, 24);
    // Filled with 0xFF so that using the mask even in part would invert something and show in the
    // result.
    VokPicture mask = H().NewPicture(Recipe(c.width, c.height, c.depth, 0, 0xFF));
    VokObject handler = H().NewProgressHandler();
    VokPicture result = Invert(p, mask, handler);
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    EXPECT_EQ(out.pixels, std::vector<uint8_t>(out.pixels.size(), 0x5C));
    // Only the closing report arrives. The missing pair 0, 4 shows that the row loop was not
    // entered.
    EXPECT_EQ(H().ProgressReports(handler), (Reports{{4, 4}}));
    Release({result, mask, p, handler});
}

// The first two cases fall short by a single pixel in one direction, and the last two are large
// enough but not 1 bit deep, so each is refused for one reason.
INSTANTIATE_TEST_SUITE_P(Masks, UnusableMask,
                         ::testing::Values(UnusableCase{"OnePixelNarrower", 5, 4, 1},
                                           UnusableCase{"OnePixelShorter", 6, 3, 1},
                                           UnusableCase{"TwentyFourBits", 6, 4, 24},
                                           UnusableCase{"ThirtyTwoBits", 6, 4, 32}),
                         [](const auto &info) { return std::string(info.param.name); });

// The mask has the right size and depth and fails only when its memory is locked. Unlike a source
// with such memory, which gives nil, this leaves an unwritten picture.
TEST_F(InvertMask, MaskWhoseMemoryCannotBeLockedWritesNothing) {
    Start();
    VokPicture p = Patterned(6, 4, 32);
    VokPicture mask = H().NewPicture(Recipe(6, 4, 1, 0, 0xFF));
    HGLOBAL freed = FreedHandle();
    H().OverrideDescription(mask, [freed](PictureDescription &d) { d.pictureData = freed; });
    VokPicture result = Invert(p, mask);
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    EXPECT_EQ(out.pixels, std::vector<uint8_t>(out.pixels.size(), 0x5C));
    Release({result, mask, p});
}

// Counterpart of the two masks that are one pixel short: equal width and height are enough. The
// report at row 0 confirms that the rows were processed.
TEST_F(InvertMask, MaskExactlyAsLargeAsTheSourceIsUsedWholly) {
    Start();
    VokPicture p = Patterned(6, 4, 24);
    VokPicture mask = H().NewPicture(Recipe(6, 4, 1, 0, 0xFF));
    VokObject handler = H().NewProgressHandler();
    VokPicture result = Invert(p, mask, handler);
    ASSERT_NE(result, nullptr);
    ExpectPixels(p, result, [](int32_t, int32_t) { return true; });
    EXPECT_EQ(H().ProgressReports(handler), (Reports{{0, 4}, {4, 4}}));
    Release({result, mask, p, handler});
}

TEST_F(InvertMask, SectionMaskIsUsedAndGivenBackWhole) {
    Start();
    VokPicture p = Patterned(4, 2, 24);
    host::PictureRecipe recipe = Recipe(4, 2, 1);
    recipe.storage = PictureStorage::DibSection;
    // 0x90 is 10010000, columns 0 and 3; 0x60 is 01100000, columns 1 and 2. The two rows
    // complement each other, so reading one in place of the other would turn every pixel wrong.
    recipe.pixels = {0x90, 0, 0, 0, 0x60, 0, 0, 0};
    VokPicture mask = H().NewPicture(recipe);
    // Lets the audit check that a section mask, whose storage differs from the packed masks above,
    // comes through the call unchanged.
    H().WatchUnchanged(mask);
    VokPicture result = Invert(p, mask);
    ASSERT_NE(result, nullptr);
    ExpectPixels(p, result, [](int32_t r, int32_t x) {
        return r == 0 ? (x == 0 || x == 3) : (x == 1 || x == 2);
    });
    Release({result, mask, p});
}

// Column 32773 is bit 5 of mask byte 4096, set as 0x80 >> 5 = 0x04; held in a signed 16-bit number
// it would become -32763. Column 39999 is the lowest bit of byte 4999, the last that carries
// pixels.
TEST_F(InvertMask, ColumnsBeyond32767AreMaskedByTheirOwnBits) {
    Start();
    const int32_t width = 40000;
    host::PictureRecipe recipe = Recipe(width, 1, 24);
    recipe.pixels = Rows(recipe, [](int32_t, size_t k) { return static_cast<int>(k % 251); });
    VokPicture p = Source(recipe);
    host::PictureRecipe maskRecipe = Recipe(width, 1, 1);
    maskRecipe.pixels.assign(static_cast<size_t>(StrideOf(maskRecipe)), 0);
    // A column that a 16-bit signed index would turn negative, and the last.
    for (int32_t x : {32773, 39999})
        maskRecipe.pixels[static_cast<size_t>(x) / 8] |= 0x80 >> (x % 8);
    VokPicture mask = H().NewPicture(maskRecipe);
    VokPicture result = Invert(p, mask);
    ASSERT_NE(result, nullptr);
    ExpectPixels(p, result, [](int32_t, int32_t x) { return x == 32773 || x == 39999; });
    Release({result, mask, p});
}

TEST_F(InvertMask, OneBitSourceIgnoresTheMask) {
    Start();
    host::PictureRecipe recipe = Recipe(8, 2, 1);
    recipe.pixels = {0xF0, 1, 2, 3, 0x0F, 4, 5, 6};
    VokPicture p = Source(recipe);
    VokPicture mask = Mask(8, 2, {0x80, 0, 0, 0, 0, 0, 0, 0});
    // Three choices of mask must give the same bytes: a real one, none, and the source itself,
    // which as a 1-bit picture of equal size would otherwise qualify.
    for (VokPicture m : {mask, static_cast<VokPicture>(nullptr), p}) {
        H().ClearServiceCalls();
        VokPicture result = Invert(p, m);
        ASSERT_NE(result, nullptr);
        // Whole stored rows are inverted, padding included: 0xF0 becomes 0x0F, and the unused
        // bytes 1, 2, 3 become 0xFE, 0xFD, 0xFC.
        EXPECT_EQ(H().Inspect(result).pixels,
                  (std::vector<uint8_t>{0x0F, 0xFE, 0xFD, 0xFC, 0xF0, 0xFB, 0xFA, 0xF9}));
        // The mask is not even looked at: only the source and result are described.
        EXPECT_EQ(CountCalls(H(), "lockPictureDescription"), 2);
        Release({result});
    }
    Release({mask, p});
}

// At 24 bits the source fails the depth condition for masks, so the result keeps its fill. The
// same picture is passed twice but owned once, hence the single release at the end.
TEST_F(InvertMask, SourceServingAsItsOwnMaskIsRefusedAsTooDeep) {
    Start();
    VokPicture p = Patterned(3, 2, 24);
    VokPicture result = Invert(p, p);
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    EXPECT_EQ(out.pixels, std::vector<uint8_t>(out.pixels.size(), 0x5C));
    Release({result, p});
}

}  // namespace
}  // namespace vok::test
