// Blend through the host: the weights on tiny pictures where every byte is
// checked, when the source is copied first, clipping against every edge,
// the fill's row order, masks, Point arguments at either data offset,
// progress, and the pictures it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "blend_fixture.h"

namespace vok::test {
namespace {

using host::PictureInfo;
using host::PictureRecipe;

// A one-colour picture: every pixel (blue, green, red) = (v, v + 1, v + 2) and
// every fourth byte and padding byte `rest`.
PictureRecipe Flat(int32_t width, int32_t height, int32_t depth, uint8_t v, bool bottomUp = true,
                   uint8_t rest = 0x11) {
    // All pixels are equal, so the row order set below does not change the colours. Callers stay
    // at v = 253 or less, which keeps v + 2 inside a byte; a larger v would wrap and the
    // expectations written as v, v + 1, v + 2 would no longer hold.
    std::vector<std::vector<uint8_t>> pixels(
        static_cast<size_t>(width * height),
        {v, static_cast<uint8_t>(v + 1), static_cast<uint8_t>(v + 2)});
    PictureRecipe s = PixelRecipe(width, height, depth, pixels, rest);
    s.bottomUp = bottomUp;
    return s;
}

// A picture whose pixel at stored row r, column x is (x, r, 200) and whose
// fourth and padding bytes are 0x22: every fill pixel tells where it came from.
PictureRecipe Coordinates(int32_t width, int32_t height, int32_t depth, bool bottomUp) {
    std::vector<std::vector<uint8_t>> pixels;
    // Rows are pushed in stored order and the orientation is set afterwards, so r names a stored
    // row and not a line on the screen. Both coordinates must stay below 256 to remain distinct;
    // the tallest picture used here has 25 rows.
    for (int32_t r = 0; r < height; ++r)
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(r), 200});
    PictureRecipe s = PixelRecipe(width, height, depth, pixels, 0x22);
    s.bottomUp = bottomUp;
    return s;
}

// One opacity with the first colour byte of the fill and of the source. `expected` is a literal
// for that byte alone, so a mistake shared by the reference weights and the tested code still
// shows up; the other two channels are checked through the formula.
struct OpacityCase {
    const char *name;
    double opacity;
    uint8_t fill, source, expected;
};

class BlendOpacity : public BlendTest, public ::testing::WithParamInterface<OpacityCase> {};

TEST_P(BlendOpacity, FullCoverWeighsFillAndSourceAndLeavesTheFourthByte) {
    const OpacityCase &c = GetParam();
    Start();
    for (int32_t depth : {24, 32}) {
        SCOPED_TRACE(depth);
        // The fill covers the source exactly: no copy of the source is made.
        VokPicture src = Source(Flat(3, 2, depth, c.source));
        VokPicture fill = Source(Flat(3, 2, depth, c.fill));
        VokPicture result = BlendWith(src, fill, c.opacity);
        ASSERT_NE(result, nullptr);
        const PictureInfo out = H().Inspect(result);
        // Nothing is copied from the source in this case, so bytes that the blend does not write
        // keep the new picture's fill. At 24 bits those are the 3 padding bytes after 9 bytes of
        // pixels, at 32 bits the fourth byte of each pixel.
        std::vector<uint8_t> expected(out.pixels.size(), kNewPictureFill);
        const int32_t bpp = depth / 8;
        for (int32_t r = 0; r < 2; ++r)
            for (int32_t x = 0; x < 3; ++x)
                for (int k = 0; k < 3; ++k) {
                    // Byte k holds v + k in both pictures.
                    const BlendWeights w =
                        effects::BlendWeightsReference(effects::ClampOpacity(c.opacity));
                    const int f = c.fill + k, s = c.source + k;
                    // The weights are in 256ths and the shift drops the fraction. With opacity 0.3
                    // they are 76 and 179, so fill 200 over source 100 gives 15200 + 17900 =
                    // 33100, and 33100 >> 8 is 129.
                    const uint8_t value = static_cast<uint8_t>((f * w.take + s * w.keep) >> 8);
                    // The literal belongs to channel 0, where fill and source are exactly c.fill
                    // and c.source; channels 1 and 2 are one and two higher.
                    if (k == 0) {
                        EXPECT_EQ(value, c.expected);
                    }
                    expected[static_cast<size_t>(r * out.stride + x * bpp + k)] = value;
                }
        EXPECT_EQ(out.pixels, expected);
        Release({result, fill, src});
    }
}

