// LockMaskBits through the host: the size and depth a mask must have, the bit
// order within a row byte, columns beyond 32767, rows of other stored rows,
// and masks that cannot be used, with every lock given back.
#include <gtest/gtest.h>

#include "picture_builders.h"
#include "support.h"

namespace vok::test {
namespace {

using host::PictureStorage;
using host::Value;

// Reads single mask bits through the probe plugin, which locks the mask, checks it against a
// minimum size and gives the lock back within one call. Start has to run before Bit, because it
// loads the plugin that Bit calls.
class MaskBitsTest : public HostTest {
protected:
    void Start(host::HostConfig config = {}) {
        StartHost(config, {});
        H().LoadPlugin(TestPluginPath("VokPixelsProbe"));
    }
    // The bit at (x, row), -1 when the mask is refused for the minimum size.
    int32_t Bit(VokPicture mask, int32_t minimumWidth, int32_t minimumHeight, int32_t x,
                int32_t row) {
        // The integer is 1 for a set bit, 0 for a clear one and -1 for a refusal, so a refused
        // mask cannot be mistaken for a clear bit.
        return H()
            .Call("ProbeMaskBit", {Value::Object(mask), Value::Int(minimumWidth),
                                   Value::Int(minimumHeight), Value::Int(x), Value::Int(row)})
            .integer;
    }
};

// The mask's size and depth, held against a minimum area of 10 x 6 pixels.
struct SizeCase {
    const char *name;
    int32_t maskWidth;
    int32_t maskHeight;
    int32_t maskDepth;
    bool accepted;
};

class MaskSizes : public MaskBitsTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(MaskSizes, MaskMustCoverTheAreaAndBeOneBitDeep) {
    const SizeCase c = GetParam();
    Start();
    // All bits are set, so an accepted mask must read 1; a 0 would mean the wrong byte was read.
    VokPicture mask = H().NewPicture(Recipe(c.maskWidth, c.maskHeight, c.maskDepth, 0, 0xFF));
    H().WatchUnchanged(mask);
    EXPECT_EQ(Bit(mask, 10, 6, 0, 0), c.accepted ? 1 : -1);
    H().Release(mask);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MaskSizes,
                         ::testing::Values(SizeCase{"ExactlyAsLarge", 10, 6, 1, true},
                                           SizeCase{"Larger", 11, 7, 1, true},
                                           SizeCase{"OnePixelNarrower", 9, 6, 1, false},
                                           SizeCase{"OnePixelShorter", 10, 5, 1, false},
                                           SizeCase{"TwentyFourBits", 10, 6, 24, false},
                                           SizeCase{"ThirtyTwoBits", 10, 6, 32, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MaskBitsTest, MostSignificantBitIsColumnZero) {
    Start();
    host::PictureRecipe recipe = Recipe(8, 1, 1);
    // 0b10100000 has its two highest bits set apart by one, which must come out as columns 0 and
    // 2. Read from the low end they would be columns 5 and 7.
    recipe.pixels = {0b10100000, 0, 0, 0};
    VokPicture mask = H().NewPicture(recipe);
    std::vector<int32_t> bits;
    for (int32_t x = 0; x < 8; ++x) bits.push_back(Bit(mask, 8, 1, x, 0));
    EXPECT_EQ(bits, (std::vector<int32_t>{1, 0, 1, 0, 0, 0, 0, 0}));
    H().Release(mask);
}

TEST_F(MaskBitsTest, RowsFollowTheMaskStride) {
    Start();
    // Twelve bits would normally give a stride of 4; asking for 6 moves row 2 to byte 12 instead
    // of 8.
    host::PictureRecipe recipe = Recipe(12, 3, 1, 6);
    // Byte 1 of row r holds a single bit, at column 8 + r: 0x80, 0x40, then 0x20. A reader using
    // the wrong stride would miss it.
    recipe.pixels = Rows(recipe, [](int32_t r, size_t k) { return k == 1 ? (0x80 >> r) : 0; });
    VokPicture mask = H().NewPicture(recipe);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t x = 8; x < 12; ++x)
            EXPECT_EQ(Bit(mask, 12, 3, x, r), x == 8 + r ? 1 : 0) << r << "," << x;
    H().Release(mask);
}

// Guards against a column index cut to 16 bits, where 32768 would turn negative. Column 39999 lies
// in byte 4999; cut to 15 bits it would become 7231, which is clear.
TEST_F(MaskBitsTest, ColumnsBeyond32767ReadTheirOwnByte) {
    Start();
    const int32_t width = 40000;
    host::PictureRecipe recipe = Recipe(width, 1, 1);
    // Only columns 5, 32767, 32773 and 39999 are set.
    recipe.pixels.assign(static_cast<size_t>(StrideOf(recipe)), 0);
    // The highest bit of a byte is its first column, so column 32773 is byte 4096, bit 0x80 >> 5 =
    // 0x04.
    for (int32_t x : {5, 32767, 32773, 39999})
        recipe.pixels[static_cast<size_t>(x) / 8] |= 0x80 >> (x % 8);
    VokPicture mask = H().NewPicture(recipe);
    // Checks the neighbours of the set columns too, so an index off by one is caught.
    for (int32_t x : {0, 5, 6, 32766, 32767, 32768, 32772, 32773, 32774, 39998, 39999}) {
        const bool set = x == 5 || x == 32767 || x == 32773 || x == 39999;
        EXPECT_EQ(Bit(mask, width, 1, x, 0), set ? 1 : 0) << "column " << x;
    }
    H().Release(mask);
}

TEST_F(MaskBitsTest, SectionMaskIsReadWhileItsDescriptionIsHeld) {
    Start();
    host::PictureRecipe recipe = Recipe(16, 2, 1);
    recipe.storage = PictureStorage::DibSection;
    // The lowest bit of byte 1 is column 15, the last one of the row. The checks below also read
    // the column before it and the same column in row 0.
    recipe.pixels = Rows(recipe, [](int32_t r, size_t k) { return r == 1 && k == 1 ? 0x01 : 0; });
    VokPicture mask = H().NewPicture(recipe);
    H().WatchUnchanged(mask);
    EXPECT_EQ(Bit(mask, 16, 2, 15, 1), 1);
    EXPECT_EQ(Bit(mask, 16, 2, 14, 1), 0);
    EXPECT_EQ(Bit(mask, 16, 2, 15, 0), 0);
    // The host would record reading the packed copy after its description
    // was given back; TearDown's audit shows there was none.
    EXPECT_TRUE(H().violations().empty());
    H().Release(mask);
}

// The image size written into the header and the real size of the block, which need not agree.
struct UnusableCase {
    const char *name;
    uint32_t sizeImage;
    size_t blockBytes;
    bool freed;  // the description names a freed handle instead
};

class UnusableMasks : public MaskBitsTest, public ::testing::WithParamInterface<UnusableCase> {};

// A real mask is given a description that points at a prepared block or a freed handle. Refusal
// must come before a bit is read, and a lock count of 0 afterwards shows that the early exits
// unlock as well.
TEST_P(UnusableMasks, AreRefusedWithEveryLockGivenBack) {
    const UnusableCase c = GetParam();
    Start();
    PackedBlock block(16, 4, 1, c.sizeImage, c.blockBytes, 0xFF);
    VokPicture mask = H().NewPicture(Recipe(16, 4, 1));
    // With a freed handle the block is not part of the description, so its lock count stays 0
    // throughout.
    HGLOBAL data = c.freed ? FreedHandle() : block.handle();
    H().OverrideDescription(mask, [&](PictureDescription &d) { d.pictureData = data; });
    EXPECT_EQ(Bit(mask, 16, 4, 0, 0), -1);
    EXPECT_EQ(block.lockCount(), 0u);
    H().Release(mask);
}

// Rows start at byte 48 and the stride is the image size divided by 4 rows. Size 16 gives the 4
// bytes expected; size 4 gives 1, less than the 2 bytes that 16 columns need. A block of 48 + 15
// bytes ends one byte before the last row does, and 8 bytes cannot hold the 40-byte header.
INSTANTIATE_TEST_SUITE_P(Masks, UnusableMasks,
                         ::testing::Values(UnusableCase{"MemoryNotLockable", 16, 48 + 16, true},
                                           UnusableCase{"ImageSizeZero", 0, 48 + 16, false},
                                           UnusableCase{"StrideBelowRow", 4, 48 + 16, false},
                                           UnusableCase{"RowsBeyondBlock", 16, 48 + 15, false},
                                           UnusableCase{"SmallerThanHeader", 16, 8, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The counterpart to the refusals above: the same block with an image size of 16 and all 64 bytes
// present must be accepted, which shows that they come from the changed numbers and not from the
// override itself.
TEST_F(MaskBitsTest, SameBlockWithFittingRowsIsAccepted) {
    Start();
    PackedBlock block(16, 4, 1, 16, 48 + 16, 0xFF);
    VokPicture mask = H().NewPicture(Recipe(16, 4, 1));
    H().OverrideDescription(mask, [&](PictureDescription &d) { d.pictureData = block.handle(); });
    // Row 3 is the last one, so this read reaches into the final 4 bytes of the block.
    EXPECT_EQ(Bit(mask, 16, 4, 3, 3), 1);
    EXPECT_EQ(block.lockCount(), 0u);
    H().Release(mask);
}

// When no lock could be taken, there is nothing to give back: an unlock call here would be one
// without a matching lock.
TEST_F(MaskBitsTest, HostWithoutDescriptionsRefusesMasksAndUnlocksNothing) {
    host::HostConfig config;
    config.missingServices = {"lockPictureDescription"};
    Start(config);
    VokPicture mask = H().NewPicture(Recipe(8, 1, 1, 0, 0xFF));
    H().ClearServiceCalls();
    EXPECT_EQ(Bit(mask, 8, 1, 0, 0), -1);
    EXPECT_EQ(CountCalls(H(), "unlockPictureDescription"), 0);
    H().Release(mask);
}

}  // namespace
}  // namespace vok::test
