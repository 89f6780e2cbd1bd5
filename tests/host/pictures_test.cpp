// Pictures in every storage form, their descriptions and locks, pictures
// rebuilt from packed memory, and drawing between depths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "support.h"
#include "vok/win32.h"

namespace vok::test {
namespace {

using host::PictureRecipe;
using host::PictureStorage;

// A 9 x 2 top-down 1-bit picture: two bytes and two of padding a row.
PictureRecipe TopDownNineByTwoBits(PictureStorage storage, std::vector<uint8_t> pixels) {
    // Nine 1-bit pixels need 2 bytes, padded to 4, so the pixels passed in must be 8 bytes, with
    // the top row first.
    PictureRecipe recipe;
    recipe.width = 9;
    recipe.height = 2;
    recipe.depth = 1;
    recipe.bottomUp = false;
    recipe.storage = storage;
    recipe.pixels = std::move(pixels);
    return recipe;
}

// Calls the host's services through their function pointers, as a plugin does, and checks the
// outcome through the host object. A lock is paired with unlock_ before the picture is released,
// except where a test breaks that rule on purpose.
class HostPictures : public HostTest {
protected:
    void SetUp() override {
        host_ = std::make_unique<host::Host>();
        lock_ = Service<lockPictureDescriptionFn>("lockPictureDescription");
        unlock_ = Service<unlockPictureDescriptionFn>("unlockPictureDescription");
        lock7_ = Service<REALLockPictureDescriptionFn>("REALLockPictureDescription");
    }
    lockPictureDescriptionFn lock_ = nullptr;
    unlockPictureDescriptionFn unlock_ = nullptr;
    // Takes the wanted picture type as a third argument and reports success, whereas lock_ leaves
    // the choice of type to the host.
    REALLockPictureDescriptionFn lock7_ = nullptr;
};

TEST_F(HostPictures, PackedDibHasHeaderTableAndStride) {
    PictureRecipe recipe;
    recipe.width = 5;
    recipe.height = 3;
    recipe.depth = 24;
    // The usual stride for 15 bytes of pixels would be 16; 17 shows that the recipe's own stride
    // is kept, even though it is no multiple of four.
    recipe.stride = 17;
    recipe.bottomUp = false;
    recipe.fill = 0x5A;
    VokPicture p = H().NewPicture(recipe);
    PictureDescription d{};
    lock_(p, &d);
    EXPECT_EQ(d.pictureType, 1);
    EXPECT_EQ(d.width, 5);
    EXPECT_EQ(d.height, 3);
    auto *memory = static_cast<uint8_t *>(GlobalLock(d.pictureData));
    ASSERT_NE(memory, nullptr);
    BITMAPINFOHEADER h;
    std::memcpy(&h, memory, sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    // A negative height in the header marks rows stored top-down.
    EXPECT_EQ(h.biHeight, -3);
    EXPECT_EQ(h.biBitCount, 24);
    // Three rows of 17 bytes give 51, padding included.
    EXPECT_EQ(h.biSizeImage, 51u);
    // A 24-bit DIB has no colour table here, so the first row follows the 40-byte header directly.
    EXPECT_EQ(memory[40], 0x5A);
    // Only a lower bound is checked, since GlobalAlloc may hand out a larger block than was asked
    // for.
    EXPECT_GE(GlobalSize(d.pictureData), 40u + 51u);
    GlobalUnlock(d.pictureData);
    unlock_(p);
    H().Release(p);
}

TEST_F(HostPictures, SectionIsDescribedAsSectionOnlyWhenAsked) {
    PictureRecipe recipe;
    recipe.width = 3;
    recipe.height = 2;
    recipe.storage = PictureStorage::DibSection;
    recipe.fill = 7;
    VokPicture p = H().NewPicture(recipe);
    PictureDescription d{};
    ASSERT_TRUE(lock7_(p, &d, 7));
    EXPECT_EQ(d.pictureType, 7);
    // In a section description the handle is a bitmap, not global memory, so GlobalLock must
    // refuse it.
    EXPECT_EQ(GlobalLock(d.pictureData), nullptr);
    DIBSECTION ds{};
    // GetObjectA fills a whole DIBSECTION only for a bitmap made as a section; for another bitmap
    // it returns the smaller size of a BITMAP.
    ASSERT_EQ(GetObjectA(d.pictureData, sizeof ds, &ds), static_cast<int>(sizeof ds));
    // The recipe sets no depth, so this also pins the default of 32 bits.
    EXPECT_EQ(ds.dsBmih.biBitCount, 32);
    EXPECT_EQ(static_cast<uint8_t *>(ds.dsBm.bmBits)[0], 7);
    unlock_(p);

    VokPicture packed = H().NewPicture({});
    EXPECT_FALSE(lock7_(packed, &d, 7));  // a packed picture cannot be a section
    H().Release(packed);
    H().Release(p);
}

TEST_F(HostPictures, SectionThroughPackedDescriptionIsCopiedBack) {
    PictureRecipe recipe;
    recipe.width = 2;
    recipe.height = 2;
    recipe.storage = PictureStorage::DibSection;
    VokPicture p = H().NewPicture(recipe);
    PictureDescription d{};
    lock_(p, &d);
    // Without a request for type 7, a section is described through packed memory, which is what
    // makes the copy back necessary.
    ASSERT_NE(d.pictureType, 7);
    auto *memory = static_cast<uint8_t *>(GlobalLock(d.pictureData));
    ASSERT_NE(memory, nullptr);
    // The offset is the 40-byte header, 4 bytes for pixel 0, then byte 2 of pixel 1 in blue,
    // green, red order.
    memory[40 + 4 + 2] = 0xEE;  // red of pixel 1 of stored row 0
    GlobalUnlock(d.pictureData);
    // Unlocking is the step that carries the edit into the section, so Inspect may look only after
    // it.
    unlock_(p);
    EXPECT_EQ(H().Inspect(p).At(0, 1, 2), 0xEE);
    H().Release(p);
}

// An unlock with no lock before it must be recorded as exactly one violation rather than pass
// unnoticed. ExpectAuditProblems then declares the problem as intended.
TEST_F(HostPictures, UnlockWithoutLockIsReported) {
    VokPicture p = H().NewPicture({});
    unlock_(p);
    ASSERT_EQ(H().violations().size(), 1u);
    EXPECT_NE(H().violations()[0].find("is not locked"), std::string::npos);
    H().Release(p);
    ExpectAuditProblems();
}

TEST_F(HostPictures, OverrideChangesTheDescription) {
    VokPicture p = H().NewPicture({});
    // The change is applied to the description a lock hands out, which lets other tests feed a
    // plugin heights or handles that no real picture would have.
    H().OverrideDescription(p, [](PictureDescription &d) { d.height = 0; });
    PictureDescription d{};
    lock_(p, &d);
    EXPECT_EQ(d.height, 0);
    unlock_(p);
    H().Release(p);
}

TEST_F(HostPictures, NewPictureUsesDefaultsAndRefusesBadSizes) {
    H().mutableConfig().newPictures.fill = 0xC3;
    H().mutableConfig().newPictures.bottomUp = false;
    H().mutableConfig().newPictures.extraRowBytes = 4;
    auto newPicture = Service<newPictureFn>("newPicture");
    VokPicture p = newPicture(3, 2, 24);
    host::PictureInfo info = H().Inspect(p);
    // Three 24-bit pixels take 9 bytes, padded to 12, and the 4 extra row bytes make 16.
    EXPECT_EQ(info.stride, 16);
    EXPECT_FALSE(info.bottomUp);
    EXPECT_TRUE(
        std::all_of(info.pixels.begin(), info.pixels.end(), [](uint8_t b) { return b == 0xC3; }));
    H().Release(p);
    // In turn: a zero width, a negative height, two depths newPicture does not offer, and a size
    // whose rows would need 40,000,000,000 bytes, more than 32 bits can count.
    for (auto [w, h, depth] :
         {std::tuple{0, 1, 32}, {1, -1, 32}, {1, 1, 8}, {1, 1, 16}, {100000, 100000, 32}})
        EXPECT_EQ(newPicture(w, h, depth), nullptr);
    // The filter can refuse a request that is valid in itself, which lets a test imitate a host
    // that has run out of memory.
    H().SetNewPictureFilter([](int32_t, int32_t, int32_t) { return false; });
    EXPECT_EQ(newPicture(1, 1, 32), nullptr);
}

TEST_F(HostPictures, ZeroFilledPictureIsZeroInMemoryFreedDirty) {
    // Each zero picture is made right after a picture of the same size
    // filled otherwise was freed, so an allocator that hands the block back
    // unwiped would show the old bytes.
    auto newPicture = Service<newPictureFn>("newPicture");
    // The sizes run from 36 bytes of rows (3 rows of 12) to 12,000,000 (2000 rows of 6000),
    // because an allocator may treat small and large blocks differently.
    for (auto [side, depth] : {std::tuple{3, 24}, {64, 32}, {700, 32}, {2000, 24}}) {
        H().mutableConfig().newPictures.fill = 0xA7;
        // The dirty picture has to be freed before the zero one is requested, or its block could
        // not be handed back.
        H().Release(newPicture(side, side, depth));
        H().mutableConfig().newPictures.fill = 0;
        VokPicture p = newPicture(side, side, depth);
        ASSERT_NE(p, nullptr);
        const host::PictureInfo info = H().Inspect(p);
        EXPECT_TRUE(
            std::all_of(info.pixels.begin(), info.pixels.end(), [](uint8_t b) { return b == 0; }))
            << side << " " << depth;
        H().Release(p);
    }
}

TEST_F(HostPictures, SectionsPackedDescriptionHoldsItsHeaderTableAndRows) {
    const PictureRecipe recipe = TopDownNineByTwoBits(
        PictureStorage::DibSection, {0xF0, 0x80, 0x11, 0x22, 0x0F, 0x01, 0x33, 0x44});
    VokPicture p = H().NewPicture(recipe);
    PictureDescription d{};
    lock_(p, &d);
    ASSERT_NE(d.pictureType, 7);
    auto *memory = static_cast<const uint8_t *>(GlobalLock(d.pictureData));
    ASSERT_NE(memory, nullptr);
    // A 1-bit DIB has two colour table entries of 4 bytes, so its rows start at 40 + 8 = 48 and
    // the 2 rows of 4 bytes end at 56.
    ASSERT_GE(GlobalSize(d.pictureData), 48u + 8u);
    BITMAPINFOHEADER h;
    std::memcpy(&h, memory, sizeof h);
    EXPECT_EQ(h.biHeight, -2);
    EXPECT_EQ(h.biBitCount, 1);
    EXPECT_EQ(h.biSizeImage, 8u);
    // Entry 0 is black and entry 1 white, each with a zero reserved byte, so a set bit means
    // white.
    EXPECT_EQ(std::vector<uint8_t>(memory + 40, memory + 48),
              (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
    // The padding bytes 0x11, 0x22, 0x33 and 0x44 are compared too, so whole rows must be copied,
    // not just the bits in use.
    EXPECT_EQ(std::vector<uint8_t>(memory + 48, memory + 56), recipe.pixels);
    GlobalUnlock(d.pictureData);
    unlock_(p);
    H().Release(p);
}

// A DIB is accepted when its address comes from a picture's locked memory, and the copy must stay
// readable once that lock is gone. An address the host did not hand out gives null and a
// violation.
TEST_F(HostPictures, BuildFromDibCopiesOnlyHostMemory) {
    const PictureRecipe recipe =
        TopDownNineByTwoBits(PictureStorage::PackedDib, {0xF0, 0x80, 0, 0, 0x0F, 0x00, 0, 0});
    VokPicture p = H().NewPicture(recipe);
    PictureDescription d{};
    lock_(p, &d);
    void *memory = GlobalLock(d.pictureData);
    auto build = Service<REALBuildPictureFromDIBFn>("REALBuildPictureFromDIB");
    // The build runs while the memory is still locked, since the pointer from GlobalLock is good
    // only until the matching unlock.
    VokPicture copy = build(memory, 0);
    GlobalUnlock(d.pictureData);
    unlock_(p);
    ASSERT_NE(copy, nullptr);
    host::PictureInfo info = H().Inspect(copy);
    EXPECT_EQ(info.pixels, recipe.pixels);
    EXPECT_FALSE(info.bottomUp);
    EXPECT_EQ(info.depth, 1);
    H().Release(copy);
    H().Release(p);

    uint8_t foreign[64] = {};
    EXPECT_EQ(build(foreign, 0), nullptr);
    ExpectAuditProblems();
    // A count of one shows that the valid build above recorded nothing.
    EXPECT_EQ(H().violations().size(), 1u);
}

TEST_F(HostPictures, DrawingConvertsDepths) {
    PictureRecipe one;
    one.width = 2;
    one.height = 1;
    one.depth = 1;
    one.pixels = {0x80, 0, 0, 0};  // left white, right black
    VokPicture source = H().NewPicture(one);
    PictureRecipe wide;
    wide.width = 2;
    wide.height = 1;
    wide.depth = 32;
    wide.fill = 0x11;
    VokPicture target = H().NewPicture(wide);
    auto graphics = Service<pluginPictureGraphicsGetterFn>("pluginPictureGraphicsGetter")(target);
    void *dc = Service<REALGraphicsDCFn>("REALGraphicsDC")(graphics);
    // The bottom edge, 1, comes before the right edge, 2, so the rectangle covers both pixels of
    // the single row.
    VokHostRect rect{0, 0, 1, 2};
    Service<drawPicturePrimitiveFn>("drawPicturePrimitive")(dc, source, &rect, 0);
    // The graphics object is given back before the target is inspected, and the count of 1 below
    // shows that it keeps no reference to the picture.
    Service<REALUnlockObjectFn>("REALUnlockObject")(graphics);
    host::PictureInfo info = H().Inspect(target);
    // Drawing writes blue, green and red only; the fourth byte of each pixel keeps the 0x11 it was
    // filled with.
    EXPECT_EQ(info.pixels, (std::vector<uint8_t>{255, 255, 255, 0x11, 0, 0, 0, 0x11}));
    EXPECT_EQ(H().RefCount(target), 1);
    H().Release(target);
    H().Release(source);
}

}  // namespace
}  // namespace vok::test
