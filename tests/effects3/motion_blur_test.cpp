// MotionBlur on the built plug-in: the three kinds against the reference, the
// direction on screen for both row orders, the sampling edge cases, masks,
// progress, failures, huge repetitions and angles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "picture_fixture.h"
#include "reference.h"
#include "vok/win32.h"

namespace vok::test {
namespace {

using host::PictureStorage;
using host::Value;

constexpr int kLinear = 0, kSpin = 1, kZoom = 2;

// A described DIB section's header carries a positive height on every build,
// so a top-down section is taken as bottom-up.
constexpr bool kSectionHeaderLosesRowOrder = true;

// Every pixel different: blue = row-major index, green and red derived.
Image NumberedImage(int32_t width, int32_t height, int32_t depth, bool bottomUp) {
    Image image = BlankImage(width, height, depth, bottomUp, 0x11);
    for (int32_t r = 0; r < image.height; ++r)
        for (int32_t x = 0; x < image.width; ++x) {
            const int n = r * width + x;
            image.At(r, x, 0) = static_cast<uint8_t>(n);
            image.At(r, x, 1) = static_cast<uint8_t>(100 + 3 * n);
            image.At(r, x, 2) = static_cast<uint8_t>(255 - 2 * n);
        }
    return image;
}

Image RandomMask(std::mt19937 &rng, int32_t width, int32_t height) {
    Image mask = RandomImage(rng, width, height, 1, true);
    return mask;
}

class MotionBlurTest : public Effects3Test {
protected:
    void SetUp() override { StartEffects3(); }

    // The blurred colour bytes of a fresh picture of `image`, checked against
    // the reference; the source is watched for changes.
    void ExpectBlur(const Image &image, int32_t repetitions, double angle, int32_t distance,
                    int32_t blurType, const ColorBytes &expected, const Image *mask = nullptr,
                    PictureStorage storage = PictureStorage::PackedDib) {
        VokPicture src = MakePicture(image, storage);
        VokPicture maskPicture = mask != nullptr ? MakePicture(*mask) : nullptr;
        H().WatchUnchanged(src);
        VokPicture out = MotionBlur(src, repetitions, angle, distance, blurType, maskPicture);
        ExpectResult(out, image.depth, expected);
        if (out != nullptr) H().Release(out);
        if (maskPicture != nullptr) H().Release(maskPicture);
        H().Release(src);
    }

