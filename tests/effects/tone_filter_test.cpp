// GrayScale, Brightness, Contrast and ColorFilter through the host: the
// numbers that pin each formula on tiny pictures where every byte is checked,
// masks and their row order, parameter and picture failures, progress.
#include <gtest/gtest.h>

#include <set>

#include "tone_fixture.h"

namespace vok::test {
namespace {

using host::PictureInfo;
using host::PictureStorage;

// Every stored byte of `out`: kNewPictureFill except the colour bytes of the
// pixels listed, stored row by row.
void ExpectPixels(const PictureInfo &out, const std::vector<std::array<uint8_t, 3>> &colours) {
    const size_t bpp = static_cast<size_t>(out.depth / 8);
    // Everything starts as fill, so row padding and the fourth byte of 32-bit pixels must come
    // back untouched.
    std::vector<uint8_t> expected(out.pixels.size(), kNewPictureFill);
    for (size_t i = 0; i < colours.size(); ++i) {
        // The list runs through the pixels without padding: at width 2, entry 3 is row 1, column
        // 1.
        const size_t r = i / static_cast<size_t>(out.width), x = i % static_cast<size_t>(out.width);
        for (size_t k = 0; k < 3; ++k)
            expected[r * static_cast<size_t>(out.stride) + x * bpp + k] = colours[i][k];
    }
    EXPECT_EQ(out.pixels, expected);
}

// Pixels are given blue first, but ColorFilter takes its arguments red first. With 10, 0, -20 the
// pixel 5, 100, 250 loses 20 of blue and gains 10 of red, giving 0, 100, 255 after clamping.
struct PinnedCase {
    const char *name;
    ToneCall call;
    std::vector<uint8_t> in;   // blue, green, red
    std::vector<uint8_t> out;  // blue, green, red
};

class TonePinned : public ToneTest, public ::testing::WithParamInterface<PinnedCase> {};

// Each formula runs at both depths, because the pixel step and the padding differ while the colour
// bytes must not.
TEST_P(TonePinned, OnePixelInBothDepths) {
    const PinnedCase &c = GetParam();
    Start();
    for (int32_t depth : {24, 32}) {
        SCOPED_TRACE(depth);
        // Two pixels wide, so a 24-bit row has two padding bytes and a
        // 32-bit row none; the second pixel is black.
        VokPicture src = Source(PixelRecipe(2, 1, depth, {c.in, {0, 0, 0}}));
        VokPicture result = Tone(c.call, src);
        ASSERT_NE(result, nullptr);
        const PictureInfo out = H().Inspect(result);
        EXPECT_EQ(out.width, 2);
        EXPECT_EQ(out.height, 1);
        EXPECT_EQ(out.depth, depth);
        const uint8_t black[3] = {0, 0, 0};
        // The black pixel's result depends on the filter: Brightness 40 makes it 40 and Contrast
        // -100 makes it 128. The reference therefore supplies it.
        ExpectPixels(out, {{c.out[0], c.out[1], c.out[2]}, ToneReference(c.call, black)});
        Release({result, src});
    }
}

// The GrayScale rows pin how the type is chosen: 0 and 1 turn white into 254, type 2 is the plain
// average, and 7 and -1 share the integer weighting, which gives 144 for the mixed colour.
INSTANTIATE_TEST_SUITE_P(
    Formulas, TonePinned,
    ::testing::Values(
        PinnedCase{"GreyType0Mixed", {"GrayScale", {0}}, {200, 150, 100}, {140, 140, 140}},
        PinnedCase{"GreyType0Red", {"GrayScale", {0}}, {0, 0, 255}, {76, 76, 76}},
        PinnedCase{"GreyType0Green", {"GrayScale", {0}}, {0, 255, 0}, {149, 149, 149}},
        PinnedCase{"GreyType0Blue", {"GrayScale", {0}}, {255, 0, 0}, {29, 29, 29}},
        PinnedCase{"GreyType0White", {"GrayScale", {0}}, {255, 255, 255}, {254, 254, 254}},
        PinnedCase{"GreyType1White", {"GrayScale", {1}}, {255, 255, 255}, {254, 254, 254}},
        PinnedCase{"GreyType2", {"GrayScale", {2}}, {2, 1, 1}, {1, 1, 1}},
        PinnedCase{"GreyType2Mixed", {"GrayScale", {2}}, {200, 150, 100}, {150, 150, 150}},
        PinnedCase{"GreyType7White", {"GrayScale", {7}}, {255, 255, 255}, {255, 255, 255}},
        PinnedCase{"GreyType7Mixed", {"GrayScale", {7}}, {200, 150, 100}, {144, 144, 144}},
        PinnedCase{"GreyTypeNegative", {"GrayScale", {-1}}, {200, 150, 100}, {144, 144, 144}},
        PinnedCase{"Brightness255", {"Brightness", {255}}, {0, 1, 200}, {255, 255, 255}},
        PinnedCase{"BrightnessMinus255", {"Brightness", {-255}}, {255, 254, 3}, {0, 0, 0}},
        PinnedCase{"Brightness0", {"Brightness", {0}}, {7, 130, 255}, {7, 130, 255}},
        PinnedCase{"Brightness40", {"Brightness", {40}}, {7, 130, 250}, {47, 170, 255}},
        PinnedCase{"Contrast0", {"Contrast", {0}}, {7, 130, 255}, {7, 130, 255}},
        PinnedCase{"ContrastMinus100", {"Contrast", {-100}}, {0, 77, 255}, {128, 128, 128}},
        PinnedCase{"Contrast100", {"Contrast", {100}}, {159, 160, 96}, {252, 255, 0}},
        PinnedCase{"Contrast50", {"Contrast", {50}}, {130, 128, 0}, {132, 128, 0}},
        PinnedCase{"ContrastMinus50", {"Contrast", {-50}}, {255, 0, 128}, {159, 96, 128}},
        PinnedCase{"ColorFilter", {"ColorFilter", {10, 0, -20}}, {5, 100, 250}, {0, 100, 255}},
        PinnedCase{"ColorFilterEachChannel",
                   {"ColorFilter", {-255, 255, 1}},
                   {254, 1, 200},
                   {255, 255, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

// Parameters out of range, or a nil source: nil before anything is locked,
// created or reported.
struct RefusedCase {
    const char *name;
    ToneCall call;
    // When set, the call gets a null source and valid parameters, so the null alone must cause the
    // refusal.
    bool nilSource;
};

class ToneRefused : public ToneTest, public ::testing::WithParamInterface<RefusedCase> {};

// Mask and handler are valid in each case, so a filter that looked at them before checking its
// parameters would leave a trace in the service calls.
TEST_P(ToneRefused, NilWithoutTouchingTheHost) {
    const RefusedCase &c = GetParam();
    Start();
    VokPicture src = c.nilSource ? nullptr : Source(Recipe(3, 2, 32, 9));
    VokPicture mask = H().NewPicture(Recipe(3, 2, 1, 0xFF));
    VokObject handler = H().NewProgressHandler();
    // Creating the pictures and the handler may use services; the list has to be empty when the
    // filter starts.
    H().ClearServiceCalls();
    EXPECT_EQ(Tone(c.call, src, mask, handler), nullptr);
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(H().serviceCalls().empty()) << H().serviceCalls().front().service;
    EXPECT_TRUE(H().ProgressReports(handler).empty());
    Release({handler, mask, src});
}

// The numbers lie one step outside the limits of 255 and 100 on either side, and each ColorFilter
// channel is tried in its own place. GrayScale has no such row because it accepts any type.
INSTANTIATE_TEST_SUITE_P(
    Parameters, ToneRefused,
    ::testing::Values(RefusedCase{"Brightness256", {"Brightness", {256}}, false},
                      RefusedCase{"BrightnessMinus256", {"Brightness", {-256}}, false},
                      RefusedCase{"Contrast101", {"Contrast", {101}}, false},
                      RefusedCase{"ContrastMinus101", {"Contrast", {-101}}, false},
                      RefusedCase{"ColorFilterRed256", {"ColorFilter", {256, 0, 0}}, false},
                      RefusedCase{"ColorFilterGreenMinus256", {"ColorFilter", {0, -256, 0}}, false},
                      RefusedCase{"ColorFilterBlue256", {"ColorFilter", {0, 0, 256}}, false},
                      RefusedCase{"GrayScaleNilSource", {"GrayScale", {0}}, true},
                      RefusedCase{"BrightnessNilSource", {"Brightness", {0}}, true},
                      RefusedCase{"ContrastNilSource", {"Contrast", {0}}, true},
                      RefusedCase{"ColorFilterNilSource", {"ColorFilter", {0, 0, 0}}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The counterpart of the refusals: the limits themselves must work. The extreme integers show that
// GrayScale does not restrict its type.
TEST_F(ToneTest, BoundaryParametersAreAccepted) {
    Start();
    VokPicture src = Source(Recipe(1, 1, 24, 100));
    for (const ToneCall &call :
         {ToneCall{"Brightness", {255}}, ToneCall{"Brightness", {-255}},
          ToneCall{"Contrast", {100}}, ToneCall{"Contrast", {-100}},
          ToneCall{"ColorFilter", {255, -255, 255}}, ToneCall{"ColorFilter", {-255, 255, -255}},
          ToneCall{"GrayScale", {INT32_MIN}}, ToneCall{"GrayScale", {INT32_MAX}}}) {
        VokPicture result = Tone(call, src);
        EXPECT_NE(result, nullptr) << Describe(call);
        Release({result});
    }
    Release({src});
}

// GrayScale appears three times because types 0, 2 and 5 take different formulas.
const ToneCall kEveryFilter[] = {{"GrayScale", {0}}, {"GrayScale", {2}},
                                 {"GrayScale", {5}}, {"Brightness", {10}},
                                 {"Contrast", {10}}, {"ColorFilter", {1, 2, 3}}};

// Pictures the filters cannot take: nil, nothing reported, every lock and
// reference given back (the audit checks).
struct PictureFailure {
    const char *name;
    // Runs once, after the source exists and before the first filter call. It is null where the
    // depth or the missing services already cause the failure.
    void (*prepare)(host::Host &host, VokPicture src);
    int32_t depth;
    // Names the services the host must not offer; they go into the configuration before the start.
    std::set<std::string> missingServices;
};

class TonePictureFailures : public ToneTest,
                            public ::testing::WithParamInterface<PictureFailure> {};

// One source and one handler serve all the filter calls, so a lock kept by an early call would
// still be held during the later ones.
TEST_P(TonePictureFailures, NilAndEverythingGivenBack) {
    const PictureFailure &c = GetParam();
    host::HostConfig config = Config();
    config.missingServices = c.missingServices;
    Start(config);
    VokPicture src = Source(Recipe(4, 3, c.depth, 0x33));
    if (c.prepare) c.prepare(H(), src);
    VokObject handler = H().NewProgressHandler();
    for (const ToneCall &call : kEveryFilter) {
        EXPECT_EQ(Tone(call, src, nullptr, handler), nullptr) << Describe(call);
    }
    // Not even the closing report may arrive, because it belongs to calls that give a result.
    EXPECT_TRUE(H().ProgressReports(handler).empty());
    Release({handler, src});
}

// One-bit sources are refused here, although InvertPicture accepts them. The other rows break one
// step each: the locked memory, the described size, the new picture, or the services behind them.
INSTANTIATE_TEST_SUITE_P(
    Pictures, TonePictureFailures,
    ::testing::Values(
        PictureFailure{"OneBitSource", nullptr, 1, {}},
        PictureFailure{"MemoryNotLockable",
                       [](host::Host &h, VokPicture p) {
                           // The lock itself succeeds but hands out no memory, so the pointer has
                           // to be checked apart from the lock.
                           h.OverrideDescription(
                               p, [](PictureDescription &d) { d.pictureData = nullptr; });
                       },
                       32,
                       {}},
        PictureFailure{"DescriptionHeightZero",
                       [](host::Host &h, VokPicture p) {
                           h.OverrideDescription(p, [](PictureDescription &d) { d.height = 0; });
                       },
                       24,
                       {}},
        PictureFailure{"DescriptionWiderThanTheRows",
                       [](host::Host &h, VokPicture p) {
                           // A width of 1000 at 24 bits needs 3000 bytes a row, while the real
                           // rows hold four pixels. Trusting the width would read far past the
                           // end.
                           h.OverrideDescription(p, [](PictureDescription &d) { d.width = 1000; });
                       },
                       24,
                       {}},
        PictureFailure{"NewPictureRefused",
                       [](host::Host &h, VokPicture) {
                           // The service is present but refuses each request, which is a different
                           // path from a host that lacks it.
                           h.SetNewPictureFilter([](int32_t, int32_t, int32_t) { return false; });
                       },
                       32,
                       {}},
        PictureFailure{"HostWithoutNewPicture", nullptr, 24, {"newPicture"}},
        PictureFailure{"HostWithoutDescriptions",
                       nullptr,
                       24,
                       {"lockPictureDescription", "REALLockPictureDescription"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A failed lookup must not be remembered: each of the three calls has to ask the host again.
TEST_F(ToneTest, HostWithoutNewPictureIsAskedAgainOnEveryCall) {
    host::HostConfig config = Config();
    config.missingServices = {"newPicture"};
    Start(config);
    VokPicture src = Source(Recipe(2, 2, 24));
    // Taken after the start, so lookups made until then do not count towards the three.
    const int before = H().LookupCount("newPicture");
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Tone({"Brightness", {1}}, src), nullptr);
    EXPECT_EQ(H().LookupCount("newPicture"), before + 3);
    Release({src});
}

// A mask the filters cannot use: no pixel written, only the closing report.
struct UnusableMask {
    const char *name;
    // Compared with a source of 9 by 4 pixels; a mask is usable only if it has one bit per pixel
    // and is at least that large.
    int32_t width, height, depth;
};

class ToneUnusableMasks : public ToneTest, public ::testing::WithParamInterface<UnusableMask> {};

// An unusable mask is not a failure: the caller still gets a picture, but no row is walked, and so
// no row is reported.
TEST_P(ToneUnusableMasks, ResultStaysAsNewPictureMadeIt) {
    const UnusableMask &c = GetParam();
    Start();
    VokPicture src = Source(Recipe(9, 4, 24, 0x80));
    VokPicture mask = Source(Recipe(c.width, c.height, c.depth, 0xFF));
    for (const ToneCall &call : kEveryFilter) {
        // A new handler for each call keeps one filter's reports apart from the next one's.
        VokObject handler = H().NewProgressHandler();
        VokPicture result = Tone(call, src, mask, handler);
        ASSERT_NE(result, nullptr) << Describe(call);
        const PictureInfo out = H().Inspect(result);
        EXPECT_EQ(out.pixels, std::vector<uint8_t>(out.pixels.size(), kNewPictureFill))
            << Describe(call);
        EXPECT_EQ(H().ProgressReports(handler), (Reports{{4, 4}})) << Describe(call);
        Release({result, handler});
    }
    Release({mask, src});
}

// Each mask is wrong in just one respect, so width, height and depth are each shown to be checked.
INSTANTIATE_TEST_SUITE_P(Masks, ToneUnusableMasks,
                         ::testing::Values(UnusableMask{"OnePixelNarrower", 8, 4, 1},
                                           UnusableMask{"OnePixelShorter", 9, 3, 1},
                                           UnusableMask{"TwentyFourBits", 9, 4, 24},
                                           UnusableMask{"ThirtyTwoBits", 9, 4, 32}),
                         [](const auto &info) { return std::string(info.param.name); });

// Mask row m sets only column m, so the column a result row changed at names
// the mask row that served it.
struct RowOrderCase {
    const char *name;
    bool sourceBottomUp;
    bool maskBottomUp;
    // Entry r is the stored mask row that must serve stored result row r.
    std::vector<int32_t> maskRowOfStoredRow;
};

class ToneMaskRowOrder : public ToneTest, public ::testing::WithParamInterface<RowOrderCase> {};

// The mask has two rows more than the source. That makes it visible whether rows are counted from
// the mask's end or from the end of the source's height.
TEST_P(ToneMaskRowOrder, BottomUpSourcesTakeMaskRowsFromTheEnd) {
    const RowOrderCase &c = GetParam();
    Start();
    host::PictureRecipe sourceRecipe = Recipe(8, 3, 32, 0);
    sourceRecipe.bottomUp = c.sourceBottomUp;
    VokPicture src = Source(sourceRecipe);
    host::PictureRecipe maskRecipe = Recipe(8, 5, 1);
    maskRecipe.bottomUp = c.maskBottomUp;
    maskRecipe.pixels.assign(static_cast<size_t>(StrideOf(maskRecipe)) * 5, 0);
    // Row 0 gets 0x80, row 1 gets 0x40 and so on, always in the first byte of the row.
    for (int32_t m = 0; m < 5; ++m)
        maskRecipe.pixels[static_cast<size_t>(m * StrideOf(maskRecipe))] =
            static_cast<uint8_t>(0x80 >> m);
    VokPicture mask = Source(maskRecipe);
    for (const ToneCall &call :
         {ToneCall{"Brightness", {255}}, ToneCall{"ColorFilter", {255, 255, 255}},
          ToneCall{"Contrast", {100}}, ToneCall{"GrayScale", {7}}}) {
        VokPicture result = Tone(call, src, mask);
        ASSERT_NE(result, nullptr);
        const PictureInfo out = H().Inspect(result);
        // Contrast 100 turns 0 into 0 and GrayScale keeps black: those rows
        // must equal the source's colour bytes everywhere.
        const bool changesBlack = call.method == "Brightness" || call.method == "ColorFilter";
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t x = 0; x < 8; ++x)
                for (int k = 0; k < 4; ++k) {
                    // Only the column named by the expected mask row may differ from the black
                    // source.
                    const bool set = x == c.maskRowOfStoredRow[static_cast<size_t>(r)];
                    const uint8_t expected =
                        k == 3 ? kNewPictureFill : (set && changesBlack ? 255 : 0);
                    EXPECT_EQ(out.At(r, x, k), expected)
                        << Describe(call) << " row " << r << " x " << x << " k " << k;
                }
        Release({result});
    }
    Release({mask, src});
}

// For a bottom-up source, stored row r takes mask row 5 - 1 - r, so rows 0, 1, 2 take 4, 3, 2.
// Only the source's order decides; the mask's own order changes nothing. InvertPicture differs
// here, as it pairs equal stored rows.
INSTANTIATE_TEST_SUITE_P(
    Orders, ToneMaskRowOrder,
    ::testing::Values(RowOrderCase{"BottomUpSource", true, true, {4, 3, 2}},
                      RowOrderCase{"BottomUpSourceTopDownMask", true, false, {4, 3, 2}},
                      RowOrderCase{"TopDownSource", false, true, {0, 1, 2}},
                      RowOrderCase{"TopDownSourceTopDownMask", false, false, {0, 1, 2}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ToneTest, MaskedPixelsGetTheFormulaAndClearOnesTheSourceBytes) {
    Start();
    // One row, top-down; mask byte 0b10100000: columns 0 and 2 only.
    host::PictureRecipe sourceRecipe =
        PixelRecipe(4, 1, 24, {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}});
    sourceRecipe.bottomUp = false;
    VokPicture src = Source(sourceRecipe);
    host::PictureRecipe maskRecipe = Recipe(4, 1, 1);
    maskRecipe.pixels = {0b10100000, 0, 0, 0};
    VokPicture mask = Source(maskRecipe);
    VokPicture result = Tone({"ColorFilter", {5, -5, 100}}, src, mask);
    ASSERT_NE(result, nullptr);
    // Red gains 5, green loses 5 and blue gains 100, so 10, 20, 30 becomes 110, 15, 35. Columns 1
    // and 3 have clear bits and are copied rather than left at the fill.
    ExpectPixels(H().Inspect(result), {{110, 15, 35}, {40, 50, 60}, {170, 75, 95}, {1, 2, 3}});
    Release({result, mask, src});
}

TEST_F(ToneTest, SourceRowPaddingIsNeitherReadIntoPixelsNorCopied) {
    Start();
    host::PictureRecipe recipe = PixelRecipe(1, 2, 24, {{1, 2, 3}, {4, 5, 6}}, 0xEE);
    // Each row has three pixel bytes and four of padding, so a reader that assumed the aligned
    // length of 4 would find the second row in the wrong place.
    recipe.stride = 7;
    recipe.pixels.assign(14, 0xEE);
    for (int k = 0; k < 3; ++k) {
        // The two rows start at bytes 0 and 7; the rest stays 0xEE, a value that would be noticed
        // in the result.
        recipe.pixels[static_cast<size_t>(k)] = static_cast<uint8_t>(1 + k);
        recipe.pixels[static_cast<size_t>(7 + k)] = static_cast<uint8_t>(4 + k);
    }
    VokPicture src = Source(recipe);
    VokPicture result = Tone({"Brightness", {1}}, src);
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    // The result has its own stride, three bytes rounded up to four, instead of the source's 7.
    EXPECT_EQ(out.stride, 4);
    EXPECT_EQ(out.pixels,
              (std::vector<uint8_t>{2, 3, 4, kNewPictureFill, 5, 6, 7, kNewPictureFill}));
    Release({result, src});
}

TEST_F(ToneTest, FortyFiveRowsReportEveryTwentiethRowThenTheTotal) {
    Start();
    VokPicture src = Source(Recipe(3, 45, 32, 7));
    VokPicture mask = Source(Recipe(3, 45, 1, 0xFF));
    for (const ToneCall &call : kEveryFilter) {
        // The null needs its cast because a braced list can be deduced only if its elements share
        // one type. The second mask has all bits set, so masked and unmasked walks must report
        // alike.
        for (VokPicture m : {static_cast<VokPicture>(nullptr), mask}) {
            VokObject handler = H().NewProgressHandler();
            VokPicture result = Tone(call, src, m, handler);
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(H().ProgressReports(handler),
                      (Reports{{0, 45}, {20, 45}, {40, 45}, {45, 45}}))
                << Describe(call);
            Release({result, handler});
        }
    }
    Release({mask, src});
}

// Row 0 counts as a twentieth row, so even the smallest picture gets a report before its total.
TEST_F(ToneTest, OneRowReportsItsRowAndTheTotal) {
    Start();
    VokPicture src = Source(Recipe(5, 1, 24, 7));
    VokObject handler = H().NewProgressHandler();
    VokPicture result = Tone({"Contrast", {-20}}, src, nullptr, handler);
    EXPECT_EQ(H().ProgressReports(handler), (Reports{{0, 1}, {1, 1}}));
    Release({result, handler, src});
}

TEST_F(ToneTest, ObjectWithoutTheInterfaceGetsNoReportsAndTheSameResult) {
    Start();
    VokPicture src = Source(PixelRecipe(1, 1, 24, {{3, 2, 1}}));
    // An object that does not implement IProgressHandler. It must be passed over quietly, without
    // failing the call.
    VokObject notHandler = H().NewPlainObject({1, 2, 3, 4});
    VokPicture result = Tone({"Brightness", {2}}, src, nullptr, notHandler);
    ASSERT_NE(result, nullptr);
    ExpectPixels(H().Inspect(result), {{5, 4, 3}});
    Release({result, notHandler, src});
}

// Uses 4.0 because below 5.0 the result is rebuilt, which makes the finishing step visible as a
// service call.
TEST_F(ToneTest, SourceGivesBackItsLocksBeforeTheResultIsFinished) {
    Start(Config(4.0));
    VokPicture src = Source(Recipe(2, 2, 24, 1));
    H().ClearServiceCalls();
    VokPicture result = Tone({"GrayScale", {0}}, src);
    ASSERT_NE(result, nullptr);
    // Only the listed services are compared. Both descriptions are locked during the work; one is
    // unlocked before REALBuildPictureFromDIB, while the other stays locked until the build has
    // returned. The object unlock comes last.
    EXPECT_EQ(
        CallsNamed(H(), {"lockPictureDescription", "newPicture", "unlockPictureDescription",
                         "REALBuildPictureFromDIB", "REALUnlockObject"}),
        (std::vector<std::string>{"lockPictureDescription", "newPicture", "lockPictureDescription",
                                  "unlockPictureDescription", "REALBuildPictureFromDIB",
                                  "unlockPictureDescription", "REALUnlockObject"}));
    // The source's bytes are all 1, and the luminance form cuts a neutral 1 down to 0.
    ExpectPixels(H().Inspect(result), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    Release({result, src});
}

}  // namespace
}  // namespace vok::test
