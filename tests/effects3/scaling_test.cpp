// BilinearScale, StretchHorizontal and StretchVertical on the built plug-in:
// the worked examples, both paths of each method against the reference, the
// progress of every path, and failures.
#include <gtest/gtest.h>

#include <random>

#include "picture_fixture.h"
#include "reference.h"

namespace vok::test {
namespace {

using host::PictureStorage;

// One row whose pixels have the same value in all three channels.
Image GreyRow(const std::vector<uint8_t> &values, int32_t depth = 24, bool bottomUp = true) {
    Image image = BlankImage(static_cast<int32_t>(values.size()), 1, depth, bottomUp, 0x33);
    for (int32_t x = 0; x < image.width; ++x)
        for (int k = 0; k < 3; ++k) image.At(0, x, k) = values[x];
    return image;
}

// The same values down one column.
Image GreyColumn(const std::vector<uint8_t> &values, int32_t depth = 24) {
    Image image = BlankImage(1, static_cast<int32_t>(values.size()), depth, false, 0x33);
    for (int32_t y = 0; y < image.height; ++y)
        for (int k = 0; k < 3; ++k) image.At(y, 0, k) = values[y];
    return image;
}

ColorBytes GreyColors(int32_t width, int32_t height, const std::vector<uint8_t> &values) {
    ColorBytes colors;
    colors.width = width;
    colors.height = height;
    for (uint8_t v : values)
        for (int k = 0; k < 3; ++k) colors.bgr.push_back(v);
    return colors;
}

class ScalingTest : public Effects3Test {
protected:
    void SetUp() override { StartEffects3(GetVersion()); }
    virtual double GetVersion() const { return 6.0; }

    enum class Method { Scale, Horizontal, Vertical };

    VokPicture Run(Method method, VokPicture src, int32_t width, int32_t height,
                   VokObject progress = nullptr) {
        switch (method) {
            case Method::Scale:
                return BilinearScale(src, width, height, progress);
            case Method::Horizontal:
                return StretchHorizontal(src, width, progress);
            case Method::Vertical:
                return StretchVertical(src, height, progress);
        }
        return nullptr;
    }

    // Runs one method on a fresh picture of `image` and checks every byte.
    void Expect(Method method, const Image &image, int32_t width, int32_t height,
                const ColorBytes &expected, PictureStorage storage = PictureStorage::PackedDib) {
        VokPicture src = MakePicture(image, storage);
        H().WatchUnchanged(src);
        VokPicture out = Run(method, src, width, height);
        ExpectResult(out, image.depth, expected);
        if (out != nullptr) H().Release(out);
        H().Release(src);
    }