    ColorBytes Blurred(const Image &image, int32_t repetitions, double angle, int32_t distance,
                       int32_t blurType) {
        VokPicture src = MakePicture(image);
        VokPicture out = MotionBlur(src, repetitions, angle, distance, blurType);
        ColorBytes colors;
        if (out != nullptr) {
            colors = SourceColors(Read(out));
            H().Release(out);
        } else {
            ADD_FAILURE() << "MotionBlur returned nil";
        }
        H().Release(src);
        return colors;
    }
};

TEST_F(MotionBlurTest, MatchesTheReferenceOnRandomPictures) {
    std::mt19937 rng(4101);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int run = 0; run < 400; ++run) {
        const int32_t width = pick(1, 9), height = pick(1, 9);
        const int32_t depth = pick(0, 1) ? 32 : 24;
        const bool bottomUp = pick(0, 1) != 0;
        const bool section = pick(0, 3) == 0;
        const Image image =
            RandomImage(rng, width, height, depth, bottomUp, section ? 0 : pick(0, 3));
        const int32_t repetitions = pick(-1, 12);
        const double angle = pick(-400, 800) + pick(0, 3) * 0.25;
        const int32_t distance = pick(-5, 5);
        const int32_t blurType = pick(-2, 2);
        Image mask;
        const bool masked = pick(0, 2) == 0;
        if (masked) mask = RandomMask(rng, width + pick(0, 3), height + pick(0, 3));
        SCOPED_TRACE(::testing::Message()
                     << "run " << run << ": " << width << "x" << height << "x" << depth
                     << (bottomUp ? " bottom-up" : " top-down") << " reps " << repetitions
                     << " angle " << angle << " distance " << distance << " type " << blurType
                     << (masked ? " masked" : "") << (section ? " section" : ""));
        // The row order the plug-in reads from the bitmap header. On Windows
        // GetObjectA describes a DIB section with a positive height whatever
        // its row order, so there a top-down section reads as bottom-up.
        Image seen = image;
        seen.bottomUp = image.bottomUp || (section && kSectionHeaderLosesRowOrder);
        ExpectBlur(image, repetitions, angle, distance, blurType,
                   reference::MotionBlur(seen, repetitions, angle, distance, blurType,
                                         masked ? &mask : nullptr),
                   masked ? &mask : nullptr,
                   section ? PictureStorage::DibSection : PictureStorage::PackedDib);
    }
}

TEST_F(MotionBlurTest, RepetitionsOfOneOrLessTakeNoSamples) {
    const Image image = NumberedImage(5, 4, 32, true);
    for (int32_t repetitions : {1, 0, -7, std::numeric_limits<int32_t>::min()})
        for (int32_t blurType : {kLinear, kSpin, kZoom}) {
            SCOPED_TRACE(::testing::Message() << "reps " << repetitions << " type " << blurType);
            ExpectBlur(image, repetitions, 30.0, 3, blurType, SourceColors(image));
        }
}

TEST_F(MotionBlurTest, DistanceZeroOfLinearAndZoomEqualsTheSource) {
    const Image image = NumberedImage(6, 5, 24, false);
    for (int32_t blurType : {kLinear, kZoom, -3})
        ExpectBlur(image, 6, 47.5, 0, blurType, SourceColors(image));
}

// Step k lies k x distance pixels below the pixel on screen for angle 0 and
// to its right for angle 90, whichever way the rows are stored. With two
// repetitions the only sample is step 1, so a pixel takes the colour of the
// pixel `distance` away, or keeps its own where that lies outside.
TEST_F(MotionBlurTest, AngleZeroSamplesBelowAndNinetyToTheRightOnScreen) {
    struct Direction {
        double angle;
        int32_t down;   // screen rows per step
        int32_t right;  // columns per step
    };
    for (bool bottomUp : {true, false})
        for (Direction d : {Direction{0.0, 1, 0}, Direction{90.0, 0, 1}})
            for (int32_t distance : {1, 2, 3}) {
                SCOPED_TRACE(::testing::Message()
                             << (bottomUp ? "bottom-up" : "top-down") << " angle " << d.angle
                             << " distance " << distance);
                const Image image = NumberedImage(6, 5, 24, bottomUp);
                ColorBytes expected = SourceColors(image);
                auto stored = [&](int32_t screenRow) {
                    return bottomUp ? image.height - 1 - screenRow : screenRow;
                };
                for (int32_t y = 0; y < image.height; ++y)
                    for (int32_t x = 0; x < image.width; ++x) {
                        const int32_t sy = y + d.down * distance, sx = x + d.right * distance;
                        if (sy >= image.height || sx >= image.width) continue;
                        for (int k = 0; k < 3; ++k)
                            expected.At(stored(y), x, k) = image.At(stored(sy), sx, k);
                    }
                ExpectBlur(image, 2, d.angle, distance, kLinear, expected);
            }
}

// Sampling stops at the first step outside; nearer the border fewer samples
// are averaged. Top-down, angle 90, distance 2, four repetitions: column 0
// averages columns 2 and 4 (step 3 would be column 6), column 1 columns 3
// and 5, column 2 only column 4, column 3 only column 5; columns 4 and 5
// have no sample and keep their colour.
TEST_F(MotionBlurTest, SamplingStopsAtTheFirstStepOutside) {
    Image image = BlankImage(6, 1, 24, false);
    const uint8_t values[6] = {0, 10, 20, 30, 41, 50};
    for (int32_t x = 0; x < 6; ++x)
        for (int k = 0; k < 3; ++k) image.At(0, x, k) = static_cast<uint8_t>(values[x] + k);
    ColorBytes expected = SourceColors(image);
    for (int k = 0; k < 3; ++k) {
        expected.At(0, 0, k) = static_cast<uint8_t>((20 + k + 41 + k) / 2);  // columns 2, 4
        expected.At(0, 1, k) = static_cast<uint8_t>((30 + k + 50 + k) / 2);  // columns 3, 5
        expected.At(0, 2, k) = static_cast<uint8_t>(41 + k);                 // column 4
        expected.At(0, 3, k) = static_cast<uint8_t>(50 + k);                 // column 5
    }
    ExpectBlur(image, 4, 90.0, 2, kLinear, expected);
}

// A spin path can leave the picture and come back; the steps after the first
// one outside are not taken. The test finds such a pixel and checks that only
// the samples before the exit are averaged.
TEST_F(MotionBlurTest, SpinStopsAtTheFirstStepOutsideEvenIfItWouldComeBack) {
    struct Found {
        int32_t width, height, distance, repetitions, r, c;
    };
    auto position = [](int32_t w, int32_t h, int32_t reps, int32_t d, int32_t r, int32_t c,
                       int32_t k) {
        const int32_t dx = c - w / 2, dy = r - h / 2;
        const double rad = std::sqrt(static_cast<double>(dx * dx + dy * dy));
        const double th = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
        const double thk = th + static_cast<double>((k - reps / 2) * d) / 0.314159265359;
        return std::pair<double, double>{std::trunc(std::cos(thk) * rad + w / 2),
                                         std::trunc(std::sin(thk) * rad + h / 2)};
    };
    auto inside = [](int32_t w, int32_t h, std::pair<double, double> p) {
        return p.first >= 0 && p.first < w && p.second >= 0 && p.second < h;
    };
    bool found = false;
    Found f{};
    const int32_t reps = 10;
    for (int32_t w = 3; w <= 11 && !found; ++w)
        for (int32_t h = 3; h <= 9 && !found; ++h)
            for (int32_t d = 2; d <= 40 && !found; d += 2)
                for (int32_t r = 0; r < h && !found; ++r)
                    for (int32_t c = 0; c < w && !found; ++c) {
                        bool left = false;
                        for (int32_t k = 1; k < reps; ++k) {
                            const bool in = inside(w, h, position(w, h, reps, d, r, c, k));
                            if (k == 1 && !in) break;
                            if (!in) left = true;
                            if (left && in) {
                                found = true;
                                f = {w, h, d, reps, r, c};
                                break;
                            }
                        }
                    }
    ASSERT_TRUE(found) << "no spin path that leaves and re-enters a small picture";

    const Image image = NumberedImage(f.width, f.height, 24, false);
    int sums[3] = {0, 0, 0}, n = 0;
    for (int32_t k = 1; k < f.repetitions; ++k) {
        const auto p = position(f.width, f.height, f.repetitions, f.distance, f.r, f.c, k);
        if (!inside(f.width, f.height, p)) break;
        for (int ch = 0; ch < 3; ++ch)
            sums[ch] += image.At(static_cast<int32_t>(p.second), static_cast<int32_t>(p.first), ch);
        ++n;
    }
    ASSERT_GT(n, 0);
    const ColorBytes blurred = Blurred(image, f.repetitions, 0.0, f.distance, kSpin);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(blurred.At(f.r, f.c, ch), sums[ch] / n) << ch;
    ExpectBlur(image, f.repetitions, 0.0, f.distance, kSpin,
               reference::MotionBlur(image, f.repetitions, 0.0, f.distance, kSpin));
}

// A coordinate between -1 and 0 truncates to 0 and counts as inside. Zoom
// with distance -150 scales offsets by 2.5: in a 4 x 1 picture (centre 2)
// column 1 samples -0.5, that is column 0; column 0 samples -3 and column 3
// samples 4.5, both outside; column 2 is the centre and samples itself.
TEST_F(MotionBlurTest, CoordinateBetweenMinusOneAndZeroCountsAsInside) {
    const Image image = NumberedImage(4, 1, 24, true);
    ColorBytes expected = SourceColors(image);
    for (int k = 0; k < 3; ++k) expected.At(0, 1, k) = image.At(0, 0, k);
    ExpectBlur(image, 2, 0.0, -150, kZoom, expected);
}

// Zoom 100: step 1 is the centre pixel (W div 2, H div 2) for every pixel,
// step 2 the pixel mirrored through the centre.
TEST_F(MotionBlurTest, ZoomHundredSamplesTheCentreFirstThenTheMirror) {
    for (bool bottomUp : {true, false}) {
        const Image image = NumberedImage(5, 4, 32, bottomUp);
        ColorBytes centre = SourceColors(image);
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t x = 0; x < 5; ++x)
                for (int k = 0; k < 3; ++k) centre.At(r, x, k) = image.At(2, 2, k);
        ExpectBlur(image, 2, 0.0, 100, kZoom, centre);

        ColorBytes mirrored = centre;
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t x = 0; x < 5; ++x) {
                const int32_t mr = 4 - r, mx = 4 - x;  // 2 - (r - 2), 2 - (x - 2)
                if (mr >= 4) continue;                 // row 0 mirrors to row 4: outside
                for (int k = 0; k < 3; ++k)
                    mirrored.At(r, x, k) =
                        static_cast<uint8_t>((image.At(2, 2, k) + image.At(mr, mx, k)) / 2);
            }
        ExpectBlur(image, 3, 0.0, 100, kZoom, mirrored);
    }
}

