// FinishLockedResult through a locked-form effect: the returning and the
// building variant, sections on either side, hosts that build no picture, and
// results that cannot be locked.
#include <gtest/gtest.h>

#include "picture_builders.h"
#include "support.h"

namespace vok::test {
namespace {

using host::HostConfig;
using host::PictureStorage;
using host::Value;

// Drives the probe plugin's locked invert against hosts of chosen versions. A test calls Start
// first, then makes a Source, runs Invert and compares the two pictures. The service calls and
// live objects recorded by the host show how the result was finished and whether anything was left
// over.
class LockedResult : public HostTest {
protected:
    void Start(HostConfig config) {
        StartHost(config, {});
        H().LoadPlugin(TestPluginPath("VokPixelsProbe"));
    }
    // Without a handler the plugin gets a null object and there are no progress reports to check.
    // A null result means the effect gave up.
    VokPicture Invert(VokPicture p, VokObject handler = nullptr) {
        return H().Call("ProbeLockedInvert", {Value::Object(p), Value::Object(handler)}).object;
    }
    // The version decides which variant the plugin takes, and the storage applies to pictures the
    // plugin requests through newPicture. The 0x77 fill marks bytes the effect must not write.
    static HostConfig Version(double v, PictureStorage results = PictureStorage::PackedDib) {
        HostConfig c;
        c.version = v;
        c.newPictures.storage = results;
        c.newPictures.fill = 0x77;
        return c;
    }
    // A 3 x 2 picture whose every byte differs.
    VokPicture Source(int32_t depth, PictureStorage storage) {
        host::PictureRecipe recipe = Recipe(3, 2, depth);
        recipe.storage = storage;
        // Row 0 starts at 1 and row 1 at 17. A row is 12 bytes at either depth, less than the step
        // of 16, so the rows share no value and a swapped row or byte shows up.
        recipe.pixels =
            Rows(recipe, [](int32_t r, size_t k) { return 16 * r + static_cast<int>(k) + 1; });
        VokPicture p = H().NewPicture(recipe);
        // The effect may only read its source; the host watches for a change to it.
        H().WatchUnchanged(p);
        return p;
    }
    // Colour bytes inverted, fourth bytes and padding as newPicture filled them.
    void ExpectInverted(VokPicture source, VokPicture result) {
        // Both pictures are read through Inspect and At, so the same check serves packed and
        // section storage. The sizes are asserted first because the loops index both pictures by
        // the source's size.
        host::PictureInfo in = H().Inspect(source);
        host::PictureInfo out = H().Inspect(result);
        ASSERT_EQ(out.depth, in.depth);
        ASSERT_EQ(out.width, in.width);
        ASSERT_EQ(out.height, in.height);
        const int bpp = in.depth / 8;
        for (int32_t r = 0; r < in.height; ++r) {
            for (int32_t x = 0; x < in.width; ++x) {
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(out.At(r, x, k), 255 - in.At(r, x, k)) << r << "," << x << "," << k;
                if (bpp == 4) {
                    EXPECT_EQ(out.At(r, x, 3), 0x77);
                }
            }
            // At 24 bits this covers bytes 9 to 11 of each row. At 32 bits the 12 pixel bytes fill
            // the stride, so there is nothing to check.
            for (int32_t k = in.width * bpp; k < out.stride; ++k)
                EXPECT_EQ(out.pixels[static_cast<size_t>(r * out.stride + k)], 0x77);
        }
    }
};

// One host setup and the variant it must lead to. The field source is the form of the input
// picture, and results is the form newPicture gives the working picture.
struct VariantCase {
    const char *name;
    double version;
    PictureStorage source;
    PictureStorage results;
    bool builds;  // REALBuildPictureFromDIB makes the returned picture
};

class LockedVariants : public LockedResult, public ::testing::WithParamInterface<VariantCase> {};

// The returning variant hands back the working picture itself. The building variant makes a second
// picture from the working one's DIB and releases the working one, so the ids must differ. Either
// way only the source and the result may stay alive.
TEST_P(LockedVariants, ResultIsFinishedByTheVersionsVariant) {
    const VariantCase c = GetParam();
    Start(Version(c.version, c.results));
    for (int32_t depth : {24, 32}) {
        VokPicture p = Source(depth, c.source);
        // Clears what making the source may have recorded, so the counts below belong to the
        // effect alone.
        H().ClearServiceCalls();
        VokPicture result = Invert(p);
        ASSERT_NE(result, nullptr);
        ExpectInverted(p, result);
        // The working picture is the second picture newPicture made; ids
        // tell the built one from it.
        int64_t workingId = 0;
        // Stays 0 when no object was unlocked, which the check further down tells apart from a
        // real id.
        for (const auto &call : H().serviceCalls())
            if (call.service == "REALUnlockObject") workingId = call.arguments.at(0);
        EXPECT_EQ(CountCalls(H(), "REALBuildPictureFromDIB"), c.builds ? 1 : 0);
        EXPECT_EQ(CountCalls(H(), "REALUnlockObject"), c.builds ? 1 : 0);
        if (c.builds) {
            EXPECT_NE(workingId, 0);
            EXPECT_NE(H().IdOf(result), workingId);
        }
        // A picture built from a DIB is packed whatever the storage set for newPicture; a returned
        // one keeps that storage.
        EXPECT_EQ(H().Inspect(result).storage, c.builds ? PictureStorage::PackedDib : c.results);
        EXPECT_EQ(H().RefCount(result), 1);
        EXPECT_EQ(H().LiveObjectCount(), 2u);
        H().Release(result);
        H().Release(p);
    }
}

// Versions 4.9 and 5.0 sit on either side of the change from building to returning.
INSTANTIATE_TEST_SUITE_P(
    Variants, LockedVariants,
    ::testing::Values(
        VariantCase{"Returning", 5.0, PictureStorage::PackedDib, PictureStorage::PackedDib, false},
        VariantCase{"ReturningSections", 6.0, PictureStorage::DibSection,
                    PictureStorage::DibSection, false},
        VariantCase{"Building", 4.0, PictureStorage::PackedDib, PictureStorage::PackedDib, true},
        VariantCase{"BuildingFromSectionSource", 4.9, PictureStorage::DibSection,
                    PictureStorage::PackedDib, true},
        // A section result has no packed DIB to build from: it is handed back itself.
        VariantCase{"BuildingSectionResult", 4.0, PictureStorage::PackedDib,
                    PictureStorage::DibSection, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Pins the order of the calls. The build falls between the two description unlocks because it
// reads the working picture's rows, which have to stay locked until then. Only after the last
// progress report is the working picture released.
TEST_F(LockedResult, BuildingSequenceBuildsBeforeUnlockingAndReleasesLast) {
    Start(Version(4.0));
    VokPicture p = Source(32, PictureStorage::PackedDib);
    VokObject handler = H().NewProgressHandler();
    H().ClearServiceCalls();
    VokPicture result = Invert(p, handler);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(CallsNamed(H(), {"newPicture", "REALBuildPictureFromDIB", "unlockPictureDescription",
                               "OnProgress", "REALUnlockObject"}),
              (std::vector<std::string>{"newPicture", "OnProgress", "unlockPictureDescription",
                                        "REALBuildPictureFromDIB", "unlockPictureDescription",
                                        "OnProgress", "REALUnlockObject"}));
    // The picture has 2 rows, so progress runs from 0 of 2 to 2 of 2.
    EXPECT_EQ(H().ProgressReports(handler), (Reports{{0, 2}, {2, 2}}));
    H().Release(result);
    H().Release(p);
    H().Release(handler);
}

// When the build service is missing, the finished rows cannot become a result. The effect must
// still release its working picture, and the progress still reaches its end.
TEST_F(LockedResult, HostThatBuildsNothingGetsNilAndTheWorkingPictureIsReleased) {
    HostConfig config = Version(4.0);
    config.missingServices = {"REALBuildPictureFromDIB"};
    Start(config);
    VokPicture p = Source(24, PictureStorage::PackedDib);
    VokObject handler = H().NewProgressHandler();
    EXPECT_EQ(Invert(p, handler), nullptr);
    EXPECT_EQ(H().ProgressReports(handler), (Reports{{0, 2}, {2, 2}}));
    EXPECT_EQ(H().LiveObjectCount(), 2u);  // the source and the handler
    H().Release(p);
    H().Release(handler);
}

TEST_F(LockedResult, ResultThatCannotBeLockedIsReleasedAndGivesNil) {
    Start(Version(6.0));
    VokPicture p = Source(24, PictureStorage::PackedDib);
    // Results are described as sections while holding global memory, which
    // GetObjectA refuses.
    H().SetNewPictureFilter([this](int32_t, int32_t, int32_t) {
        H().mutableConfig().packedPictureType = 7;
        return true;
    });
    H().ClearServiceCalls();
    EXPECT_EQ(Invert(p), nullptr);
    // The one unlock releases the unusable result, which leaves the source as the only live
    // object.
    EXPECT_EQ(CountCalls(H(), "REALUnlockObject"), 1);
    EXPECT_EQ(H().LiveObjectCount(), 1u);
    H().Release(p);
}

TEST_F(LockedResult, NoNewPictureGivesNilWithTheSourceUnlocked) {
    Start(Version(6.0));
    VokPicture p = Source(32, PictureStorage::DibSection);
    // Set after the source exists, so that it is the effect's own request that fails, at a point
    // where there is no result to release.
    H().SetNewPictureFilter([](int32_t, int32_t, int32_t) { return false; });
    EXPECT_EQ(Invert(p), nullptr);
    H().Release(p);
}

}  // namespace
}  // namespace vok::test