    // Progress reports of one call.
    Reports ReportsOf(Method method, const Image &image, int32_t width, int32_t height) {
        VokPicture src = MakePicture(image);
        VokObject handler = H().NewProgressHandler();
        VokPicture out = Run(method, src, width, height, handler);
        EXPECT_NE(out, nullptr);
        Reports reports = H().ProgressReports(handler);
        if (out != nullptr) H().Release(out);
        H().Release(handler);
        H().Release(src);
        return reports;
    }
};

// ---- The worked examples ------------------------------------------------------------

TEST_F(ScalingTest, FivePixelsShrinkToEighteenAndFortyTwo) {
    Expect(Method::Horizontal, GreyRow({10, 20, 30, 40, 50}), 2, 1, GreyColors(2, 1, {18, 42}));
    Expect(Method::Vertical, GreyColumn({10, 20, 30, 40, 50}), 1, 2, GreyColors(1, 2, {18, 42}));
    Expect(Method::Scale, GreyRow({10, 20, 30, 40, 50}, 32), 2, 1, GreyColors(2, 1, {18, 42}));
}

TEST_F(ScalingTest, ThreeFullPixelsShrinkToTwoBelowFull) {
    Expect(Method::Horizontal, GreyRow({255, 255, 255}), 2, 1, GreyColors(2, 1, {254, 254}));
    Expect(Method::Vertical, GreyColumn({255, 255, 255}, 32), 1, 2, GreyColors(1, 2, {254, 254}));
}

TEST_F(ScalingTest, ThreeFullPixelsStretchedToSevenHaveOneBelowFull) {
    const std::vector<uint8_t> seven = {255, 254, 255, 255, 255, 255, 255};
    Expect(Method::Horizontal, GreyRow({255, 255, 255}), 7, 1, GreyColors(7, 1, seven));
    Expect(Method::Vertical, GreyColumn({255, 255, 255}), 1, 7, GreyColors(1, 7, seven));
    Expect(Method::Scale, GreyRow({255, 255, 255}), 7, 1, GreyColors(7, 1, seven));
}

// The last result column of an enlargement takes the last source column with
// weight 1 - wx and the same column again with weight wx: 2 -> 5 maps x = 4
// to 1.6, so it is exactly the last source value.
TEST_F(ScalingTest, EnlargementRepeatsTheLastColumnAndRow) {
    Expect(Method::Horizontal, GreyRow({0, 200}), 5, 1, GreyColors(5, 1, {0, 80, 160, 200, 200}));
    Expect(Method::Vertical, GreyColumn({0, 200}), 1, 5, GreyColors(1, 5, {0, 80, 160, 200, 200}));
}

TEST_F(ScalingTest, ScaleToTheSameSizeCopiesThroughTwoPasses) {
    std::mt19937 rng(3);
    const Image image = RandomImage(rng, 6, 5, 32, false, 1);
    VokPicture src = MakePicture(image);
    H().ClearServiceCalls();
    VokPicture out = BilinearScale(src, 6, 5);
    ExpectResult(out, 32, SourceColors(image));
    EXPECT_EQ(CountCalls("newPicture"), 2);        // the intermediate and the result
    EXPECT_EQ(CountCalls("REALUnlockObject"), 1);  // the intermediate, released
    EXPECT_EQ(H().LiveObjectCount(), 2u);
    H().Release(out);
    H().Release(src);
}

// ---- Against the reference ------------------------------------------------------------

class ScalingReference : public ScalingTest, public ::testing::WithParamInterface<double> {
protected:
    double GetVersion() const override { return GetParam(); }
};

TEST_P(ScalingReference, EveryMethodMatchesTheReferenceOnRandomPictures) {
    std::mt19937 rng(4201);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int run = 0; run < 300; ++run) {
        const int32_t width = pick(1, 12), height = pick(1, 12);
        const int32_t depth = pick(0, 1) ? 32 : 24;
        const bool section = pick(0, 3) == 0;
        const Image image =
            RandomImage(rng, width, height, depth, pick(0, 1) != 0, section ? 0 : pick(0, 3));
        const int32_t toWidth = pick(1, 25), toHeight = pick(1, 25);
        const auto storage = section ? PictureStorage::DibSection : PictureStorage::PackedDib;
        SCOPED_TRACE(::testing::Message() << "run " << run << ": " << width << "x" << height << "x"
                                          << depth << " to " << toWidth << "x" << toHeight);
        Expect(Method::Scale, image, toWidth, toHeight,
               reference::BilinearScale(image, toWidth, toHeight), storage);
        Expect(Method::Horizontal, image, toWidth, 0, reference::StretchHorizontal(image, toWidth),
               storage);
        Expect(Method::Vertical, image, 0, toHeight, reference::StretchVertical(image, toHeight),
               storage);
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, ScalingReference, ::testing::Values(4.0, 6.0),
                         [](const auto &info) {
                             return info.param < 5.0 ? "Building" : "Returning";
                         });

// ---- Progress --------------------------------------------------------------------------

TEST_F(ScalingTest, ProgressOfEveryPath) {
    struct ProgressCase {
        const char *what;
        Method method;
        int32_t width, height;  // of the result; the source is 45 x 41
        Reports expected;
    };
    const ProgressCase cases[] = {
        // BoxShrinkHorizontal walks the 41 source rows.
        {"narrower", Method::Horizontal, 30, 0, WalkReports(41, 41, 41)},
        // BilinearResample walks the 41 result rows (the height is kept).
        {"wider", Method::Horizontal, 60, 0, WalkReports(41, 41, 41)},
        // BoxShrinkVertical walks the 45 columns; closes with the source height.
        {"lower", Method::Vertical, 0, 30, WalkReports(45, 45, 41)},
        // BilinearResample walks the 70 result rows; closes with the source height.
        {"taller", Method::Vertical, 0, 70, WalkReports(70, 70, 41)},
        // Wider and lower: interpolated, result rows counted, closing (dstHeight, dstHeight).
        {"scale mixed", Method::Scale, 60, 30, WalkReports(30, 30, 30)},
        {"scale larger", Method::Scale, 50, 50, WalkReports(50, 50, 50)},
        // A reduction reports from its vertical pass only: columns of the
        // intermediate (dstWidth), then the source height.
        {"scale smaller", Method::Scale, 30, 25, WalkReports(30, 30, 41)},
    };
    const Image image = BlankImage(45, 41, 24, true, 77);
    for (const ProgressCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReportsOf(c.method, image, c.width, c.height), c.expected);
    }
}

// ---- Failures ---------------------------------------------------------------------------

TEST_F(ScalingTest, SizesBelowOneAreNilBeforeAnything) {
    VokPicture src = MakePicture(BlankImage(4, 4, 24, true, 1));
    VokObject handler = H().NewProgressHandler();
    H().ClearServiceCalls();
    for (int32_t bad : {0, -1, -100000}) {
        EXPECT_EQ(BilinearScale(src, bad, 3, handler), nullptr);
        EXPECT_EQ(BilinearScale(src, 3, bad, handler), nullptr);
        EXPECT_EQ(StretchHorizontal(src, bad, handler), nullptr);
        EXPECT_EQ(StretchVertical(src, bad, handler), nullptr);
    }
    EXPECT_TRUE(ServiceNames().empty());
    EXPECT_TRUE(H().ProgressReports(handler).empty());
    H().Release(handler);
    H().Release(src);
}

TEST_F(ScalingTest, NilForSourcesItCannotUse) {
    VokPicture oneBit = MakePicture(BlankImage(8, 2, 1, true, 0xF0));
    VokPicture flat = MakePicture(BlankImage(3, 2, 24, true, 1));
    H().OverrideDescription(flat, [](PictureDescription &d) { d.height = 0; });
    for (VokPicture src : {static_cast<VokPicture>(nullptr), oneBit, flat}) {
        H().ClearServiceCalls();
        EXPECT_EQ(BilinearScale(src, 2, 2), nullptr);
        EXPECT_EQ(BilinearScale(src, 20, 2), nullptr);
        EXPECT_EQ(StretchHorizontal(src, 2), nullptr);
        EXPECT_EQ(StretchVertical(src, 20), nullptr);
        EXPECT_EQ(CountCalls("newPicture"), 0);
    }
    H().Release(flat);
    H().Release(oneBit);
}

// newPicture refused for the nth call: each path gives nil and releases what
// it made. For a reduction the first call is the horizontal pass and the
// second the vertical one, whose failure must release the intermediate.
TEST_F(ScalingTest, NilWhenAResultCannotBeMade) {
    struct FailCase {
        const char *what;
        Method method;
        int32_t width, height;
        int failingCall;
    };
    const FailCase cases[] = {
        {"stretch horizontal", Method::Horizontal, 9, 0, 1},
        {"stretch vertical", Method::Vertical, 0, 2, 1},
        {"scale enlarging", Method::Scale, 9, 9, 1},
        {"scale reduction, horizontal pass", Method::Scale, 2, 2, 1},
        {"scale reduction, vertical pass", Method::Scale, 2, 2, 2},
    };
    VokPicture src = MakePicture(BlankImage(5, 5, 32, true, 1));
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        H().SetNewPictureFilter(
            [&](int32_t, int32_t, int32_t) { return ++calls != c.failingCall; });
        VokObject handler = H().NewProgressHandler();
        EXPECT_EQ(Run(c.method, src, c.width, c.height, handler), nullptr);
        EXPECT_EQ(calls, c.failingCall);
        EXPECT_TRUE(H().ProgressReports(handler).empty());
        H().Release(handler);
        EXPECT_EQ(H().LiveObjectCount(), 1u);
    }
    H().SetNewPictureFilter(nullptr);
    H().Release(src);
}

}  // namespace
}  // namespace vok::test