TEST_F(MotionBlurTest, SpinTurnsByEvenDistancesAndNegativeTypesAreLinear) {
    std::mt19937 rng(17);
    const Image image = RandomImage(rng, 7, 6, 24, true);
    EXPECT_EQ(Blurred(image, 5, 0.0, 1, kSpin).bgr, Blurred(image, 5, 0.0, 0, kSpin).bgr);
    EXPECT_EQ(Blurred(image, 5, 0.0, 5, kSpin).bgr, Blurred(image, 5, 0.0, 4, kSpin).bgr);
    EXPECT_EQ(Blurred(image, 5, 0.0, -3, kSpin).bgr, Blurred(image, 5, 0.0, -4, kSpin).bgr);
    EXPECT_NE(Blurred(image, 5, 0.0, 4, kSpin).bgr, SourceColors(image).bgr);
    EXPECT_EQ(Blurred(image, 4, 33.0, 2, -5).bgr, Blurred(image, 4, 33.0, 2, 0).bgr);
}

TEST_F(MotionBlurTest, BlurTypeThreeOrMoreIsNilWithoutAnyCall) {
    VokPicture src = MakePicture(NumberedImage(3, 3, 24, true));
    VokObject handler = H().NewProgressHandler();
    for (int32_t blurType : {3, 4, std::numeric_limits<int32_t>::max()}) {
        H().ClearServiceCalls();
        EXPECT_EQ(MotionBlur(src, 4, 0.0, 2, blurType, nullptr, handler), nullptr);
        EXPECT_TRUE(ServiceNames().empty());
    }
    EXPECT_TRUE(H().ProgressReports(handler).empty());
    H().Release(handler);
    H().Release(src);
}

