// LockPicture and UnlockPicture through the host: packed bitmaps through
// their global memory, DIB sections through GetObjectA without any global
// lock, row strides, and every way a picture can refuse to be locked, each
// with its locks given back.
#include <gtest/gtest.h>

#include <functional>

#include "picture_builders.h"
#include "support.h"

namespace vok::test {
namespace {

using host::HostConfig;
using host::PictureStorage;
using host::Value;

// These bits have to equal the constants of the same names in probe_plugin.cpp. The answer crosses
// the host as a plain integer, so nothing ties the two lists together at compile time. A refused
// lock answers -1, which is no sum of these bits.
constexpr int32_t kLocked = 1;
constexpr int32_t kSectionForm = 2;
constexpr int32_t kPackedForm = 4;
constexpr int32_t kPixelsWhereExpected = 8;
constexpr int32_t kRowsUsable = 16;

class PictureLock : public HostTest {
protected:
    // The configuration must be complete before this call: the host is started from it, and
    // loading the plug-in already looks up services. A service added to `missingServices` later
    // would come after the lookup made at registration.
    void Start(HostConfig config = {}) {
        StartHost(config, {});
        H().LoadPlugin(TestPluginPath("VokPixelsProbe"));
    }
    // One call is a whole lock and unlock inside the plug-in, so it can be repeated on the same
    // picture.
    int32_t LockForm(VokPicture p) { return H().Call("ProbeLockForm", {Value::Object(p)}).integer; }
    // Answers -1 both when the picture cannot be locked and when it locks but LockedRows refuses
    // it. Only LockForm tells the two apart.
    int32_t LockedStride(VokPicture p) {
        return H().Call("ProbeLockedStride", {Value::Object(p)}).integer;
    }
};

struct FormCase {
    const char *name;
    int32_t depth;
    PictureStorage storage;
    int32_t expected;
};

class LockForms : public PictureLock, public ::testing::WithParamInterface<FormCase> {};

// Checks the form of the lock and also the exact sequence of services it took, since a section
// must not fall back to a packed copy unnoticed.
TEST_P(LockForms, EachStorageIsLockedInItsOwnForm) {
    const FormCase c = GetParam();
    Start();
    host::PictureRecipe recipe = Recipe(9, 3, c.depth);
    recipe.storage = c.storage;
    VokPicture p = H().NewPicture(recipe);
    H().WatchUnchanged(p);
    const int64_t id = H().IdOf(p);
    // Clearing comes after the picture is made and its id is read, so that index 0 below is the
    // first call made by the lock itself.
    H().ClearServiceCalls();
    EXPECT_EQ(LockForm(p), c.expected);
    std::vector<host::ServiceCall> calls = H().serviceCalls();
    // Stops the test before `calls[0]` and `calls.back()` would read a list that is too short.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].service, "REALLockPictureDescription");
    // The second argument, 7, is the picture type asked for. SectionIsReadWithoutAnyGlobalLock
    // finds the same number in the description of a section.
    EXPECT_EQ(calls[0].arguments, (std::vector<int64_t>{id, 7}));
    if (c.storage == PictureStorage::DibSection) {
        // Described as the section itself: no packed copy is asked for.
        ASSERT_EQ(calls.size(), 2u);
    } else {
        // A packed picture takes one call more: the request for a section comes first, then the
        // plain lock, then the unlock.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[1].service, "lockPictureDescription");
    }
    // Both routes end in the same unlock service, which takes the picture's id alone and no type.
    EXPECT_EQ(calls.back().service, "unlockPictureDescription");
    EXPECT_EQ(calls.back().arguments, (std::vector<int64_t>{id}));
    H().Release(p);
}

// A full packed answer is 1 + 4 + 8 + 16 = 29. A full section answer is 1 + 2 + 8 + 16 = 27.
constexpr int32_t kPacked = kLocked | kPackedForm | kPixelsWhereExpected | kRowsUsable;
constexpr int32_t kSection = kLocked | kSectionForm | kPixelsWhereExpected | kRowsUsable;

// The 1-bit cases matter for kPixelsWhereExpected: in a packed bitmap their rows start 48 bytes
// in, behind a colour table of two 4-byte entries, whereas at 24 and 32 bits they start right
// after the 40-byte header.
INSTANTIATE_TEST_SUITE_P(
    Storage, LockForms,
    ::testing::Values(FormCase{"Packed32", 32, PictureStorage::PackedDib, kPacked},
                      FormCase{"Packed24", 24, PictureStorage::PackedDib, kPacked},
                      FormCase{"Packed1", 1, PictureStorage::PackedDib, kPacked},
                      FormCase{"Section32", 32, PictureStorage::DibSection, kSection},
                      FormCase{"Section24", 24, PictureStorage::DibSection, kSection},
                      FormCase{"Section1", 1, PictureStorage::DibSection, kSection}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PictureLock, SectionIsReadWithoutAnyGlobalLock) {
    Start();
    host::PictureRecipe recipe = Recipe(4, 2, 32);
    recipe.storage = PictureStorage::DibSection;
    VokPicture p = H().NewPicture(recipe);
    // The section handle is the description's data; were it passed to
    // GlobalLock, the lock would fail (it is no global-memory handle) and so
    // would LockPicture.
    PictureDescription seen{};
    // The callback copies the description and changes nothing, so the lock works on the real one.
    // `seen` starts zeroed, which means the 7 expected below also shows that the callback ran.
    H().OverrideDescription(p, [&](PictureDescription &d) { seen = d; });
    EXPECT_EQ(LockForm(p), kSection);
    EXPECT_EQ(seen.pictureType, 7);
    H().Release(p);
}

TEST_F(PictureLock, HostWithoutSectionDescriptionsLocksSectionsAsPackedCopies) {
    HostConfig config;
    config.missingServices = {"REALLockPictureDescription"};
    Start(config);
    host::PictureRecipe recipe = Recipe(4, 2, 24);
    recipe.storage = PictureStorage::DibSection;
    VokPicture p = H().NewPicture(recipe);
    H().ClearServiceCalls();
    EXPECT_EQ(LockForm(p), kPacked);
    // The second lock shows that the fallback is repeatable and that the absent service is not
    // looked up again on a later call.
    EXPECT_EQ(LockForm(p), kPacked);
    // The log is compared in order, so each lock has to be closed by its own unlock before the
    // next one begins.
    EXPECT_EQ(CallsNamed(H(), {"REALLockPictureDescription", "lockPictureDescription",
                               "unlockPictureDescription"}),
              (std::vector<std::string>{"lockPictureDescription", "unlockPictureDescription",
                                        "lockPictureDescription", "unlockPictureDescription"}));
    // An eager slot: one lookup at registration, none per call.
    EXPECT_EQ(H().LookupCount("REALLockPictureDescription"), 1);
    H().Release(p);
}

struct StrideCase {
    const char *name;
    int32_t width;
    int32_t depth;
    int32_t stride;  // 0: DWORD-aligned
    PictureStorage storage;
    int32_t expected;
};

class LockedStrides : public PictureLock, public ::testing::WithParamInterface<StrideCase> {};

// The stride is derived from the bitmap's image size and not recomputed from the width. For 5
// pixels at 24 bits a row is 15 bytes, padded to 16; three rows make 48, and 48 / 3 = 16. With a
// stride of 17 the size is 51, and 51 / 3 gives 17 back.
TEST_P(LockedStrides, StrideIsImageSizeOverHeight) {
    const StrideCase c = GetParam();
    Start();
    host::PictureRecipe recipe = Recipe(c.width, 3, c.depth, c.stride);
    recipe.storage = c.storage;
    VokPicture p = H().NewPicture(recipe);
    EXPECT_EQ(LockedStride(p), c.expected);
    H().Release(p);
}

// The strides 17 and 2 are not multiples of 4, so code that rounded the width up to a DWORD would
// fail on them. Width 33 at 1 bit needs 5 bytes, which round up to 8.
INSTANTIATE_TEST_SUITE_P(
    Rows, LockedStrides,
    ::testing::Values(StrideCase{"Packed24Width5", 5, 24, 0, PictureStorage::PackedDib, 16},
                      StrideCase{"Packed24Width5Stride17", 5, 24, 17, PictureStorage::PackedDib,
                                 17},
                      StrideCase{"Packed32Width3", 3, 32, 0, PictureStorage::PackedDib, 12},
                      StrideCase{"Packed1Width9", 9, 1, 0, PictureStorage::PackedDib, 4},
                      StrideCase{"Packed1Width9Stride2", 9, 1, 2, PictureStorage::PackedDib, 2},
                      StrideCase{"Section24Width5", 5, 24, 0, PictureStorage::DibSection, 16},
                      StrideCase{"Section1Width33", 33, 1, 0, PictureStorage::DibSection, 8}),
    [](const auto &info) { return std::string(info.param.name); });

// A picture whose description or memory is bad in one way. `block` builds a
// raw packed bitmap that the description then names instead of its own.
struct RefusalCase {
    const char *name;
    std::function<void(PictureDescription &)> edit;  // null: keep the description
    int32_t expectedForm;                            // -1: LockPicture fails
};

class LockRefusals : public PictureLock, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LockRefusals, RefusedPicturesGiveEveryLockBack) {
    const RefusalCase &c = GetParam();
    Start();
    // The cases start from this picture: rows of 15 bytes stored in 16, four of them, 64 bytes of
    // pixels.
    VokPicture p = H().NewPicture(Recipe(5, 4, 24));
    H().WatchUnchanged(p);
    if (c.edit) H().OverrideDescription(p, c.edit);
    EXPECT_EQ(LockForm(p), c.expectedForm);
    // The stride is -1 for every case, whether the lock itself failed or only the rows were
    // refused.
    EXPECT_EQ(LockedStride(p), -1);
    H().Release(p);
    // TearDown's audit: every description and global-memory lock balanced.
}

// The cases with a bad width or height still lock, and lose only kRowsUsable, because the memory
// is sound and just the row check fails. WidthBeyondStride needs 6 x 3 = 18 bytes where a row has
// 16. The last three cases fail in LockPicture itself.
INSTANTIATE_TEST_SUITE_P(
    Bad, LockRefusals,
    ::testing::Values(RefusalCase{"WidthZero", [](PictureDescription &d) { d.width = 0; },
                                  kLocked | kPackedForm | kPixelsWhereExpected},
                      RefusalCase{"HeightZero", [](PictureDescription &d) { d.height = 0; },
                                  kLocked | kPackedForm | kPixelsWhereExpected},
                      RefusalCase{"HeightNegative", [](PictureDescription &d) { d.height = -4; },
                                  kLocked | kPackedForm | kPixelsWhereExpected},
                      RefusalCase{"WidthNegative", [](PictureDescription &d) { d.width = -5; },
                                  kLocked | kPackedForm | kPixelsWhereExpected},
                      // 16 x 4 bytes over 8 rows: a stride of 8, shorter than 5 pixels.
                      RefusalCase{"HeightDoubled", [](PictureDescription &d) { d.height = 8; },
                                  kLocked | kPackedForm | kPixelsWhereExpected},
                      RefusalCase{"WidthBeyondStride", [](PictureDescription &d) { d.width = 6; },
                                  kLocked | kPackedForm | kPixelsWhereExpected},
                      RefusalCase{"MemoryNotLockable",
                                  [](PictureDescription &d) { d.pictureData = FreedHandle(); }, -1},
                      RefusalCase{"NullMemory",
                                  [](PictureDescription &d) { d.pictureData = nullptr; }, -1},
                      // A global-memory handle claimed to be a section: GetObjectA refuses it.
                      RefusalCase{"SectionTypeOnGlobalMemory",
                                  [](PictureDescription &d) { d.pictureType = 7; }, -1}),
    [](const auto &info) { return std::string(info.param.name); });

// Raw bitmaps whose header and block disagree.
struct BlockCase {
    const char *name;
    uint16_t depth;
    // The image size the header claims, which need not agree with `blockBytes`.
    uint32_t sizeImage;
    // The size of the whole allocation, header and colour table included.
    size_t blockBytes;
    int32_t expectedForm;
    int32_t expectedStride;
};

class LockBlocks : public PictureLock, public ::testing::WithParamInterface<BlockCase> {};

// The block belongs to the test and is freed by its destructor at the end of the scope, after the
// picture that names it has been released.
TEST_P(LockBlocks, RowsMustFitTheBlock) {
    const BlockCase c = GetParam();
    Start();
    PackedBlock block(5, 4, c.depth, c.sizeImage, c.blockBytes);
    VokPicture p = H().NewPicture(Recipe(5, 4, 24));
    // Only the memory is swapped, so the description still comes from a 24-bit recipe. The 1-bit
    // cases pass with a stride of 4, which shows that the depth is taken from the block's header.
    H().OverrideDescription(p, [&](PictureDescription &d) { d.pictureData = block.handle(); });
    EXPECT_EQ(LockForm(p), c.expectedForm);
    EXPECT_EQ(LockedStride(p), c.expectedStride);
    // Read after both probes, so a lock kept by either of them shows here, also on the paths that
    // refuse the picture.
    EXPECT_EQ(block.lockCount(), 0u);
    H().Release(p);
}

constexpr int32_t kPackedRowsBad = kLocked | kPackedForm | kPixelsWhereExpected;

// All blocks are 5 x 4. Exact holds 40 + 4 x 16 = 104 bytes. StrideBelowRow gives 56 / 4 = 14,
// less than the 15 bytes of a row. In ImageSizeBeyondBlock, 0xFFFFFFF0 + 40 would wrap to 24 in 32
// bits and seem to fit the block. Depth8 and Depth16 have room enough, so the depth alone refuses
// them. OneBitTableEatsRows is 8 bytes short, the size of the colour table.
INSTANTIATE_TEST_SUITE_P(
    Blocks, LockBlocks,
    ::testing::Values(BlockCase{"Exact", 24, 64, 40 + 64, kPacked, 16},
                      BlockCase{"OneByteShort", 24, 64, 40 + 63, kPackedRowsBad, -1},
                      BlockCase{"ImageSizeZero", 24, 0, 40 + 64, kPackedRowsBad, -1},
                      BlockCase{"StrideBelowRow", 24, 56, 40 + 64, kPackedRowsBad, -1},
                      BlockCase{"ImageSizeBeyondBlock", 24, 0xFFFFFFF0u, 40 + 64, kPackedRowsBad,
                                -1},
                      BlockCase{"Depth8", 8, 64, 40 + 64, kPackedRowsBad, -1},
                      BlockCase{"Depth16", 16, 64, 40 + 64, kPackedRowsBad, -1},
                      BlockCase{"SmallerThanHeader", 24, 64, 8, -1, -1},
                      // 1 bit: the rows start behind the colour table.
                      BlockCase{"OneBitExact", 1, 16, 48 + 16, kPacked, 4},
                      BlockCase{"OneBitTableEatsRows", 1, 16, 40 + 16, kPackedRowsBad, -1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PictureLock, HostWithoutDescriptionsLocksNothingAndUnlocksNothing) {
    HostConfig config;
    config.missingServices = {"lockPictureDescription", "REALLockPictureDescription"};
    Start(config);
    VokPicture p = H().NewPicture(Recipe(2, 2, 32));
    H().ClearServiceCalls();
    EXPECT_EQ(LockForm(p), -1);
    // A lock that was never obtained must not be given back, even though the unlock service itself
    // is present in this host.
    EXPECT_EQ(CountCalls(H(), "unlockPictureDescription"), 0);
    EXPECT_TRUE(H().violations().empty());
    H().Release(p);
}

}  // namespace
}  // namespace vok::test
