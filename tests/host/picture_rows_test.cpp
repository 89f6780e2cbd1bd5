// Pictures whose rows are written and read in place, and the host's count
// of live picture memory and its high-water mark.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support.h"

namespace vok::test {
namespace {

using host::PictureRecipe;
using host::PictureRows;
using host::PictureStorage;

// Runs each test below once per storage form, packed DIB and DIB section. The shared recipe is
// small enough to check by hand: 3 pixels of 3 bytes make 9, padded to a stride of 12, so 2 rows
// take 24 bytes.
class PictureRowsInPlace : public HostTest, public ::testing::WithParamInterface<PictureStorage> {
protected:
    void SetUp() override { host_ = std::make_unique<host::Host>(); }
    PictureRecipe Recipe() const {
        PictureRecipe recipe;
        recipe.width = 3;
        recipe.height = 2;
        recipe.depth = 24;
        recipe.storage = GetParam();
        // A non-zero fill shows which bytes a row writer left alone.
        recipe.fill = 0xEE;
        return recipe;
    }
};

TEST_P(PictureRowsInPlace, RowWriterFillsTheNewPictureAfterTheFill) {
    VokPicture p = H().NewPicture(Recipe(), [](const PictureRows &rows) {
        EXPECT_EQ(rows.stride, 12);
        EXPECT_EQ(rows.height, 2);
        // Byte 11 is the last padding byte of the last row, so the fill must have reached the end
        // of the picture before the writer runs.
        EXPECT_EQ(rows.Row(1)[11], 0xEE);
        for (int32_t r = 0; r < rows.height; ++r) rows.Row(r)[0] = uint8_t(10 + r);
    });
    host::PictureInfo info = H().Inspect(p);
    ASSERT_EQ(info.pixels.size(), 24u);
    EXPECT_EQ(info.pixels[0], 10);
    EXPECT_EQ(info.pixels[1], 0xEE);
    // With a stride of 12, index 12 is the first byte of row 1, where the writer stored 10 + 1.
    EXPECT_EQ(info.pixels[12], 11);
    H().Release(p);
}

TEST_P(PictureRowsInPlace, ReadRowsLendsTheStoredBytesAndLayout) {
    VokPicture p = H().NewPicture(Recipe(), [](const PictureRows &rows) { rows.Row(1)[2] = 7; });
    int calls = 0;
    H().ReadRows(p, [&](const host::PictureInfo &layout, const PictureRows &rows) {
        ++calls;
        EXPECT_EQ(layout.width, 3);
        EXPECT_EQ(layout.height, 2);
        EXPECT_EQ(layout.depth, 24);
        EXPECT_EQ(layout.stride, 12);
        // The layout comes without a pixel copy; the bytes are reached through rows alone, unlike
        // Inspect, whose info carries them.
        EXPECT_TRUE(layout.pixels.empty());
        EXPECT_EQ(rows.Row(1)[2], 7);
        EXPECT_EQ(rows.Row(0)[2], 0xEE);
    });
    EXPECT_EQ(calls, 1);
    H().Release(p);
    EXPECT_TRUE(H().AuditProblems(true).empty());
}

// The caller never receives a picture to release when the writer throws, so NewPicture itself has
// to free it and let the exception through.
TEST_P(PictureRowsInPlace, ThrowingRowWriterFreesThePicture) {
    const int64_t before = host::Host::PictureMemory().live;
    EXPECT_THROW(
        H().NewPicture(Recipe(), [](const PictureRows &) { throw std::runtime_error("x"); }),
        std::runtime_error);
    EXPECT_EQ(host::Host::PictureMemory().live, before);
}

TEST_P(PictureRowsInPlace, MemoryCountsHeaderAndRowsUntilRelease) {
    // Counts are compared with this starting value because the memory count belongs to the class,
    // not to one host.
    const int64_t before = host::Host::PictureMemory().live;
    host::Host::ResetPictureMemoryPeak();
    VokPicture a = H().NewPicture(Recipe(), [](const PictureRows &) {});
    VokPicture b = H().NewPicture(Recipe());
    // Each picture counts as a 40-byte header plus 24 bytes of rows, in section storage too, so
    // two add 128.
    EXPECT_EQ(host::Host::PictureMemory().live, before + 2 * (40 + 24));
    H().Release(a);
    H().Release(b);
    const host::PictureMemoryUse use = host::Host::PictureMemory();
    EXPECT_EQ(use.live, before);
    // The peak keeps the 128 bytes after both releases, while live has gone back down.
    EXPECT_EQ(use.peak, before + 2 * (40 + 24));
    EXPECT_EQ(use.allocations, 2);
}

INSTANTIATE_TEST_SUITE_P(Storage, PictureRowsInPlace,
                         ::testing::Values(PictureStorage::PackedDib, PictureStorage::DibSection),
                         [](const ::testing::TestParamInfo<PictureStorage> &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique within the suite.
                             return std::string(info.param == PictureStorage::PackedDib
                                                    ? "PackedDib"
                                                    : "DibSection");
                         });

}  // namespace
}  // namespace vok::test