// ---- Masks ------------------------------------------------------------------------

TEST_F(MotionBlurTest, MaskSizesAndDepths) {
    struct MaskCase {
        const char *what;
        int32_t extraWidth, extraHeight, depth;
        bool accepted;
    };
    const MaskCase cases[] = {
        {"exact size", 0, 0, 1, true},     {"larger", 9, 2, 1, true},
        {"one narrower", -1, 0, 1, false}, {"one lower", 0, -1, 1, false},
        {"24 bits", 0, 0, 24, false},
    };
    std::mt19937 rng(9);
    const Image image = RandomImage(rng, 10, 6, 24, true);
    for (const MaskCase &m : cases) {
        SCOPED_TRACE(m.what);
        const Image mask = RandomImage(rng, 10 + m.extraWidth, 6 + m.extraHeight, m.depth, true);
        if (m.accepted) {
            ExpectBlur(image, 4, 45.0, 2, kLinear,
                       reference::MotionBlur(image, 4, 45.0, 2, kLinear, &mask), &mask);
            continue;
        }
        VokPicture src = MakePicture(image);
        VokPicture maskPicture = MakePicture(mask);
        H().ClearServiceCalls();
        EXPECT_EQ(MotionBlur(src, 4, 45.0, 2, kLinear, maskPicture), nullptr);
        // The result was made, then released again.
        EXPECT_EQ(CountCalls("newPicture"), 1);
        EXPECT_EQ(CountCalls("REALUnlockObject"), 1);
        EXPECT_EQ(H().LiveObjectCount(), 2u);
        H().Release(maskPicture);
        H().Release(src);
    }
}