// At 1.0 the take weight has to be 256, since 255 would turn 200 into 199. Opacities outside 0 to
// 1 and the NaN case must end in the same bytes as the nearest limit or as zero. At 0.3 even equal
// inputs get darker: 253 × 255 >> 8 is 252.
INSTANTIATE_TEST_SUITE_P(Weights, BlendOpacity,
                         ::testing::Values(OpacityCase{"One", 1.0, 200, 100, 200},
                                           OpacityCase{"Zero", 0.0, 200, 100, 100},
                                           OpacityCase{"Half", 0.5, 200, 100, 150},
                                           OpacityCase{"PointThreeWhite", 0.3, 253, 253, 252},
                                           OpacityCase{"PointThree", 0.3, 200, 100, 129},
                                           OpacityCase{"AboveOneActsAsOne", 1.7, 200, 100, 200},
                                           OpacityCase{"BelowZeroActsAsZero", -0.2, 200, 100, 100},
                                           OpacityCase{"NotANumberActsAsZero",
                                                       std::numeric_limits<double>::quiet_NaN(),
                                                       200, 100, 100}),
                         [](const auto &info) { return std::string(info.param.name); });

// 0.3 × 256 is 76.8 and 0.7 × 256 is 179.2, and both lose their fraction, so the weights add up to
// 255 and not 256. White over white is then 255 × 255 = 65025, and 65025 >> 8 is 254. Rounding
// either weight up would change this result.
TEST_F(BlendTest, PointThreeKeeps179AndTakes76SoWhiteOverWhiteIs254) {
    Start();
    VokPicture src = Source(PixelRecipe(1, 1, 24, {{255, 255, 255}}));
    VokPicture fill = Source(PixelRecipe(1, 1, 24, {{255, 255, 255}}));
    VokPicture result = BlendWith(src, fill, 0.3);
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    EXPECT_EQ(out.At(0, 0, 0), 254);
    EXPECT_EQ(out.At(0, 0, 1), 254);
    EXPECT_EQ(out.At(0, 0, 2), 254);
    const BlendWeights w = effects::BlendWeightsFor(0.3);
    EXPECT_EQ(w.keep, 179);
    EXPECT_EQ(w.take, 76);
    Release({result, fill, src});
}

// The stored bytes of the result at (r, x): k = 0..3 for 32 bits.
std::vector<uint8_t> PixelAt(const PictureInfo &p, int32_t r, int32_t x) {
    std::vector<uint8_t> bytes;
    // The depth decides the length: three bytes at 24 bits, four at 32. Expected lists must
    // therefore leave out the fourth byte for 24-bit pictures, or the vectors differ in size.
    for (int k = 0; k < p.depth / 8; ++k) bytes.push_back(p.At(r, x, k));
    return bytes;
}
// Takes ints so that tests can write sums such as x + 3 directly; a braced list of uint8_t would
// reject those as narrowing. Values are cut to their low byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// At x = -3 the fill's first three columns fall off the left edge and its column x + 3 lands on
// result column x. Ten columns less three leave columns 0 to 6 covered. The fill's fourth byte is
// 0x22 and the source's 0x11, so the check also shows which picture that byte came from.
TEST_F(BlendTest, NegativeLocationShiftsTheFillLeftAndTheRestKeepsTheSource) {
    Start();
    VokPicture src = Source(Flat(20, 2, 32, 50, false));
    VokPicture fill = Source(Coordinates(10, 2, 32, false));
    VokPicture result = BlendWith(src, fill, 1.0, nullptr, std::make_pair(-3, 0));
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t x = 0; x < 20; ++x) {
            // Blended pixels keep the copied source's fourth byte (0x11).
            const std::vector<uint8_t> expected =
                x < 7 ? Bytes({x + 3, r, 200, 0x11}) : Bytes({50, 51, 52, 0x11});
            EXPECT_EQ(PixelAt(out, r, x), expected) << r << "," << x;
        }
    Release({result, fill, src});
}

