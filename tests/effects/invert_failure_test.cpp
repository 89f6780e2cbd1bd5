// InvertPicture's failure paths, each injected in turn: every one answers nil
// and gives back every lock and reference it took (TearDown's audit checks
// description locks, global-memory locks, leaked objects and protocol errors).
#include <gtest/gtest.h>

#include <functional>

#include "invert_fixture.h"

namespace vok::test {
namespace {

// Gives the failure tests a suite name of their own and a base for the two parameterised suites
// below, which thereby share the fixture's Start, Source, Invert and Release.
class InvertFailure : public InvertTest {};

TEST_F(InvertFailure, NilPictureGivesNilWithoutAsking) {
    Start();
    // The handler is made before the log is cleared, so an empty log afterwards speaks for
    // InvertPicture alone. Even the GetInterfaceRoutine request that opens an ordinary call must
    // not appear for a nil picture.
    VokObject handler = H().NewProgressHandler();
    H().ClearServiceCalls();
    EXPECT_EQ(Invert(nullptr, nullptr, handler), nullptr);
    EXPECT_TRUE(H().serviceCalls().empty());
    EXPECT_TRUE(H().ProgressReports(handler).empty());
    Release({handler});
}

struct DescriptionCase {
    // Becomes the suffix of the generated test name, so it has to be unique within the table and
    // made of letters, digits or underscores.
    const char *name;
    // Run against the description of a 5 by 4 picture at depths 32, 24 and 1 in turn, so an edit
    // belongs here only if it spoils the description at all three.
    std::function<void(PictureDescription &)> edit;
};

class BadDescriptions : public InvertFailure,
                        public ::testing::WithParamInterface<DescriptionCase> {};

// Alters what the host says about a good picture, then checks that InvertPicture turns it down
// before asking for a result: no newPicture call, no report, nil returned.
TEST_P(BadDescriptions, GiveNilBeforeAnyResultIsMade) {
    Start();
    for (int32_t depth : {32, 24, 1}) {
        VokPicture p = Source(Recipe(5, 4, depth));
        H().OverrideDescription(p, GetParam().edit);
        VokObject handler = H().NewProgressHandler();
        H().ClearServiceCalls();
        EXPECT_EQ(Invert(p, nullptr, handler), nullptr) << depth;
        EXPECT_EQ(CountCalls(H(), "newPicture"), 0);
        EXPECT_TRUE(H().ProgressReports(handler).empty());
        Release({handler, p});
    }
}

// Sizes are chosen to fail at depth 1 too, where the 5 by 4 picture has 4-byte rows and 16 image
// bytes. Eight times the height gives 16 / 32 = 0 bytes a row, whereas 8 rows would still leave 2,
// enough for five pixels. Eight times the width gives 40 pixels, which need 5 bytes against a
// stride of 4.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, BadDescriptions,
    ::testing::Values(
        DescriptionCase{"WidthZero", [](PictureDescription &d) { d.width = 0; }},
        DescriptionCase{"HeightZero", [](PictureDescription &d) { d.height = 0; }},
        DescriptionCase{"WidthNegative", [](PictureDescription &d) { d.width = -5; }},
        DescriptionCase{"HeightNegative", [](PictureDescription &d) { d.height = -4; }},
        // Image size over twice the rows: a stride shorter than a row.
        DescriptionCase{"HeightDoubled", [](PictureDescription &d) { d.height *= 8; }},
        DescriptionCase{"WidthBeyondStride", [](PictureDescription &d) { d.width *= 8; }},
        // Row bytes that wrap to 4 in 32-bit arithmetic at 32 bits.
        DescriptionCase{"WidthWhoseRowBytesWrap",
                        [](PictureDescription &d) { d.width = 0x40000001; }},
        DescriptionCase{"MemoryNotLockable",
                        [](PictureDescription &d) { d.pictureData = FreedHandle(); }},
        DescriptionCase{"NullMemory", [](PictureDescription &d) { d.pictureData = nullptr; }},
        DescriptionCase{"SectionType", [](PictureDescription &d) { d.pictureType = 7; }}),
    [](const auto &info) { return std::string(info.param.name); });

// Raw bitmaps the description names instead of the picture's own memory.
struct BlockCase {
    const char *name;
    uint16_t depth;
    // The image size the bitmap states. Divided by the 4 rows it gives the stride, which may
    // disagree with what the block really holds.
    uint32_t sizeImage;
    // Size of the whole memory block: the 40-byte header, a colour table of two 4-byte entries at
    // depth 1, then the rows.
    size_t blockBytes;
    bool inverted;  // a usable bitmap: the call succeeds
};

class RawBitmaps : public InvertFailure, public ::testing::WithParamInterface<BlockCase> {};

// Points a good picture's description at a hand-made packed bitmap and checks that it is inverted
// only when depth, stride and block size agree. The block must outlive the call, as the
// description only carries its handle.
TEST_P(RawBitmaps, OnlyBitmapsWhoseRowsFitTheirMemoryAreRead) {
    const BlockCase c = GetParam();
    Start();
    PackedBlock block(5, 4, c.depth, c.sizeImage, c.blockBytes, 0x21);
    // The picture itself is 24-bit in every case, so the depth check on the result further down
    // shows that the depth is taken from the bitmap and not from the picture.
    VokPicture p = Source(Recipe(5, 4, 24));
    H().OverrideDescription(p, [&](PictureDescription &d) { d.pictureData = block.handle(); });
    H().ClearServiceCalls();
    VokPicture result = Invert(p);
    EXPECT_EQ(result != nullptr, c.inverted);
    EXPECT_EQ(CountCalls(H(), "newPicture"), c.inverted ? 1 : 0);
    if (result != nullptr) {
        const host::PictureInfo out = H().Inspect(result);
        EXPECT_EQ(out.depth, c.depth);
        // Looks at the last pixel of the last row, the one a wrong stride would miss. At depth 1,
        // 0x21 is 00100001 and column 4 is bit 3, which is 0, so 1 is expected; at 24 and 32 bits
        // the byte becomes 255 - 33 = 222.
        EXPECT_EQ(out.At(3, 4, 2), c.depth == 1 ? 1 - ((0x21 >> 3) & 1) : 255 - 0x21);
    }
    // Holds for refused and accepted blocks alike: whatever was locked to read the header has been
    // unlocked again.
    EXPECT_EQ(block.lockCount(), 0u);
    Release({result, p});
}

// Five 24-bit pixels take 15 bytes, padded to 16, so four rows fill 64. An image size of 56 gives
// a stride of 14, one byte too few, and 40 + 63 cuts off the last byte. The 1-bit case with 40 +
// 16 bytes would fit only if the 8-byte colour table were left out.
INSTANTIATE_TEST_SUITE_P(
    Blocks, RawBitmaps,
    ::testing::Values(BlockCase{"Fitting24", 24, 64, 40 + 64, true},
                      BlockCase{"Fitting32", 32, 80, 40 + 80, true},
                      BlockCase{"Fitting1", 1, 16, 48 + 16, true},
                      BlockCase{"Depth8", 8, 64, 40 + 64, false},
                      BlockCase{"Depth16", 16, 64, 40 + 64, false},
                      BlockCase{"Depth4", 4, 64, 40 + 64, false},
                      BlockCase{"ImageSizeZero", 24, 0, 40 + 64, false},
                      BlockCase{"StrideBelowRow", 24, 56, 40 + 64, false},
                      BlockCase{"RowsOneByteBeyondBlock", 24, 64, 40 + 63, false},
                      BlockCase{"ImageSizeBeyondBlock", 24, 0xFFFFFFFCu, 40 + 64, false},
                      BlockCase{"OneBitRowsOverTheColourTable", 1, 16, 40 + 16, false},
                      BlockCase{"SmallerThanHeader", 24, 64, 8, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InvertFailure, HostWithoutDescriptionsGivesNilAndUnlocksNothing) {
    host::HostConfig config = Config();
    // Both names are withheld so that neither can supply a description. With nothing locked, an
    // unlock call would be unbalanced, hence the count of zero below.
    config.missingServices = {"lockPictureDescription", "REALLockPictureDescription"};
    Start(config);
    VokPicture p = Source(Recipe(3, 3, 32));
    H().ClearServiceCalls();
    EXPECT_EQ(Invert(p), nullptr);
    EXPECT_EQ(CountCalls(H(), "unlockPictureDescription"), 0);
    EXPECT_EQ(CountCalls(H(), "newPicture"), 0);
    EXPECT_TRUE(H().violations().empty());
    Release({p});
}

// The filter notes each request and refuses it. The sources made inside the loop do not pass
// through it, so the list holds just the plug-in's own requests.
TEST_F(InvertFailure, RefusedNewPictureGivesNilWithTheSourceUnlocked) {
    Start();
    std::vector<std::vector<int32_t>> asked;
    H().SetNewPictureFilter([&](int32_t w, int32_t h, int32_t d) {
        asked.push_back({w, h, d});
        return false;
    });
    for (int32_t depth : {32, 24, 1}) {
        VokPicture p = Source(Recipe(7, 2, depth));
        EXPECT_EQ(Invert(p), nullptr);
        Release({p});
    }
    // One request per call with the source's own size and depth: a refusal is not followed by a
    // second try at another depth.
    EXPECT_EQ(asked, (std::vector<std::vector<int32_t>>{{7, 2, 32}, {7, 2, 24}, {7, 2, 1}}));
}

TEST_F(InvertFailure, HostWithoutNewPictureGivesNilAndIsAskedAgainEachCall) {
    host::HostConfig config = Config();
    config.missingServices = {"newPicture"};
    Start(config);
    VokPicture p = Source(Recipe(2, 2, 24));
    // Read after start-up and after the source is made, so that only lookups from the two calls
    // are counted. A failed lookup is not remembered, which makes the difference 2 and not 1 or 0.
    const int before = H().LookupCount("newPicture");
    EXPECT_EQ(Invert(p), nullptr);
    EXPECT_EQ(Invert(p), nullptr);
    EXPECT_EQ(H().LookupCount("newPicture"), before + 2);
    Release({p});
}

TEST_F(InvertFailure, ResultThatCannotBeLockedIsReleasedAndGivesNil) {
    Start();
    VokPicture p = Source(Recipe(4, 3, 24));
    VokObject handler = H().NewProgressHandler();
    // The result is described as a DIB section, which the direct form never
    // reads; the source was described before and keeps its packed type.
    H().SetNewPictureFilter([this](int32_t, int32_t, int32_t) {
        // Runs inside newPicture, between the locking of the source's description and that of the
        // result's, so the changed type reaches only the second.
        H().mutableConfig().packedPictureType = 7;
        return true;
    });
    H().ClearServiceCalls();
    EXPECT_EQ(Invert(p, nullptr, handler), nullptr);
    // The single release is the unusable result being given back. No report is expected either,
    // since the first one is sent only after the result has been locked.
    EXPECT_EQ(CountCalls(H(), "REALUnlockObject"), 1);
    EXPECT_EQ(CountCalls(H(), "REALBuildPictureFromDIB"), 0);
    EXPECT_TRUE(H().ProgressReports(handler).empty());
    EXPECT_EQ(H().LiveObjectCount(), 2u);  // the source and the handler
    Release({handler, p});
}

}  // namespace
}  // namespace vok::test