// A mask taller than the source: the mask row that serves stored row r is
// (mask height - 1 - r) for a bottom-up source and r for a top-down one. Only
// mask row 1 of five is set, so exactly one stored row is blurred: row 3 of
// a bottom-up source, row 1 of a top-down one.
TEST_F(MotionBlurTest, MaskRowsFollowTheSourceRowOrder) {
    for (bool bottomUp : {true, false}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        std::mt19937 rng(23);
        const Image image = RandomImage(rng, 9, 4, 24, bottomUp);
        Image mask = BlankImage(9, 5, 1, true);
        for (int32_t x = 0; x < 9; ++x) mask.SetBit(1, x, true);
        const int32_t blurredRow = bottomUp ? 5 - 1 - 1 : 1;
        const ColorBytes full = reference::MotionBlur(image, 3, 0.0, 1, kLinear);
        ColorBytes expected = SourceColors(image);
        for (int32_t x = 0; x < 9; ++x)
            for (int k = 0; k < 3; ++k) expected.At(blurredRow, x, k) = full.At(blurredRow, x, k);
        ASSERT_NE(expected.bgr, SourceColors(image).bgr);
        ExpectBlur(image, 3, 0.0, 1, kLinear, expected, &mask);
        ExpectBlur(image, 3, 0.0, 1, kLinear,
                   reference::MotionBlur(image, 3, 0.0, 1, kLinear, &mask), &mask);
    }
}

// ---- Progress ---------------------------------------------------------------------

TEST_F(MotionBlurTest, ReportsEveryTwentiethRowThenTheHeight) {
    for (int32_t height : {45, 1, 20, 21}) {
        const Image image = BlankImage(2, height, 24, true, 40);
        VokPicture src = MakePicture(image);
        Image maskImage = BlankImage(2, height, 1, true, 0xFF);
        VokPicture mask = MakePicture(maskImage);
        for (VokPicture m : {static_cast<VokPicture>(nullptr), mask}) {
            VokObject handler = H().NewProgressHandler();
            VokPicture out = MotionBlur(src, 3, 0.0, 1, kLinear, m, handler);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(H().ProgressReports(handler), WalkReports(height, height, height)) << height;
            H().Release(out);
            H().Release(handler);
        }
        H().Release(mask);
        H().Release(src);
    }
}

TEST_F(MotionBlurTest, HandlerWithoutTheInterfaceGetsNoReports) {
    std::mt19937 rng(5);
    const Image image = RandomImage(rng, 4, 25, 24, true);
    VokObject notAHandler = H().NewPlainObject({1, 2, 3, 4});
    VokPicture src = MakePicture(image);
    VokPicture out = MotionBlur(src, 3, 10.0, 1, kLinear, nullptr, notAHandler);
    ExpectResult(out, 24, reference::MotionBlur(image, 3, 10.0, 1, kLinear));
    H().Release(out);
    H().Release(src);
    H().Release(notAHandler);
}

// ---- Failures -----------------------------------------------------------------------