// A negative component stands for the fill's full extent on that axis alone. Here the width -1
// becomes 4 while the height 5 is used as given, so columns 0 to 3 of rows 0 to 4 are blended,
// although the fill has 8 rows.
TEST_F(BlendTest, NegativeSizeTakesTheFillsWholeExtent) {
    Start();
    VokPicture src = Source(Flat(6, 10, 24, 50, false));
    VokPicture fill = Source(Coordinates(4, 8, 24, false));
    VokPicture result = BlendWith(src, fill, 1.0, nullptr, std::nullopt, std::make_pair(-1, 5));
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    for (int32_t r = 0; r < 10; ++r)
        for (int32_t x = 0; x < 6; ++x) {
            const std::vector<uint8_t> expected =
                x < 4 && r < 5 ? Bytes({x, r, 200}) : Bytes({50, 51, 52});
            EXPECT_EQ(PixelAt(out, r, x), expected) << r << "," << x;
        }
    Release({result, fill, src});
}

// With a bottom-up fill the vertical location is negated, so y = 10 moves the fill towards lower
// stored rows. Of its 25 rows the first 10 are clipped away and 15 remain, which is why the first
// progress report counts against 15 and not against the picture's 30 rows.
TEST_F(BlendTest, BottomUpFillCountsTheLocationRowTheOtherWay) {
    Start();
    VokPicture src = Source(Flat(2, 30, 32, 50, false));
    VokPicture fill = Source(Coordinates(2, 25, 32, true));
    VokObject handler = H().NewProgressHandler();
    VokPicture result =
        BlendWith(src, fill, 1.0, nullptr, std::make_pair(0, 10), std::nullopt, handler);
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    // ly becomes -10: result rows 0 .. 14 receive fill rows 10 .. 24.
    for (int32_t r = 0; r < 30; ++r)
        for (int32_t x = 0; x < 2; ++x) {
            const std::vector<uint8_t> expected =
                r < 15 ? Bytes({x, r + 10, 200, 0x11}) : Bytes({50, 51, 52, 0x11});
            EXPECT_EQ(PixelAt(out, r, x), expected) << r << "," << x;
        }
    EXPECT_EQ(H().ProgressReports(handler), (Reports{{0, 15}, {30, 30}}));
    Release({result, handler, fill, src});
}

// The fill starts at the origin but is smaller than the source, so the source has to be copied
// first. Both pictures are bottom-up, and the single fill row lands on stored row 0, the lowest
// line on the screen.
TEST_F(BlendTest, SmallerFillAtTheOriginIsBlendedOverACopyOfTheSource) {
    Start();
    VokPicture src = Source(Flat(3, 3, 32, 50));
    VokPicture fill = Source(Coordinates(2, 1, 32, true));
    VokPicture result = BlendWith(src, fill, 1.0);
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t x = 0; x < 3; ++x) {
            const std::vector<uint8_t> expected =
                r == 0 && x < 2 ? Bytes({x, 0, 200, 0x11}) : Bytes({50, 51, 52, 0x11});
            EXPECT_EQ(PixelAt(out, r, x), expected) << r << "," << x;
        }
    // The source's row padding is not copied: 3 x 4 bytes fill the row.
    Release({result, fill, src});
}