TEST_F(MotionBlurTest, NilForSourcesItCannotUse) {
    EXPECT_EQ(MotionBlur(nullptr, 3, 0.0, 1, kLinear), nullptr);
    struct SourceCase {
        const char *what;
        int32_t depth;
        std::function<void(PictureDescription &)> edit;
    };
    const SourceCase cases[] = {
        {"1-bit source", 1, nullptr},
        {"description height 0", 24, [](PictureDescription &d) { d.height = 0; }},
        {"memory that cannot be locked", 24,
         [](PictureDescription &d) { d.pictureData = reinterpret_cast<void *>(0x5150); }},
        {"no description type 7 section behind it", 24,
         [](PictureDescription &d) { d.pictureType = 7; }},
    };
    for (const SourceCase &c : cases) {
        SCOPED_TRACE(c.what);
        VokPicture src = MakePicture(BlankImage(4, 3, c.depth, true, 9));
        if (c.edit) H().OverrideDescription(src, c.edit);
        VokObject handler = H().NewProgressHandler();
        H().ClearServiceCalls();
        EXPECT_EQ(MotionBlur(src, 3, 0.0, 1, kLinear, nullptr, handler), nullptr);
        EXPECT_EQ(CountCalls("newPicture"), 0);
        EXPECT_TRUE(H().ProgressReports(handler).empty());
        H().Release(handler);
        H().Release(src);
    }
}

// A header whose biSizeImage is 0 gives a row stride of 0: refused, nothing
// held.
TEST_F(MotionBlurTest, NilForAHeaderWithoutImageSize) {
    VokPicture src = MakePicture(BlankImage(4, 3, 32, true, 9));
    auto lock =
        reinterpret_cast<lockPictureDescriptionFn>(host::Host::Resolve("lockPictureDescription"));
    auto unlock = reinterpret_cast<unlockPictureDescriptionFn>(
        host::Host::Resolve("unlockPictureDescription"));
    PictureDescription d{};
    lock(src, &d);
    auto *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(d.pictureData));
    ASSERT_NE(header, nullptr);
    header->biSizeImage = 0;
    GlobalUnlock(d.pictureData);
    unlock(src);
    H().ClearServiceCalls();
    EXPECT_EQ(MotionBlur(src, 3, 0.0, 1, kLinear), nullptr);
    EXPECT_EQ(CountCalls("newPicture"), 0);
    H().Release(src);
}

TEST_F(MotionBlurTest, NilWhenTheResultCannotBeMade) {
    VokPicture src = MakePicture(BlankImage(4, 3, 24, true, 9));
    H().SetNewPictureFilter([](int32_t, int32_t, int32_t) { return false; });
    EXPECT_EQ(MotionBlur(src, 3, 0.0, 1, kLinear), nullptr);
    EXPECT_EQ(H().LiveObjectCount(), 1u);
    H().Release(src);
}

// Packed pictures described as sections: the section source locks, the
// packed result does not, so it is released and the call answers nil.
class MotionBlurUnlockableResult : public Effects3Test {
protected:
    void SetUp() override {
        host::HostConfig config;
        config.packedPictureType = 7;
        StartEffects3(config);
    }
};

TEST_F(MotionBlurUnlockableResult, NilWhenTheResultCannotBeLocked) {
    VokPicture src = MakePicture(BlankImage(4, 3, 32, true, 9), PictureStorage::DibSection);
    VokObject handler = H().NewProgressHandler();
    H().ClearServiceCalls();
    EXPECT_EQ(MotionBlur(src, 3, 0.0, 1, kLinear, nullptr, handler), nullptr);
    EXPECT_EQ(CountCalls("newPicture"), 1);
    EXPECT_EQ(CountCalls("REALUnlockObject"), 1);
    EXPECT_TRUE(H().ProgressReports(handler).empty());
    EXPECT_EQ(H().LiveObjectCount(), 2u);
    H().Release(handler);
    H().Release(src);
}

// ---- Huge repetitions and angles ------------------------------------------------------