// A 24-bit row of one pixel has 3 bytes and is padded to 4. The source's padding is 0x99, so a
// copy of whole rows would bring that value into the result instead of leaving the new picture's
// fill there.
TEST_F(BlendTest, CopiedRowsStopAtTheLastPixelAndLeaveThePadding) {
    Start();
    VokPicture src = Source(Flat(1, 2, 24, 50, true, 0x99));  // one padding byte per row
    VokPicture fill = Source(Flat(1, 1, 24, 10));
    VokPicture result = BlendWith(src, fill, 1.0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(H().Inspect(result).pixels,
              Bytes({10, 11, 12, kNewPictureFill, 50, 51, 52, kNewPictureFill}));
    Release({result, fill, src});
}

// Areas the fill does not reach: the result is the copy of the source.
struct EmptyAreaCase {
    const char *name;
    PointXY location;
    PointXY size;
    // The walk covers rows even when no column is left to blend, so an area that is empty in width
    // still reports. One that is empty in height has no rows and leaves this list empty.
    Reports walk;  // reports before the closing (4, 4)
};

class BlendEmptyArea : public BlendTest, public ::testing::WithParamInterface<EmptyAreaCase> {};

TEST_P(BlendEmptyArea, ResultIsTheCopyOfTheSource) {
    const EmptyAreaCase &c = GetParam();
    Start();
    VokPicture src = Source(Flat(5, 4, 32, 50, false));
    VokPicture fill = Source(Coordinates(3, 3, 32, false));
    VokObject handler = H().NewProgressHandler();
    VokPicture result = BlendWith(src, fill, 1.0, nullptr, c.location, c.size, handler);
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(PixelAt(out, r, x), Bytes({50, 51, 52, 0x11})) << r << "," << x;
    // The closing report carries the source's height twice and comes in every case, including
    // those where no row was walked.
    Reports expected = c.walk;
    expected.emplace_back(4, 4);
    EXPECT_EQ(H().ProgressReports(handler), expected);
    Release({result, handler, fill, src});
}

// The extremes of the coordinate range, used to make location plus size leave 32 bits: kMax + kMax
// does not fit, and neither does kMax + 3. A wrapped sum could turn an area far outside into one
// that seems to cover the picture.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The fill is 3 x 3 and the source 5 x 4, so each location is the first one that misses: x = 5 or
// y = 4 starts just past the edge, and -3 ends just before it. kMin + kMax is -1, which also ends
// before the first row and column.
INSTANTIATE_TEST_SUITE_P(
    Clipping, BlendEmptyArea,
    ::testing::Values(
        EmptyAreaCase{"RightOfTheSource", std::make_pair(5, 0), std::nullopt, {{0, 3}}},
        EmptyAreaCase{"BelowTheSource", std::make_pair(0, 4), std::nullopt, {}},
        EmptyAreaCase{"LeftOfTheSource", std::make_pair(-3, 0), std::nullopt, {{0, 3}}},
        EmptyAreaCase{"AboveTheSource", std::make_pair(0, -3), std::nullopt, {}},
        EmptyAreaCase{"ZeroWidthStillWalksTheRows", std::nullopt, std::make_pair(0, 2), {{0, 2}}},
        EmptyAreaCase{"ZeroHeight", std::nullopt, std::make_pair(3, 0), {}},
        EmptyAreaCase{"FarLeftAndUp", std::make_pair(kMin, kMin), std::make_pair(kMax, kMax), {}},
        EmptyAreaCase{
            "FarRightAndDown", std::make_pair(kMax, kMax), std::make_pair(kMax, kMax), {}},
        EmptyAreaCase{"FarRight", std::make_pair(kMax, 0), std::nullopt, {{0, 3}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The size is cut to the fill's 6 x 6 and the area then to the source's 4 x 4. Fill columns 1 to 4
// and rows 2 to 5 remain, exactly enough to cover the whole source, so none of the source's
// colours may survive.
TEST_F(BlendTest, OversizedSizeAndNegativeLocationClipToTheSource) {
    Start();
    VokPicture src = Source(Flat(4, 4, 24, 50, false));
    VokPicture fill = Source(Coordinates(6, 6, 24, false));
    VokPicture result =
        BlendWith(src, fill, 1.0, nullptr, std::make_pair(-1, -2), std::make_pair(1000, kMax));
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(out, r, x), Bytes({x + 1, r + 2, 200})) << r << "," << x;
    Release({result, fill, src});
}

// The fill covers rows 5 to 49, so reports name the absolute row, 20 and then 40, against the end
// row 50. Counting from the fill's first row, or against the picture's height, would give other
// pairs. The closing report uses the full height of 60.
TEST_F(BlendTest, ProgressCountsCoveredRowsAgainstTheirEnd) {
    Start();
    VokPicture src = Source(Flat(2, 60, 24, 50, false));
    VokPicture fill = Source(Flat(2, 45, 24, 10, false));
    VokObject handler = H().NewProgressHandler();
    VokPicture result =
        BlendWith(src, fill, 0.5, nullptr, std::make_pair(0, 5), std::nullopt, handler);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(H().ProgressReports(handler), (Reports{{20, 50}, {40, 50}, {60, 60}}));
    Release({result, handler, fill, src});
}

// Mask row m sets only column m: the blended column of each row names the mask
// row that served it.
struct MaskOrderCase {
    const char *name;
    bool fillBottomUp;
    bool maskBottomUp;
    std::vector<int32_t> blendedColumnOfRow;
};

class BlendMaskOrder : public BlendTest, public ::testing::WithParamInterface<MaskOrderCase> {};

// The direction follows the fill's orientation: a top-down fill uses mask rows 0, 1, 2 and a
// bottom-up one 4, 3, 2. The mask's own orientation is varied to show that it makes no difference.
TEST_P(BlendMaskOrder, FlippedFillsTakeMaskRowsFromTheEnd) {
    const MaskOrderCase &c = GetParam();
    Start();
    VokPicture src = Source(Flat(8, 3, 32, 50));
    VokPicture fill = Source(Coordinates(8, 3, 32, c.fillBottomUp));
    PictureRecipe maskRecipe = Recipe(8, 5, 1);
    maskRecipe.bottomUp = c.maskBottomUp;
    maskRecipe.pixels.assign(static_cast<size_t>(StrideOf(maskRecipe)) * 5, 0);
    // The highest bit of a mask byte is the leftmost column, so 0x80 >> m marks column m; row 2
    // holds 0x20. Eight columns fit into the first byte of each row, and the rest of the stride
    // stays zero.
    for (int32_t m = 0; m < 5; ++m)
        maskRecipe.pixels[static_cast<size_t>(m * StrideOf(maskRecipe))] =
            static_cast<uint8_t>(0x80 >> m);
    VokPicture mask = Source(maskRecipe);
    VokPicture result = BlendWith(src, fill, 1.0, mask);
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t x = 0; x < 8; ++x) {
            const bool blended = x == c.blendedColumnOfRow[static_cast<size_t>(r)];
            EXPECT_EQ(PixelAt(out, r, x),
                      blended ? Bytes({x, r, 200, 0x11}) : Bytes({50, 51, 52, 0x11}))
                << r << "," << x;
        }
    Release({result, mask, fill, src});
}

INSTANTIATE_TEST_SUITE_P(
    Orders, BlendMaskOrder,
    ::testing::Values(MaskOrderCase{"BottomUpFill", true, true, {4, 3, 2}},
                      MaskOrderCase{"BottomUpFillTopDownMask", true, false, {4, 3, 2}},
                      MaskOrderCase{"TopDownFill", false, true, {0, 1, 2}},
                      MaskOrderCase{"TopDownFillTopDownMask", false, false, {0, 1, 2}}),
    [](const auto &info) { return std::string(info.param.name); });

// The bit 0x40 is fill column 1 of row 0. With the fill placed at (2, 1) it must appear at result
// column 3, row 1. If the mask were read in result coordinates, the set bit would lie outside the
// fill's area and nothing would be blended.
TEST_F(BlendTest, MaskIsReadInFillCoordinates) {
    Start();
    // Fill column 1 of row 0 only; the fill lands at (2, 1).
    VokPicture src = Source(Flat(5, 3, 24, 50, false));
    VokPicture fill = Source(Coordinates(3, 2, 24, false));
    PictureRecipe maskRecipe = Recipe(3, 2, 1);
    maskRecipe.pixels.assign(8, 0);
    maskRecipe.pixels[0] = 0x40;
    VokPicture mask = Source(maskRecipe);
    VokPicture result = BlendWith(src, fill, 1.0, mask, std::make_pair(2, 1));
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(PixelAt(out, r, x),
                      r == 1 && x == 3 ? Bytes({1, 0, 200}) : Bytes({50, 51, 52}))
                << r << "," << x;
    Release({result, mask, fill, src});
}

struct BlendMaskSizeCase {
    const char *name;
    int32_t width, height, depth;
    PointXY size;
    bool usable;
};

class BlendMaskSizes : public BlendTest, public ::testing::WithParamInterface<BlendMaskSizeCase> {};

// A mask that cannot be used does not make Blend fail or fall back to an unmasked blend: the
// result is the plain copy of the source, and the rows are not walked, so the closing report
// stands alone.
TEST_P(BlendMaskSizes, MaskMustCoverTheUsedPartOfTheFill) {
    const BlendMaskSizeCase &c = GetParam();
    Start();
    VokPicture src = Source(Flat(6, 6, 32, 50));
    VokPicture fill = Source(Flat(6, 6, 32, 10));
    // Every mask bit is set, so a pixel that is not blended is explained by the mask's size or
    // depth and never by its content.
    VokPicture mask = Source(Recipe(c.width, c.height, c.depth, 0xFF));
    VokObject handler = H().NewProgressHandler();
    VokPicture result = BlendWith(src, fill, 1.0, mask, std::nullopt, c.size, handler);
    ASSERT_NE(result, nullptr);
    const PictureInfo out = H().Inspect(result);
    EXPECT_EQ(PixelAt(out, 0, 0), c.usable ? Bytes({10, 11, 12, 0x11}) : Bytes({50, 51, 52, 0x11}));
    // The far corner keeps the source in all cases: a size of 4 x 5 does not reach it, and the one
    // case that uses the whole fill has a mask that is too narrow.
    EXPECT_EQ(PixelAt(out, 5, 5), Bytes({50, 51, 52, 0x11}));
    const int32_t rows = c.size ? c.size->second : 6;
    EXPECT_EQ(H().ProgressReports(handler),
              (c.usable ? RowReports(0, rows, rows, 6) : Reports{{6, 6}}));
    Release({result, handler, mask, fill, src});
}

// The mask is measured against the requested size and not against the 6 x 6 fill, so 4 x 5 is
// enough for a size of 4 x 5. One column or one row less is refused, and so is a 24-bit mask of
// the right size.
INSTANTIATE_TEST_SUITE_P(
    Masks, BlendMaskSizes,
    ::testing::Values(BlendMaskSizeCase{"AsLargeAsTheSize", 4, 5, 1, std::make_pair(4, 5), true},
                      BlendMaskSizeCase{"NarrowerThanTheSize", 3, 5, 1, std::make_pair(4, 5),
                                        false},
                      BlendMaskSizeCase{"ShorterThanTheSize", 4, 4, 1, std::make_pair(4, 5), false},
                      BlendMaskSizeCase{"SmallerThanTheWholeFill", 5, 6, 1, std::nullopt, false},
                      BlendMaskSizeCase{"TwentyFourBits", 4, 5, 24, std::make_pair(4, 5), false}),
    [](const auto &info) { return std::string(info.param.name); });

// Point arguments are read at the host's ObjectDataOffset: 28 between 5.0
// and 5.5 (both excluded), 24 otherwise.
class BlendPointOffsets : public BlendTest, public ::testing::WithParamInterface<double> {};

TEST_P(BlendPointOffsets, LocationAndSizeComeFromTheObjectData) {
    Start(Config(GetParam()), {"VokEffects", "VokTypes"});
    // Confirms the host's layout before the blend. A wrong offset would otherwise only show as a
    // misplaced fill, which is harder to trace.
    ASSERT_EQ(H().ObjectDataOffset(), GetParam() > 5.0 && GetParam() < 5.5 ? 28 : 24);
    VokPicture src = Source(Flat(6, 5, 32, 50, false));
    VokPicture fill = Source(Coordinates(4, 4, 32, false));
    // Both kinds of object must be read alike: the plain one written by the fixture and a Point
    // constructed through the second library loaded above.
    for (bool classInstances : {false, true}) {
        SCOPED_TRACE(classInstances ? "VokTypes Point" : "plain object");
        VokObject at = classInstances ? H().Construct("Point", {Int(3), Int(1)})
                                      : PointObject(std::make_pair(3, 1));
        VokObject extent = classInstances ? H().Construct("Point", {Int(2), Int(3)})
                                          : PointObject(std::make_pair(2, 3));
        VokPicture result = CallPicture("Blend", {Obj(src), Obj(fill), Dbl(1.0), Obj(nullptr),
                                                  Obj(at), Obj(extent), Obj(nullptr)});
        ASSERT_NE(result, nullptr);
        const PictureInfo out = H().Inspect(result);
        for (int32_t r = 0; r < 5; ++r)
            for (int32_t x = 0; x < 6; ++x) {
                // The location (3, 1) and the size (2, 3) give columns 3 and 4 of rows 1 to 3. The
                // fill is 4 x 4, so an ignored size would cover more, and swapped coordinates
                // would cover a different area.
                const bool covered = x >= 3 && x < 5 && r >= 1 && r < 4;
                EXPECT_EQ(PixelAt(out, r, x),
                          covered ? Bytes({x - 3, r - 1, 200, 0x11}) : Bytes({50, 51, 52, 0x11}))
                    << r << "," << x;
            }
        Release({result, at, extent});
    }
    Release({fill, src});
}

// 5.0 and 5.5 are the excluded ends of the range, while 5.2 and 5.49 lie inside it. Test names may
// not contain a dot, so 5.49 becomes V5_49.
INSTANTIATE_TEST_SUITE_P(Versions, BlendPointOffsets,
                         ::testing::Values(4.0, 5.0, 5.2, 5.49, 5.5, 6.0), [](const auto &info) {
                             std::string name = std::to_string(info.param).substr(0, 4);
                             for (char &ch : name)
                                 if (ch == '.') ch = '_';
                             return "V" + name;
                         });

// Pictures Blend refuses: nil, nothing reported, every lock and reference
// given back (the audit checks).
struct BlendFailure {
    const char *name;
    int32_t sourceDepth, fillDepth;
    bool nilSource, nilFill;
    void (*prepare)(host::Host &host, VokPicture src, VokPicture fill);
    std::set<std::string> missingServices;
};

class BlendFailures : public BlendTest, public ::testing::WithParamInterface<BlendFailure> {};

TEST_P(BlendFailures, NilAndEverythingGivenBack) {
    const BlendFailure &c = GetParam();
    host::HostConfig config = Config();
    config.missingServices = c.missingServices;
    Start(config);
    VokPicture src = c.nilSource ? nullptr : Source(Recipe(4, 3, c.sourceDepth, 0x33));
    VokPicture fill = c.nilFill ? nullptr : Source(Recipe(4, 3, c.fillDepth, 0x44));
    if (c.prepare) c.prepare(H(), src, fill);
    VokObject handler = H().NewProgressHandler();
    // At (1, 1) the fill does not cover the source, so this call would need the source copied
    // first. No report may arrive, not even the closing one, since the call ends without a
    // picture.
    EXPECT_EQ(BlendWith(src, fill, 0.5, nullptr, std::make_pair(1, 1), std::nullopt, handler),
              nullptr);
    EXPECT_TRUE(H().ProgressReports(handler).empty());
    Release({handler, fill, src});
}

void Unlockable(host::Host &h, VokPicture p) {
    h.OverrideDescription(p, [](PictureDescription &d) { d.pictureData = nullptr; });
}

// The two pictures must share a depth, and an equal depth is not enough, as the 1-bit pair shows.
INSTANTIATE_TEST_SUITE_P(
    Pictures, BlendFailures,
    ::testing::Values(
        BlendFailure{"NilSource", 32, 32, true, false, nullptr, {}},
        BlendFailure{"NilFill", 32, 32, false, true, nullptr, {}},
        BlendFailure{"SourceNotLockable",
                     32,
                     32,
                     false,
                     false,
                     [](host::Host &h, VokPicture s, VokPicture) { Unlockable(h, s); },
                     {}},
        BlendFailure{"FillNotLockable",
                     32,
                     32,
                     false,
                     false,
                     [](host::Host &h, VokPicture, VokPicture f) { Unlockable(h, f); },
                     {}},
        BlendFailure{"ThirtyTwoOverTwentyFour", 32, 24, false, false, nullptr, {}},
        BlendFailure{"TwentyFourOverThirtyTwo", 24, 32, false, false, nullptr, {}},
        BlendFailure{"OneBitPair", 1, 1, false, false, nullptr, {}},
        BlendFailure{"FillRowsBeyondItsMemory",
                     24,
                     24,
                     false,
                     false,
                     [](host::Host &h, VokPicture, VokPicture f) {
                         // At 24 bits a row of 500 pixels needs 1500 bytes, while the real rows
                         // have four pixels, or 12 bytes. The description has to be checked
                         // against the memory before any row is read.
                         h.OverrideDescription(f, [](PictureDescription &d) { d.width = 500; });
                     },
                     {}},
        BlendFailure{"NewPictureRefused",
                     24,
                     24,
                     false,
                     false,
                     [](host::Host &h, VokPicture, VokPicture) {
                         h.SetNewPictureFilter([](int32_t, int32_t, int32_t) { return false; });
                     },
                     {}},
        BlendFailure{"HostWithoutNewPicture", 32, 32, false, false, nullptr, {"newPicture"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Such a host takes a finished bitmap: it is passed to the build call once and unlocked
// afterwards. The order matters, because the build has to read the memory while it is still
// locked.
TEST_F(BlendTest, BuildingHostsGetAPictureBuiltFromTheResult) {
    Start(Config(4.0));
    VokPicture src = Source(Flat(2, 1, 24, 100));
    VokPicture fill = Source(Flat(2, 1, 24, 200));
    // Drops the calls made while the two inputs were created, so the list below holds Blend's own.
    H().ClearServiceCalls();
    VokPicture result = BlendWith(src, fill, 0.5);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(CallsNamed(H(), {"REALBuildPictureFromDIB", "REALUnlockObject"}),
              (std::vector<std::string>{"REALBuildPictureFromDIB", "REALUnlockObject"}));
    // Two 24-bit pixels take 6 bytes and the row is padded to 8. Half of 200 and half of 100 give
    // 150, and the last two bytes keep the new picture's fill.
    EXPECT_EQ(H().Inspect(result).pixels,
              Bytes({150, 151, 152, 150, 151, 152, kNewPictureFill, kNewPictureFill}));
    Release({result, fill, src});
}

}  // namespace
}  // namespace vok::test