// Where the sample cannot move (linear or zoom with distance 0, spin with
// distance 0 or 1, the centre of a zoom) the average is the one sample's
// value, so even the largest repetitions return at once with the bytes of a
// small count.
TEST_F(MotionBlurTest, HugeRepetitionsWithAStationarySampleReturnAtOnce) {
    constexpr int32_t kHuge = std::numeric_limits<int32_t>::max();
    std::mt19937 rng(31);
    for (bool bottomUp : {true, false}) {
        const Image image = RandomImage(rng, 5, 5, 32, bottomUp, 2);
        struct Case {
            int32_t blurType, distance, smallRepetitions;
        };
        for (Case c : {Case{kLinear, 0, 2}, Case{kZoom, 0, 2}, Case{kSpin, 0, 2}, Case{kSpin, 1, 2},
                       // Off the centre a zoom by 7% leaves this picture within 60 steps.
                       Case{kZoom, 7, 200},
                       // A linear path leaves the picture in a few steps.
                       Case{kLinear, 1, 20}}) {
            SCOPED_TRACE(::testing::Message()
                         << "type " << c.blurType << " distance " << c.distance);
            ExpectBlur(
                image, kHuge, 25.0, c.distance, c.blurType,
                reference::MotionBlur(image, c.smallRepetitions, 25.0, c.distance, c.blurType));
        }
        ExpectBlur(image, kHuge, 25.0, 0, kLinear, SourceColors(image));
    }
}

// Angles too large for stepwise reduction are reduced by an exact remainder:
// 90 plus a whole number of turns blurs as 90 does.
TEST_F(MotionBlurTest, HugeAnglesBlurAsTheirRemainder) {
    std::mt19937 rng(37);
    for (bool bottomUp : {true, false}) {
        const Image image = RandomImage(rng, 7, 6, 24, bottomUp);
        for (double turns :
             {1000.0, 1e6, 1099511627776.0 /* 2^40 */, 17592186044416.0 /* 2^44 */}) {
            SCOPED_TRACE(turns);
            const double angle = 90.0 + 360.0 * turns;
            ASSERT_EQ(std::fmod(angle, 360.0), 90.0);
            ExpectBlur(image, 4, angle, 2, kLinear,
                       reference::MotionBlur(image, 4, 90.0, 2, kLinear));
        }
        // Far beyond any step count: +-1e300 and 1.5e300 degrees blur as
        // their exact remainder, here handed to the reference as an angle
        // that needs no further reduction (a top-down copy keeps it as it
        // is). 1e300 happens to be a whole number of turns: reduced by
        // subtraction it ends on 360, not on 0, as the steps would.
        Image topDown = image;
        topDown.bottomUp = false;
        for (double angle : {1e300, -1e300, 1.5e300}) {
            SCOPED_TRACE(angle);
            double reduced = angle;
            if (bottomUp) {
                reduced = -(angle + 180.0);
                if (reduced < 0) {
                    const double r = std::fmod(reduced, 360.0);
                    reduced = r < 0 ? r + 360.0 : 0.0;
                }
            }
            if (reduced > 360.0) {
                reduced = std::fmod(reduced, 360.0);
                if (reduced == 0.0) reduced = 360.0;
            }
            ExpectBlur(image, 4, angle, 2, kLinear,
                       reference::MotionBlur(topDown, 4, reduced, 2, kLinear));
        }
    }
}

TEST_F(MotionBlurTest, NonFiniteAnglesAreNilForTheLinearKindOnly) {
    std::mt19937 rng(41);
    const Image image = RandomImage(rng, 6, 5, 24, true);
    VokPicture src = MakePicture(image);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double angle : {inf, -inf, nan}) {
        SCOPED_TRACE(angle);
        H().ClearServiceCalls();
        EXPECT_EQ(MotionBlur(src, 4, angle, 2, kLinear), nullptr);
        EXPECT_EQ(MotionBlur(src, 4, angle, 2, -1), nullptr);
        EXPECT_TRUE(ServiceNames().empty());  // nothing locked, nothing made
        // Spin and zoom do not read the angle.
        for (int32_t blurType : {kSpin, kZoom}) {
            VokPicture out = MotionBlur(src, 4, angle, 4, blurType);
            ExpectResult(out, 24, reference::MotionBlur(image, 4, 0.0, 4, blurType));
            if (out != nullptr) H().Release(out);
        }
    }
    H().Release(src);
}

}  // namespace
}  // namespace vok::test
