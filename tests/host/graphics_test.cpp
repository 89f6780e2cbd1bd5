// The host's graphics: lines, rectangles, ovals and picture copies pixel by
// pixel on tiny pictures, clipping, the origin, text through the font engine,
// the bytes a drawing writes, the drawing log, and calls with bad handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>

#include "graphics_canvas.h"
#include "graphics_primitives.h"
#include "picture_art.h"
#include "state.h"
#include "support.h"

namespace vok::test {
namespace {

using host::PictureInfo;
using host::PictureRecipe;
using host::PictureStorage;
using Rows = std::vector<std::string>;

// Draws through the host's graphics services on small pictures and compares what the pictures then
// hold with rows of letters, byte vectors or log lines. The fixture makes a host, fetches the
// services by name and offers helpers that create a picture, draw on it and read it back before
// releasing it; the table-driven suites build on those helpers. The later tests go below the
// services: they run a fast pixel routine and its plain counterpart on two pictures with equal
// bytes and demand equal bytes afterwards. Their random numbers come from fixed seeds, so a
// failing round can be repeated.
constexpr VokColor kWhite = 0xFFFFFF;
// Red 0x12, green 0x34 and blue 0x56 all differ, so a drawing that swaps two channels gives
// another colour and fails the comparison.
constexpr VokColor kInk = 0x123456;
const std::map<VokColor, char> kInkOnWhite = {{kWhite, '.'}, {kInk, '#'}};

// Base of the graphics tests. The service pointers are fetched once per test and called directly,
// as a plug-in would call them. Whatever the helpers return as a picture, graphics or string is a
// reference the test has to release itself.
class HostGraphics : public HostTest {
protected:
    void SetUp() override {
        host_ = std::make_unique<host::Host>();
        // The name is a plain string and the type a template argument, so the compiler can't tell
        // whether they belong together. DrawRect, FillRect and FillOval even share one type:
        // swapping two of their names would compile and show up only as wrong pixels.
        line = Service<RuntimeGraphicsDrawLineFn>("RuntimeGraphicsDrawLine");
        drawRect = Service<RuntimeGraphicsBoxFn>("RuntimeGraphicsDrawRect");
        fillRect = Service<RuntimeGraphicsBoxFn>("RuntimeGraphicsFillRect");
        fillOval = Service<RuntimeGraphicsBoxFn>("RuntimeGraphicsFillOval");
        drawPicture = Service<RuntimeGraphicsDrawPictureFn>("RuntimeGraphicsDrawPicture");
        drawString = Service<RuntimeGraphicsDrawStringFn>("RuntimeGraphicsDrawString");
        stringWidth = Service<RuntimeGraphicsStringWidthFn>("RuntimeGraphicsStringWidth");
        textAscent = Service<RuntimeGraphicsTextAscentFn>("RuntimeGraphicsTextAscent");
        foreColor = Service<graphicsColorSetterFn>("graphicsForeColorSetter");
        bold = Service<graphicsBooleanSetterFn>("graphicsBoldSetter");
        setTextSize = Service<graphicsIntegerSetterFn>("graphicsTextSizeSetter");
        textSize = Service<graphicsIntegerGetterFn>("graphicsTextSizeGetter");
        setTextFont = Service<graphicsStringSetterFn>("graphicsTextFontSetter");
        textFont = Service<graphicsStringGetterFn>("graphicsTextFontGetter");
        setOrigin = Service<REALSetGraphicsOriginFn>("REALSetGraphicsOrigin");
        getOrigin = Service<REALGetGraphicsOriginFn>("REALGetGraphicsOrigin");
    }

    // A width x height picture, every byte 0xFF (white, fourth byte 0xFF).
    VokPicture White(int32_t width, int32_t height) {
        PictureRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        recipe.fill = 0xFF;
        return H().NewPicture(recipe);
    }
    // The graphics holds its own reference to the picture, so both need a release, in either
    // order. The check is an EXPECT because gtest's ASSERT macros return without a value and can't
    // be used in a function that returns one.
    VokGraphics GraphicsOn(VokPicture p) {
        VokGraphics g = Service<pluginPictureGraphicsGetterFn>("pluginPictureGraphicsGetter")(p);
        EXPECT_NE(g, nullptr);
        return g;
    }
    // A white picture drawn on by `draw` with the fore colour kInk, as rows.
    Rows Drawn(int32_t width, int32_t height, const std::function<void(VokGraphics)> &draw,
               const std::map<VokColor, char> &legend = kInkOnWhite) {
        VokPicture p = White(width, height);
        VokGraphics g = GraphicsOn(p);
        // Set before `draw` runs, so a case that draws without choosing a colour gets kInk; a
        // fresh graphics would draw in black.
        foreColor(g, 0, kInk);
        draw(g);
        // The rows are taken while the picture is still held; after the two releases the handle is
        // dead.
        Rows rows = Art(H().Inspect(p), legend);
        H().Release(g);
        H().Release(p);
        return rows;
    }
    VokString Text(const std::string &bytes) { return H().NewString(bytes); }
    // Measures with the size, font and weight set on the graphics at that moment. The result is
    // kept in a local so that the string can be released before returning.
    int32_t Width(VokGraphics g, const std::string &text) {
        VokString s = Text(text);
        const int32_t width = stringWidth(g, s);
        H().Release(s);
        return width;
    }
    // The y given here is the row of the baseline, not the top of the text: "Hello" drawn at y =
    // 25 leaves no pixel below row 25.
    void Draw(VokGraphics g, const std::string &text, int32_t x, int32_t y) {
        VokString s = Text(text);
        drawString(g, s, x, y, 0);
        H().Release(s);
    }

    // These are null until SetUp has run. They stay in use when a test replaces host_ by another
    // host, as the test of a host without call records does.
    RuntimeGraphicsDrawLineFn line = nullptr;
    RuntimeGraphicsBoxFn drawRect = nullptr;
    RuntimeGraphicsBoxFn fillRect = nullptr;
    RuntimeGraphicsBoxFn fillOval = nullptr;
    RuntimeGraphicsDrawPictureFn drawPicture = nullptr;
    RuntimeGraphicsDrawStringFn drawString = nullptr;
    RuntimeGraphicsStringWidthFn stringWidth = nullptr;
    RuntimeGraphicsTextAscentFn textAscent = nullptr;
    graphicsColorSetterFn foreColor = nullptr;
    graphicsBooleanSetterFn bold = nullptr;
    graphicsIntegerSetterFn setTextSize = nullptr;
    graphicsIntegerGetterFn textSize = nullptr;
    graphicsStringSetterFn setTextFont = nullptr;
    graphicsStringGetterFn textFont = nullptr;
    REALSetGraphicsOriginFn setOrigin = nullptr;
    REALGetGraphicsOriginFn getOrigin = nullptr;
};

// ---- Lines ---------------------------------------------------------------------

struct LineCase {
    // Becomes the last part of the test's name through the lambda at the end of the table, so
    // gtest needs it to be unique in the table and made of letters, digits and underscores.
    const char *name;
    // Both ends belong to the line, and either may lie outside the picture.
    int32_t x1, y1, x2, y2;
    Rows expected;  // 6 x 3
};

// Takes the parameter through WithParamInterface because HostGraphics is already a gtest fixture;
// TestWithParam would bring in a second Test base.
class HostGraphicsLines : public HostGraphics, public ::testing::WithParamInterface<LineCase> {};

TEST_P(HostGraphicsLines, DrawExactlyTheseWithBothEnds) {
    const LineCase &c = GetParam();
    EXPECT_EQ(Drawn(6, 3, [&](VokGraphics g) { line(g, c.x1, c.y1, c.x2, c.y2); }), c.expected);
}

// A line takes one pixel per step along its longer axis and rounds the other coordinate. Shallow
// goes from (0, 0) to (5, 2): the rows at columns 0 to 5 are 0, 0.4, 0.8, 1.2, 1.6 and 2, rounded
// to 0, 0, 1, 1, 2, 2. In Steep the column at row 1 is 0.5 and becomes 1, away from the start.
// FromEdgeToEdgeOf32Bits spans 4294967295 columns, a difference that doesn't fit in a signed
// 32-bit integer, and still has to fill row 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostGraphicsLines,
    ::testing::Values(
        LineCase{"Horizontal", 1, 1, 4, 1, {"......", ".####.", "......"}},
        LineCase{"HorizontalBackwards", 4, 1, 1, 1, {"......", ".####.", "......"}},
        LineCase{"Vertical", 2, 0, 2, 2, {"..#...", "..#...", "..#..."}},
        LineCase{"Point", 5, 2, 5, 2, {"......", "......", ".....#"}},
        LineCase{"Diagonal", 0, 0, 2, 2, {"#.....", ".#....", "..#..."}},
        LineCase{"Shallow", 0, 0, 5, 2, {"##....", "..##..", "....##"}},
        LineCase{"ShallowBackwards", 5, 2, 0, 0, {"##....", "..##..", "....##"}},
        LineCase{"Steep", 0, 0, 1, 2, {"#.....", ".#....", ".#...."}},
        // Half-way steps go away from the first end, so a line and its
        // reverse may differ.
        LineCase{"TieAwayFromTheStart", 0, 0, 2, 1, {"#.....", ".##...", "......"}},
        LineCase{"TieAwayFromTheOtherStart", 2, 1, 0, 0, {"##....", "..#...", "......"}},
        LineCase{"ClippedAtBothEnds", -3, 1, 8, 1, {"......", "######", "......"}},
        LineCase{"Outside", -5, -1, 10, -1, {"......", "......", "......"}},
        LineCase{"FromEdgeToEdgeOf32Bits", INT_MIN, 2, INT_MAX, 2, {"......", "......", "######"}},
        LineCase{"LongDiagonalThroughTheCorner",
                 -1000000000,
                 -1000000000,
                 1000000000,
                 1000000000,
                 {"#.....", ".#....", "..#..."}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Rectangles and ovals ----------------------------------------------------------

struct BoxCase {
    const char *name;
    // Looked up at run time, so one table serves all three services. It has to name a service with
    // the signature of RuntimeGraphicsBoxFn.
    const char *service;  // which of DrawRect, FillRect, FillOval
    // The last two are a size, not a far corner: x = 1 with width 4 covers columns 1 to 4. A size
    // of zero or less draws nothing.
    int32_t x, y, width, height;
    Rows expected;  // 6 x 5
};

class HostGraphicsBoxes : public HostGraphics, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(HostGraphicsBoxes, CoverExactlyThesePixels) {
    const BoxCase &c = GetParam();
    RuntimeGraphicsBoxFn box = Service<RuntimeGraphicsBoxFn>(c.service);
    EXPECT_EQ(Drawn(6, 5, [&](VokGraphics g) { box(g, c.x, c.y, c.width, c.height); }), c.expected);
}

// Has the 6 x 5 size of the canvas in CoverExactlyThesePixels; another canvas size there would
// make these cases fail.
const Rows kBlank = {"......", "......", "......", "......", "......"};

// The ovals hold the pixels whose centres lie inside the ellipse. In the top row of the 6 x 5 Oval
// the centre is 2 of 2.5 rows from the middle, which leaves 0.6 of the half width 3, or 1.8:
// centres 0.5 and 1.5 away fit, 2.5 doesn't, so four pixels are set. OutlineClipped spans columns
// -1 to 2 and rows -1 to 1, so just its right side and bottom are seen. FilledHuge begins at
// INT_MIN and has its right edge at -1, left of the picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostGraphicsBoxes,
    ::testing::Values(
        BoxCase{"Outline",
                "RuntimeGraphicsDrawRect",
                1,
                1,
                4,
                3,
                {"......", ".####.", ".#..#.", ".####.", "......"}},
        BoxCase{"OutlineOfOnePixel",
                "RuntimeGraphicsDrawRect",
                0,
                0,
                1,
                1,
                {"#.....", "......", "......", "......", "......"}},
        BoxCase{"OutlineAroundTheCanvas", "RuntimeGraphicsDrawRect", -1, -1, 8, 7, kBlank},
        BoxCase{"OutlineClipped",
                "RuntimeGraphicsDrawRect",
                -1,
                -1,
                4,
                3,
                {"..#...", "###...", "......", "......", "......"}},
        BoxCase{"OutlineWithoutWidth", "RuntimeGraphicsDrawRect", 1, 1, 0, 3, kBlank},
        BoxCase{"Filled",
                "RuntimeGraphicsFillRect",
                1,
                1,
                4,
                3,
                {"......", ".####.", ".####.", ".####.", "......"}},
        BoxCase{"FilledClipped",
                "RuntimeGraphicsFillRect",
                -2,
                -2,
                4,
                4,
                {"##....", "##....", "......", "......", "......"}},
        BoxCase{"FilledWithNegativeHeight", "RuntimeGraphicsFillRect", 1, 1, 3, -1, kBlank},
        BoxCase{"FilledHuge", "RuntimeGraphicsFillRect", INT_MIN, INT_MIN, INT_MAX, INT_MAX,
                kBlank},
        BoxCase{"Oval",
                "RuntimeGraphicsFillOval",
                0,
                0,
                6,
                5,
                {".####.", "######", "######", "######", ".####."}},
        BoxCase{"RoundOval",
                "RuntimeGraphicsFillOval",
                1,
                0,
                4,
                4,
                {"..##..", ".####.", ".####.", "..##..", "......"}},
        BoxCase{"OvalOfOneRow",
                "RuntimeGraphicsFillOval",
                0,
                0,
                3,
                1,
                {"###...", "......", "......", "......", "......"}},
        BoxCase{"OvalOfOnePixel",
                "RuntimeGraphicsFillOval",
                1,
                1,
                1,
                1,
                {"......", ".#....", "......", "......", "......"}},
        BoxCase{"OvalClipped",
                "RuntimeGraphicsFillOval",
                -3,
                -2,
                6,
                5,
                {"###...", "###...", "##....", "......", "......"}},
        BoxCase{"OvalWithoutHeight", "RuntimeGraphicsFillOval", 0, 0, 6, 0, kBlank}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HostGraphics, SelectionOvalOfTheCalendarIsSymmetric) {
    // 18 x 17, the calendar's selected-day oval: every row is centred and
    // the upper half mirrors the lower.
    const Rows rows = Drawn(18, 17, [&](VokGraphics g) { fillOval(g, 0, 0, 18, 17); });
    // Row y is held against row 16 - y, and the middle row against itself.
    for (size_t y = 0; y < rows.size(); ++y) {
        EXPECT_EQ(rows[y], rows[rows.size() - 1 - y]) << y;
        std::string mirrored(rows[y].rbegin(), rows[y].rend());
        EXPECT_EQ(rows[y], mirrored) << y;
    }
    // Row 8 is the middle one of 17 and spans the full width.
    EXPECT_EQ(rows[8], std::string(18, '#'));
    // The centre of row 0 is 8 of 8.5 rows from the middle, which leaves about 3.04 of the half
    // width 9. Pixel centres 0.5, 1.5 and 2.5 away on both sides fit, so six pixels are set with
    // six blank ones on each side.
    EXPECT_EQ(rows[0], "......######......");
}

// ---- Pixel bytes ---------------------------------------------------------------------

struct StorageCase {
    // One way of storing the same 3 x 2 picture. The depth is 24 or 32 here, because the test
    // counts whole bytes per pixel; 1-bit pictures have a test of their own.
    const char *name;
    int32_t depth;
    PictureStorage storage;
    bool bottomUp;
    int32_t stride;  // 0: the DWORD-aligned stride
};

class HostGraphicsStorage : public HostGraphics,
                            public ::testing::WithParamInterface<StorageCase> {};

// A drawn pixel gets blue, green, red and, in 32 bits, a fourth byte of 0;
// every other byte (other pixels, padding) keeps what it had.
TEST_P(HostGraphicsStorage, DrawnPixelWritesItsBytesOnly) {
    const StorageCase &c = GetParam();
    PictureRecipe recipe;
    recipe.width = 3;
    recipe.height = 2;
    recipe.depth = c.depth;
    recipe.storage = c.storage;
    recipe.bottomUp = c.bottomUp;
    recipe.stride = c.stride;
    // Differs from all the bytes the drawing writes (0x56, 0x34, 0x12 and 0), so a stray write or
    // a missing one is seen.
    recipe.fill = 0xAB;
    VokPicture p = H().NewPicture(recipe);
    VokGraphics g = GraphicsOn(p);
    foreColor(g, 0, kInk);
    // Equal ends make a line of one pixel, here column 1 of row 0.
    line(g, 1, 0, 1, 0);
    const PictureInfo info = H().Inspect(p);
    const size_t bytesPerPixel = static_cast<size_t>(c.depth / 8);
    // A bottom-up picture stores its last row first, so row 0 of two is the second row in memory.
    const size_t storedRow = c.bottomUp ? 1 : 0;
    // Uses the stride the host reports, as the recipe's may be 0. PaddedRows gives 20 + 4 = 24;
    // Bits24 has 9 bytes of pixels in a 12-byte row and gives 12 + 3 = 15.
    const size_t at = storedRow * static_cast<size_t>(info.stride) + bytesPerPixel;
    std::vector<uint8_t> expected(info.pixels.size(), 0xAB);
    expected[at] = 0x56;
    expected[at + 1] = 0x34;
    expected[at + 2] = 0x12;
    // The fourth byte is cleared, neither left at 0xAB nor set to 0xFF.
    if (c.depth == 32) expected[at + 3] = 0;
    EXPECT_EQ(info.pixels, expected);
    H().Release(g);
    H().Release(p);
}

// PaddedRows has 12 bytes of pixels in each 20-byte row, so 8 bytes of padding per row must keep
// 0xAB. The section cases leave the stride at 0, as a section's rows are DWORD-aligned.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostGraphicsStorage,
    ::testing::Values(StorageCase{"PackedBottomUp", 32, PictureStorage::PackedDib, true, 0},
                      StorageCase{"PackedTopDown", 32, PictureStorage::PackedDib, false, 0},
                      StorageCase{"SectionBottomUp", 32, PictureStorage::DibSection, true, 0},
                      StorageCase{"SectionTopDown", 32, PictureStorage::DibSection, false, 0},
                      StorageCase{"PaddedRows", 32, PictureStorage::PackedDib, true, 20},
                      StorageCase{"Bits24", 24, PictureStorage::PackedDib, true, 0},
                      StorageCase{"Bits24Section", 24, PictureStorage::DibSection, false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// A colour becomes white when its three channels add up to at least 384, and black below that.
// 0x808080 gives exactly 384 and sets the bits; 0x7F8080 gives 383 and clears one.
TEST_F(HostGraphics, OneBitPictureTakesBrightColoursAsWhite) {
    PictureRecipe recipe;
    recipe.width = 8;
    recipe.height = 1;
    recipe.depth = 1;
    VokPicture p = H().NewPicture(recipe);
    VokGraphics g = GraphicsOn(p);
    foreColor(g, 0, 0x808080);  // 384: half bright
    line(g, 0, 0, 3, 0);
    foreColor(g, 0, 0x7F8080);
    line(g, 1, 0, 1, 0);
    // Here '#' stands for white, unlike in kInkOnWhite. The first line sets pixels 0 to 3, the
    // second clears pixel 1, and pixels 4 to 7 keep the black they began with.
    EXPECT_EQ(Art(H().Inspect(p), {{0, '.'}, {kWhite, '#'}}), (Rows{"#.##...."}));
    H().Release(g);
    H().Release(p);
}

// ---- Pictures --------------------------------------------------------------------------

struct CopyCase {
    const char *name;
    // The place and size in the target come first, then the rectangle in the source. The two sizes
    // may differ, which scales the copy, and both rectangles may reach outside their pictures.
    int32_t x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight;
    Rows expected;  // 6 x 4, from the 3 x 2 source ABC / DEF
};

// The top row differs in red alone and the bottom row in green alone, so a letter identifies both
// the source pixel and its channel order. White is what the copy left untouched.
const std::map<VokColor, char> kLetters = {{kWhite, '.'},   {0x100000, 'A'}, {0x200000, 'B'},
                                           {0x300000, 'C'}, {0x001000, 'D'}, {0x002000, 'E'},
                                           {0x003000, 'F'}};

// Each case is copied from four sources that hold the same six colours in different layouts, onto
// a fresh white picture each time.
class HostGraphicsCopies : public HostGraphics, public ::testing::WithParamInterface<CopyCase> {
protected:
    // The 3 x 2 source: A B C over D E F, stored as `depth` bits.
    VokPicture Source(int32_t depth, PictureStorage storage, bool bottomUp) {
        const VokColor colours[2][3] = {{0x100000, 0x200000, 0x300000},
                                        {0x001000, 0x002000, 0x003000}};
        PictureRecipe recipe;
        recipe.width = 3;
        recipe.height = 2;
        recipe.depth = depth;
        recipe.storage = storage;
        recipe.bottomUp = bottomUp;
        // Comes to 12 bytes for both depths: 9 bytes of pixels rounded up to a DWORD at 24 bits,
        // and 3 x 4 at 32. The recipe's own stride is left unset, so the bytes must be laid out by
        // this default.
        const int32_t stride = host::DefaultStride(3, depth);
        recipe.pixels.assign(static_cast<size_t>(stride) * 2, 0);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) {
                // Row 0 goes last in memory when the picture is bottom-up.
                const size_t row = static_cast<size_t>(bottomUp ? 1 - y : y);
                // Multiplies before dividing, so x = 2 gives byte 6 at 24 bits and byte 8 at 32.
                uint8_t *p = &recipe.pixels[row * stride + static_cast<size_t>(x * depth / 8)];
                // Bytes go in as blue, green, red; the casts cut off the higher channels. At 32
                // bits the fourth byte stays 0.
                p[0] = static_cast<uint8_t>(colours[y][x]);
                p[1] = static_cast<uint8_t>(colours[y][x] >> 8);
                p[2] = static_cast<uint8_t>(colours[y][x] >> 16);
            }
        return H().NewPicture(recipe);
    }
    // The source must outlive this call but is not released here. The legend is kLetters because
    // the pixels come from the source, not from the fore colour Drawn sets.
    Rows Copied(VokPicture source, const CopyCase &c) {
        return Drawn(
            6, 4,
            [&](VokGraphics g) {
                drawPicture(g, source, c.x, c.y, c.width, c.height, c.sourceX, c.sourceY,
                            c.sourceWidth, c.sourceHeight);
            },
            kLetters);
    }
};

TEST_P(HostGraphicsCopies, LandExactlyHere) {
    const CopyCase &c = GetParam();
    // The same rows are expected from all four sources, so neither the source's depth nor its row
    // order may show in the result.
    for (int32_t depth : {24, 32})
        for (bool bottomUp : {true, false}) {
            VokPicture source = Source(depth, PictureStorage::PackedDib, bottomUp);
            H().WatchUnchanged(source);
            EXPECT_EQ(Copied(source, c), c.expected) << depth << " bits, bottom-up " << bottomUp;
            H().Release(source);
        }
}

// A target pixel takes the source pixel at its offset times source size divided by target size,
// rounded down. In Reduced, 3 x 2 onto 2 x 1, column 1 reads column 1 x 3 / 2 = 1, so the row is
// AB. Clipping doesn't shift this: ClippedAtTheTopLeft starts at (-1, -1), so pixel (0, 0) is
// offset (1, 1) and shows E. Offsets that fall outside the source leave the target alone, hence
// the blank before A and D in SourceBeforeTheSource.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostGraphicsCopies,
    ::testing::Values(
        CopyCase{"SameSize", 1, 1, 3, 2, 0, 0, 3, 2, {"......", ".ABC..", ".DEF..", "......"}},
        CopyCase{"Doubled", 0, 0, 6, 4, 0, 0, 3, 2, {"AABBCC", "AABBCC", "DDEEFF", "DDEEFF"}},
        CopyCase{"Reduced", 0, 0, 2, 1, 0, 0, 3, 2, {"AB....", "......", "......", "......"}},
        CopyCase{
            "PartOfTheSource", 0, 0, 2, 2, 1, 0, 2, 2, {"BC....", "EF....", "......", "......"}},
        CopyCase{"PartOfTheSourceStretched",
                 0,
                 0,
                 4,
                 1,
                 2,
                 1,
                 1,
                 1,
                 {"FFFF..", "......", "......", "......"}},
        CopyCase{"ClippedAtTheTopLeft",
                 -1,
                 -1,
                 3,
                 2,
                 0,
                 0,
                 3,
                 2,
                 {"EF....", "......", "......", "......"}},
        CopyCase{"ClippedAtTheBottomRight",
                 4,
                 3,
                 3,
                 2,
                 0,
                 0,
                 3,
                 2,
                 {"......", "......", "......", "....AB"}},
        CopyCase{"SourceBeyondTheSource",
                 0,
                 0,
                 3,
                 2,
                 1,
                 1,
                 3,
                 2,
                 {"EF....", "......", "......", "......"}},
        CopyCase{"SourceBeforeTheSource",
                 0,
                 0,
                 2,
                 2,
                 -1,
                 0,
                 2,
                 2,
                 {".A....", ".D....", "......", "......"}},
        CopyCase{
            "NoDestinationWidth", 0, 0, 0, 2, 0, 0, 3, 2, {"......", "......", "......", "......"}},
        CopyCase{
            "NoSourceHeight", 0, 0, 3, 2, 0, 0, 3, 0, {"......", "......", "......", "......"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HostGraphics, OneBitSourceIsReadThroughItsColourTable) {
    PictureRecipe recipe;
    recipe.width = 3;
    recipe.height = 1;
    recipe.depth = 1;
    // Bits are read from the highest down: 0x40 is 0100 0000, so the three pixels are 0, 1, 0. The
    // four bytes are one DWORD-aligned row.
    recipe.pixels = {0x40, 0, 0, 0};                                      // 0 1 0
    // An entry is blue, green, red and a fourth byte. Entry 0 has 0xFF in its third byte and is
    // red; entry 1 has it in the first and is blue. The bits 0 1 0 thus give red, blue, red.
    const uint8_t table[8] = {0x00, 0x00, 0xFF, 0, 0xFF, 0x00, 0x00, 0};  // red, blue
    std::copy(table, table + 8, recipe.colorTable);
    VokPicture source = H().NewPicture(recipe);
    VokPicture target = White(3, 1);
    VokGraphics g = GraphicsOn(target);
    drawPicture(g, source, 0, 0, 3, 1, 0, 0, 3, 1);
    EXPECT_EQ(Art(H().Inspect(target), {{0xFF0000, 'R'}, {0x0000FF, 'B'}}), (Rows{"RBR"}));
    H().Release(g);
    H().Release(target);
    H().Release(source);
}

TEST_F(HostGraphics, SectionSourceIsCopiedLikeAPackedOne) {
    PictureRecipe recipe;
    recipe.width = 2;
    recipe.height = 1;
    recipe.storage = PictureStorage::DibSection;
    // Two 32-bit pixels in blue, green, red order: 03 02 01 is the colour 0x010203. The 0x77 in
    // the fourth bytes must not turn up in the colours compared below.
    recipe.pixels = {0x03, 0x02, 0x01, 0x77, 0x06, 0x05, 0x04, 0x77};
    VokPicture source = H().NewPicture(recipe);
    VokPicture target = White(2, 1);
    VokGraphics g = GraphicsOn(target);
    drawPicture(g, source, 0, 0, 2, 1, 0, 0, 2, 1);
    const PictureInfo info = H().Inspect(target);
    EXPECT_EQ(PixelColour(info, 0, 0), 0x010203u);
    EXPECT_EQ(PixelColour(info, 1, 0), 0x040506u);
    H().Release(g);
    H().Release(target);
    H().Release(source);
}

TEST_F(HostGraphics, PictureDrawnIntoItselfReadsItsOldPixels) {
    VokPicture p = White(3, 1);
    VokGraphics g = GraphicsOn(p);
    foreColor(g, 0, kInk);
    line(g, 0, 0, 0, 0);
    // Source columns 0 and 1 go to columns 1 and 2. Copying in place from the left would first put
    // ink in column 1, then read that new ink for column 2 and give "###"; reading the old pixels
    // gives "##.".
    drawPicture(g, p, 1, 0, 2, 1, 0, 0, 2, 1);  // "#.." shifted right by one
    EXPECT_EQ(Art(H().Inspect(p), kInkOnWhite), (Rows{"##."}));
    H().Release(g);
    H().Release(p);
}

// ---- The origin -------------------------------------------------------------------------

TEST_F(HostGraphics, OriginIsTheCoordinateAtTheTopLeftCorner) {
    // A single inked pixel, so that drawPicture can be placed as exactly as the other calls. The
    // graphics that inks it is released before the picture is used as a source.
    VokPicture dot = White(1, 1);
    {
        VokGraphics g = GraphicsOn(dot);
        foreColor(g, 0, kInk);
        line(g, 0, 0, 0, 0);
        H().Release(g);
    }
    // Start at a value the first getOrigin shouldn't return, so the zeros checked below must have
    // been written by the call.
    int32_t x = -1, y = -1;
    const Rows rows = Drawn(6, 4, [&](VokGraphics g) {
        getOrigin(g, &x, &y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        // From here a coordinate (a, b) lands on pixel (a - 2, b - 1) in all the drawing calls
        // that follow.
        setOrigin(g, 2, 1);
        getOrigin(g, &x, &y);
        line(g, 2, 1, 3, 1);                          // pixels (0, 0), (1, 0)
        fillRect(g, 4, 2, 1, 1);                      // (2, 1)
        drawRect(g, 6, 3, 1, 1);                      // (4, 2)
        fillOval(g, 7, 4, 1, 1);                      // (5, 3)
        drawPicture(g, dot, 2, 4, 1, 1, 0, 0, 1, 1);  // (0, 3)
        // Replaces the earlier origin instead of adding to it: (0, 1) lands on (0 + 1, 1 + 1) =
        // (1, 2). Added up, the origin would be (1, 0) and the point would fall left of the
        // picture.
        setOrigin(g, -1, -1);
        line(g, 0, 1, 0, 1);  // (1, 2)
    });
    // These still hold what the second getOrigin returned, since the last setOrigin isn't followed
    // by another query.
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(rows, (Rows{"##....", "..#...", ".#..#.", "#....#"}));
    H().Release(dot);
}

// ---- Text -------------------------------------------------------------------------------

TEST_F(HostGraphics, FreshGraphicsHasTheDefaultTextState) {
    VokPicture p = White(4, 4);
    VokGraphics g = GraphicsOn(p);
    // The getter returns the size as it was set, so the default reads as 0 although text is
    // measured as at size 12.
    EXPECT_EQ(textSize(g, 0), 0);
    // The getter hands over a reference, so the string is released after each query, here and
    // below.
    VokString font = textFont(g, 0);
    EXPECT_EQ(H().StringBytes(font), "System");
    H().Release(font);
    const int32_t atDefault = Width(g, "Calendar");
    setTextSize(g, 0, 12);
    EXPECT_EQ(Width(g, "Calendar"), atDefault);  // size 0 is 12
    EXPECT_EQ(textSize(g, 0), 12);
    VokString name = Text("DejaVu Sans");
    setTextFont(g, 0, name);
    // The test's reference to the name goes away before the font is read back, so the graphics
    // can't depend on the caller keeping the string.
    H().Release(name);
    font = textFont(g, 0);
    EXPECT_EQ(H().StringBytes(font), "DejaVu Sans");
    H().Release(font);
    H().Release(g);
    H().Release(p);
}

TEST_F(HostGraphics, WidthsAndAscentsGrowWithSizeAndAddUp) {
    VokPicture p = White(4, 4);
    VokGraphics g = GraphicsOn(p);
    // Begin at 0, so the first size must already give a positive width and ascent. The comparisons
    // need the sizes in rising order.
    int32_t lastWidth = 0, lastAscent = 0;
    for (int32_t size : {8, 10, 12, 20, 40}) {
        setTextSize(g, 0, size);
        const int32_t width = Width(g, "May 2005");
        const int32_t ascent = textAscent(g);
        EXPECT_GT(width, lastWidth) << size;
        EXPECT_GT(ascent, lastAscent) << size;
        EXPECT_LE(ascent, size + 1) << size;
        // Without kerning, a text twice over is twice as wide.
        EXPECT_EQ(Width(g, "May 2005May 2005"), 2 * width) << size;
        lastWidth = width;
        lastAscent = ascent;
    }
    EXPECT_EQ(Width(g, ""), 0);
    EXPECT_EQ(stringWidth(g, nullptr), 0);  // nil is the empty string
    // A negative size is accepted by the setter but gives text with no width and no ascent, unlike
    // size 0, which means the default.
    setTextSize(g, 0, -3);
    EXPECT_EQ(Width(g, "May"), 0);
    EXPECT_EQ(textAscent(g), 0);
    H().Release(g);
    H().Release(p);
}

TEST_F(HostGraphics, BoldIsWiderThanRegular) {
    VokPicture p = White(4, 4);
    VokGraphics g = GraphicsOn(p);
    setTextSize(g, 0, 10);
    // Words: faces with Arial's metrics (GDI's under wine) give digits the
    // same advance in both weights.
    for (const char *text : {"Thursday", "Saturday", "Wednesday"}) {
        // The graphics keeps its weight from the previous word, so it is set back to regular
        // before each first measurement.
        bold(g, 0, 0);
        const int32_t regular = Width(g, text);
        bold(g, 0, 1);
        EXPECT_GT(Width(g, text), regular) << text;
    }
    H().Release(g);
    H().Release(p);
}

#ifndef _WIN32
// The tests can't ask which face was chosen, so they compare drawn pixels: two names that draw
// "Wednesday" alike are taken as the same face. Left out on Windows, where other fonts are used.
TEST_F(HostGraphics, FontNamePicksADejaVuFace) {
    // The pixels of "Wednesday" drawn in each font name.
    const auto drawnIn = [&](const char *font) {
        // A new picture and graphics for each name, so that no font setting or pixel carries over
        // to the next.
        VokPicture p = White(80, 20);
        VokGraphics g = GraphicsOn(p);
        VokString name = Text(font);
        setTextFont(g, 0, name);
        H().Release(name);
        Draw(g, "Wednesday", 2, 15);
        std::vector<uint8_t> pixels = H().Inspect(p).pixels;
        H().Release(g);
        H().Release(p);
        return pixels;
    };
    // "System", the user-interface face, is the narrow DejaVu Sans Condensed;
    // a name that is no DejaVu face is DejaVu Sans.
    const std::vector<uint8_t> system = drawnIn("System");
    // The empty name means the same face as "System". An unknown name such as "Helvetica" falls
    // back to DejaVu Sans instead, and the letter case of a DejaVu name doesn't matter.
    EXPECT_EQ(drawnIn("DejaVu Sans Condensed"), system);
    EXPECT_EQ(drawnIn(""), system);
    EXPECT_EQ(drawnIn("Helvetica"), drawnIn("DejaVu Sans"));
    EXPECT_EQ(drawnIn("dejavu serif"), drawnIn("DejaVu Serif"));
    // Without these the equalities above would also hold if all names drew the same face.
    for (const char *other : {"DejaVu Serif", "DejaVu Sans Mono", "DejaVu Sans"})
        EXPECT_NE(drawnIn(other), system) << other;
}
#endif

// The pixels a text changed, as their bounding box; -1s when none changed.
struct Changed {
    // Right and bottom are the last changed column and row, so a single changed pixel has left
    // equal to right and top equal to bottom.
    int32_t left = -1, top = -1, right = -1, bottom = -1;  // inclusive
    int count = 0;
};
// Finds the box by scanning the whole picture against one background colour. A pixel drawn in
// exactly the background colour is not seen as changed.
Changed ChangedPixels(const PictureInfo &info, VokColor background) {
    Changed c;
    for (int32_t y = 0; y < info.height; ++y)
        for (int32_t x = 0; x < info.width; ++x) {
            if (PixelColour(info, x, y) == background) continue;
            // The first changed pixel becomes the whole box; taking the minimum with the initial
            // -1 would leave left and top at -1. The assignment also replaces the count, so it
            // puts the 1 back.
            if (c.count++ == 0) c = {x, y, x, y, 1};
            c.left = std::min(c.left, x);
            c.top = std::min(c.top, y);
            c.right = std::max(c.right, x);
            c.bottom = std::max(c.bottom, y);
        }
    return c;
}

TEST_F(HostGraphics, DrawnStringChangesPixelsOnlyNearItsBox) {
    VokPicture p = White(80, 40);
    VokGraphics g = GraphicsOn(p);
    setTextSize(g, 0, 12);
    // Measured at the same size as the drawing below, because the box checks compare the pixels
    // with these two numbers.
    const int32_t width = Width(g, "Hello");
    const int32_t ascent = textAscent(g);
    foreColor(g, 0, 0x000000);
    Draw(g, "Hello", 20, 25);  // baseline at row 25
    const PictureInfo info = H().Inspect(p);
    const Changed c = ChangedPixels(info, kWhite);
    // Without any changed pixel the box would be all -1 and the checks on it would say nothing.
    ASSERT_GT(c.count, 20);
    // One column of slack on each side, since the ink of a glyph need not end exactly where its
    // advance does.
    EXPECT_GE(c.left, 20 - 1);
    EXPECT_LE(c.right, 20 + width + 1);
    EXPECT_GE(c.top, 25 - ascent);
    EXPECT_LE(c.bottom, 25);            // "Hello" has no descender
    // With y growing downwards, a smaller top is higher up. Together with the limit above, the
    // highest ink must lie between half the ascent and the full ascent over the baseline.
    EXPECT_LE(c.top, 25 - ascent / 2);  // capitals reach well above the baseline
    // The stems are fully covered: some pixels are the fore colour itself.
    int full = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 80; ++x) full += PixelColour(info, x, y) == 0 ? 1 : 0;
    EXPECT_GT(full, 5);
    H().Release(g);
    H().Release(p);
}

TEST_F(HostGraphics, TextCoverageBlendsTheForeColourOverThePixels) {
    VokPicture p = White(40, 20);
    VokGraphics g = GraphicsOn(p);
    // The ground is pure blue and the text pure red, so a blend moves light from one channel to
    // the other: coverage 128 of 255 gives about red 128 and blue 127. Green must stay 0, and the
    // sum of red and blue stays at 255 but for a rounding error of 1.
    foreColor(g, 0, 0x0000FF);
    fillRect(g, 0, 0, 40, 20);
    foreColor(g, 0, 0xFF0000);
    setTextSize(g, 0, 14);
    Draw(g, "Sep", 2, 15);
    const PictureInfo info = H().Inspect(p);
    int changed = 0, partial = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const VokColor c = PixelColour(info, x, y);
            // Still the ground colour: the text didn't reach this pixel.
            if (c == 0x0000FF) continue;
            ++changed;
            const int red = static_cast<int>(c >> 16), green = static_cast<int>((c >> 8) & 0xFF),
                      blue = static_cast<int>(c & 0xFF);
            EXPECT_EQ(green, 0) << x << "," << y;
            EXPECT_NEAR(red + blue, 255, 1) << x << "," << y;
            // Counts the pixels that are a mix, where the coverage is neither none nor full.
            partial += (red != 255) ? 1 : 0;
        }
    EXPECT_GT(changed, 20);
#ifndef _WIN32
    EXPECT_GT(partial, 0);  // anti-aliased edges
#endif
    H().Release(g);
    H().Release(p);
}

TEST_F(HostGraphics, TextOutsideThePictureDrawsNothing) {
    VokPicture p = White(10, 10);
    VokGraphics g = GraphicsOn(p);
    // Left of, right of, above and below the 10 x 10 picture, then the extremes of 32 bits, where
    // adding a glyph's offset or advance in 32 bits would overflow and could bring the text back
    // into view.
    for (auto [x, y] :
         {std::pair{-200, 5}, {20, 5}, {0, -20}, {0, 40}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}})
        Draw(g, "Wednesday", x, y);
    EXPECT_EQ(ChangedPixels(H().Inspect(p), kWhite).count, 0);
    H().Release(g);
    H().Release(p);
}

// The font engine keeps every glyph it has loaded, per face, size and
// character: drawing a text again, after the same letters at other sizes and
// in bold, gives the same pixels as the first time.
TEST_F(HostGraphics, TextDrawnAgainAfterOtherSizesIsTheSame) {
    // Starts from a new picture and graphics on each call, so what one call can pass to the next
    // is the font engine's stored glyphs.
    const auto raw = [&](int32_t size, bool isBold) {
        VokPicture p = White(60, 24);
        VokGraphics g = GraphicsOn(p);
        foreColor(g, 0, kInk);
        setTextSize(g, 0, size);
        bold(g, 0, isBold ? 1 : 0);
        Draw(g, "Mo 28", 2, 18);
        const PictureInfo info = H().Inspect(p);
        std::vector<VokColor> pixels;
        for (int32_t y = 0; y < info.height; ++y)
            for (int32_t x = 0; x < info.width; ++x) pixels.push_back(PixelColour(info, x, y));
        H().Release(g);
        H().Release(p);
        return pixels;
    };
    const std::vector<VokColor> first = raw(12, false);
    // Makes sure the text really is on the picture; blank pictures would pass the equality checks
    // below as well.
    EXPECT_GT(std::count_if(first.begin(), first.end(), [](VokColor c) { return c != kWhite; }),
              20);
    const std::vector<VokColor> larger = raw(16, false), heavier = raw(12, true);
    // Size and weight must change the pixels. If they didn't, a stored glyph returned for the
    // wrong size or weight would go unnoticed in the last three checks.
    EXPECT_NE(larger, first);
    EXPECT_NE(heavier, first);
    EXPECT_EQ(raw(12, false), first);
    EXPECT_EQ(raw(16, false), larger);
    EXPECT_EQ(raw(12, true), heavier);
}

// ---- The drawing log --------------------------------------------------------------------

std::string Describe(const host::DrawingCall &c) {
    std::ostringstream out;
    out << "g" << c.graphics << " t" << c.target << " " << c.operation << "(";
    for (size_t k = 0; k < c.arguments.size(); ++k) out << (k ? "," : "") << c.arguments[k];
    // The stream goes back to decimal after the colour; otherwise the picture id that follows
    // would be written in hexadecimal too.
    out << ") #" << std::hex << c.colour << std::dec << " '" << c.text << "' p" << c.picture;
    return out.str();
}

TEST_F(HostGraphics, EveryCallIsLoggedInOrderWithTheColourInForce) {
    VokPicture p = White(10, 10), q = White(3, 3), source = White(1, 1);
    VokGraphics g = GraphicsOn(p), h = GraphicsOn(q);
    // Ids are taken while all the objects are alive. The expected lines are built from them, as
    // the numbers depend on what the host has created before.
    const int64_t gi = H().IdOf(g), hi = H().IdOf(h), pi = H().IdOf(p), qi = H().IdOf(q),
                  si = H().IdOf(source);
    // Begins the log afresh after the set-up, so that the whole log can be compared with the list
    // below.
    H().ClearDrawingCalls();
    VokString jan = Text("Jan"), serif = Text("DejaVu Serif");
    const int64_t jani = H().IdOf(jan);
    line(g, 1, 2, 3, 4);
    foreColor(g, 0, 0xFF0000);
    // Drawn through the other graphics after `g` has turned red, yet logged with colour 0: the
    // fore colour belongs to a graphics, not to the host.
    drawRect(h, 0, 0, 3, 3);
    fillRect(g, 1, 1, 2, 2);
    bold(g, 0, 1);
    setTextSize(g, 0, 10);
    setTextFont(g, 0, serif);
    stringWidth(g, jan);
    drawString(g, jan, 1, 9, 0);
    textAscent(g);
    setOrigin(g, -1, -2);
    int32_t x, y;
    getOrigin(g, &x, &y);
    fillOval(g, 0, 0, 3, 3);
    drawPicture(g, source, 0, 0, 1, 1, 0, 0, 1, 1);
    textSize(g, 0);
    // Has to be kept for the release at the end. Its log line carries the font name that was
    // returned as the text.
    VokString font = textFont(g, 0);
    const std::string G = "g" + std::to_string(gi) + " t" + std::to_string(pi) + " ";
    const std::string Hh = "g" + std::to_string(hi) + " t" + std::to_string(qi) + " ";
    // The order follows the calls above one by one. A setter is logged with the colour in force
    // after it, so graphicsForeColorSetter shows #ff0000 beside its argument 16711680, the same
    // number in decimal. Strings and pictures don't appear among the numbers but in the text and
    // picture fields, and the two addresses passed to REALGetGraphicsOrigin aren't listed at all.
    const std::vector<std::string> expected = {
        G + "RuntimeGraphicsDrawLine(1,2,3,4) #0 '' p0",
        G + "graphicsForeColorSetter(0,16711680) #ff0000 '' p0",
        Hh + "RuntimeGraphicsDrawRect(0,0,3,3) #0 '' p0",
        G + "RuntimeGraphicsFillRect(1,1,2,2) #ff0000 '' p0",
        G + "graphicsBoldSetter(0,1) #ff0000 '' p0",
        G + "graphicsTextSizeSetter(0,10) #ff0000 '' p0",
        G + "graphicsTextFontSetter(0) #ff0000 'DejaVu Serif' p0",
        G + "RuntimeGraphicsStringWidth() #ff0000 'Jan' p0",
        G + "RuntimeGraphicsDrawString(1,9,0) #ff0000 'Jan' p0",
        G + "RuntimeGraphicsTextAscent() #ff0000 '' p0",
        G + "REALSetGraphicsOrigin(-1,-2) #ff0000 '' p0",
        G + "REALGetGraphicsOrigin() #ff0000 '' p0",
        G + "RuntimeGraphicsFillOval(0,0,3,3) #ff0000 '' p0",
        G + "RuntimeGraphicsDrawPicture(0,0,1,1,0,0,1,1) #ff0000 '' p" + std::to_string(si),
        G + "graphicsTextSizeGetter(0) #ff0000 '' p0",
        G + "graphicsTextFontGetter(0) #ff0000 'DejaVu Serif' p0",
    };
    std::vector<std::string> logged;
    for (const auto &c : H().DrawingCalls()) logged.push_back(Describe(c));
    EXPECT_EQ(logged, expected);
    // The service log names the graphics and the object argument by id.
    std::vector<int64_t> drawStringCall;
    // Picks out the arguments of the one RuntimeGraphicsDrawString call made in this test; with
    // several, the last would win.
    for (const auto &c : H().serviceCalls())
        if (c.service == "RuntimeGraphicsDrawString") drawStringCall = c.arguments;
    // This log puts all arguments in one list in call order, with handles as ids: graphics,
    // string, x, y and the final 0.
    EXPECT_EQ(drawStringCall, (std::vector<int64_t>{gi, jani, 1, 9, 0}));
    H().ClearDrawingCalls();
    EXPECT_TRUE(H().DrawingCalls().empty());
    for (VokObject o : {font, jan, serif, g, h, p, q, source}) H().Release(o);
}

// A host made with recordCalls off keeps neither log, draws the same pixels,
// and still counts the pictures drawn.
TEST_F(HostGraphics, HostWithoutCallRecordsDrawsAlikeAndCountsPictures) {
    // Draws the same scene on a given host. White, GraphicsOn and Draw work on the fixture's
    // current host, so `h` must be that host; the handles mean nothing to another one.
    const auto drawAll = [&](host::Host &h) {
        VokPicture p = White(12, 12), source = White(2, 2);
        VokGraphics g = GraphicsOn(p);
        foreColor(g, 0, kInk);
        line(g, 0, 0, 11, 5);
        fillRect(g, 2, 2, 4, 4);
        drawPicture(g, source, 6, 6, 4, 4, 0, 0, 2, 2);
        drawPicture(g, source, 0, 8, 2, 2, 0, 0, 2, 2);
        Draw(g, "Di", 1, 11);
        const PictureInfo info = h.Inspect(p);
        std::vector<VokColor> pixels;
        for (int32_t y = 0; y < info.height; ++y)
            for (int32_t x = 0; x < info.width; ++x) pixels.push_back(PixelColour(info, x, y));
        for (VokObject o : {static_cast<VokObject>(g), p, source}) h.Release(o);
        return pixels;
    };
    // The test counts by difference here, as the count belongs to the host. The second host is new
    // and starts from 0, so there the plain number is compared.
    const uint64_t before = H().PicturesDrawn();
    const std::vector<VokColor> recorded = drawAll(H());
    EXPECT_EQ(H().PicturesDrawn() - before, 2u);
    EXPECT_FALSE(H().DrawingCalls().empty());
    EXPECT_FALSE(H().serviceCalls().empty());

    host::HostConfig quiet;
    quiet.recordCalls = false;
    // The old host is destroyed first. Assigning the new one directly would construct it while the
    // old one still existed, because the right-hand side is evaluated before the pointer lets go
    // of its object.
    host_.reset();  // one host at a time
    host_ = std::make_unique<host::Host>(quiet);
    // The pixels from the recording host are the reference, so leaving out the logs may not change
    // the drawing.
    EXPECT_EQ(drawAll(H()), recorded);
    EXPECT_EQ(H().PicturesDrawn(), 2u);
    EXPECT_TRUE(H().DrawingCalls().empty());
    EXPECT_TRUE(H().serviceCalls().empty());
}

// ---- Bad handles ----------------------------------------------------------------------------

TEST_F(HostGraphics, CallsOnAnythingButALiveGraphicsDrawNothingAndAnswerZero) {
    ExpectAuditProblems();
    VokPicture p = White(4, 4);
    VokGraphics dead = GraphicsOn(p);
    // The variable keeps the old address on purpose: it is the dead handle in the list below, and
    // the host can still tell its id.
    H().Release(dead);
    VokString text = Text("x");
    // Its address is a valid one that the host never gave out as an object.
    int local = 0;
    const std::vector<uint8_t> before = H().Inspect(p).pixels;
    struct Handle {
        VokGraphics graphics;
        std::string problem;
    };
    // Four kinds of wrong handle: none at all, an address the host doesn't know, a released
    // graphics, and a live object of another class. Each has its own wording, which the reported
    // problem must match exactly.
    const std::vector<Handle> handles = {
        {nullptr, "nil handle"},
        {reinterpret_cast<VokGraphics>(&local), "unknown handle"},
        {dead, "dead handle #" + std::to_string(H().IdOf(dead))},
        {p, "handle #" + std::to_string(H().IdOf(p)) + " is a Picture, not a Graphics"},
    };
    for (const Handle &h : handles) {
        // Both logs are emptied for each handle, so the exact comparisons below see the calls of
        // this round alone.
        H().ClearViolations();
        H().ClearDrawingCalls();
        VokGraphics g = h.graphics;
        EXPECT_EQ(line(g, 0, 0, 3, 3), 0);
        fillRect(g, 0, 0, 4, 4);
        foreColor(g, 0, kInk);
        drawPicture(g, p, 0, 0, 4, 4, 0, 0, 4, 4);
        drawString(g, text, 0, 3, 0);
        EXPECT_EQ(stringWidth(g, text), 0);
        EXPECT_EQ(textAscent(g), 0);
        EXPECT_EQ(textSize(g, 0), 0);
        EXPECT_EQ(textFont(g, 0), nullptr);
        // Set to 7 so that the zeros below prove the call writes its results even when the handle
        // is bad.
        int32_t x = 7, y = 7;
        getOrigin(g, &x, &y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        // The same ten services in the order they were called above. A call added or moved there
        // has to be added or moved here too, as the problems are compared in order.
        const std::vector<std::string> services = {
            "RuntimeGraphicsDrawLine",    "RuntimeGraphicsFillRect",   "graphicsForeColorSetter",
            "RuntimeGraphicsDrawPicture", "RuntimeGraphicsDrawString", "RuntimeGraphicsStringWidth",
            "RuntimeGraphicsTextAscent",  "graphicsTextSizeGetter",    "graphicsTextFontGetter",
            "REALGetGraphicsOrigin"};
        std::vector<std::string> expected;
        for (const auto &s : services) expected.push_back(s + ": " + h.problem);
        EXPECT_EQ(H().violations(), expected);
        // Checks the size before the first entry is read. A call on a bad handle is still logged,
        // with 0 as its target since there is no picture behind it.
        ASSERT_EQ(H().DrawingCalls().size(), services.size());
        EXPECT_EQ(H().DrawingCalls()[0].target, 0);
        // The handle that is the picture itself is included here: passing it as a graphics must
        // not draw on it.
        EXPECT_EQ(H().Inspect(p).pixels, before);
    }
    H().Release(text);
    H().Release(p);
    // The reported problems were wanted and are dropped, so the audit that follows shows whether
    // the bad calls did any lasting damage, such as a lost or extra reference.
    H().ClearViolations();
    EXPECT_TRUE(H().AuditProblems().empty());
}

TEST_F(HostGraphics, GraphicsKeepsItsPictureAlive) {
    VokPicture p = White(2, 1);
    VokGraphics g = GraphicsOn(p);
    // One reference is the test's own from NewPicture, the other is held by the graphics.
    EXPECT_EQ(H().RefCount(p), 2);
    // Gives up the test's reference. The picture lives on through the graphics alone, so the
    // handle may still be used until `g` is released, and dies with it.
    H().Release(p);
    foreColor(g, 0, kInk);
    line(g, 0, 0, 0, 0);  // still draws
    EXPECT_EQ(Art(H().Inspect(p), kInkOnWhite), (Rows{"#."}));
    H().Release(g);
    EXPECT_FALSE(H().IsAlive(p));
}

// ---- System colours ------------------------------------------------------------------------

TEST_F(HostGraphics, SystemColoursAreTheButtonColoursAsRgb) {
    // GetSysColor returns red in the lowest byte, while a VokColor has blue there, so the outer
    // bytes change places: 0x030201 becomes 0x010203. Green stays in the middle.
    const auto rgb = [](DWORD bgr) {
        return static_cast<VokColor>(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
    };
    EXPECT_EQ(Service<hostColorFn>("getFillColor")(), rgb(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(Service<hostColorFn>("getDarkBevelColor")(), rgb(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(Service<hostColorFn>("getLightBevelColor")(), rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
}

// ---- The fast rows against the plain per-pixel loops --------------------------------------

// A random picture of any depth, storage, row order and padding, random bytes.
VokPicture RandomPicture(host::Host &h, std::mt19937 &rng, int32_t maxWidth, int32_t maxHeight) {
    static const int32_t kDepths[] = {1, 24, 32};
    PictureRecipe recipe;
    recipe.width = std::uniform_int_distribution<int32_t>(1, maxWidth)(rng);
    recipe.height = std::uniform_int_distribution<int32_t>(1, maxHeight)(rng);
    recipe.depth = kDepths[rng() % 3];
    recipe.storage = rng() % 2 ? PictureStorage::DibSection : PictureStorage::PackedDib;
    recipe.bottomUp = rng() % 2 != 0;
    // Rounds up to whole bytes, which matters for 1-bit pictures: 9 pixels need 2 bytes.
    const int32_t rowBytes = (recipe.width * recipe.depth + 7) / 8;
    // A section's rows are DWORD-aligned; packed rows may carry more padding.
    recipe.stride = recipe.storage == PictureStorage::DibSection || rng() % 3 == 0
                        ? 0
                        : rowBytes + static_cast<int32_t>(rng() % 9);
    // Repeats the host's rule for a stride of 0, rounding up to a multiple of 4, because the pixel
    // vector has to have the size the host will lay out. With 5 pixels of 24 bits, rowBytes is 15
    // and the stride 16.
    const int32_t stride = recipe.stride != 0 ? recipe.stride : ((rowBytes + 3) / 4) * 4;
    recipe.pixels.resize(static_cast<size_t>(stride) * recipe.height);
    for (uint8_t &b : recipe.pixels) b = static_cast<uint8_t>(rng());
    for (uint8_t &b : recipe.colorTable) b = static_cast<uint8_t>(rng());
    return h.NewPicture(recipe);
}

// A new picture with the layout, pixels and colour table of `p`.
VokPicture TwinOf(host::Host &h, VokPicture p) {
    const PictureInfo info = h.Inspect(p);
    PictureRecipe twin;
    twin.width = info.width;
    twin.height = info.height;
    twin.depth = info.depth;
    twin.storage = info.storage;
    twin.bottomUp = info.bottomUp;
    // The real stride as reported, not the 0 the first recipe may have had, so the rows of both
    // pictures start at the same offsets.
    twin.stride = info.stride;
    twin.pixels = info.pixels;
    std::copy(info.colorTable, info.colorTable + 8, twin.colorTable);
    return h.NewPicture(twin);
}

// Two copies of one random target: the fast copy with the source read in
// place against the plain copy with the source read from a copy of its bytes.
TEST_F(HostGraphics, FastPictureCopyWritesThePlainCopysBytes) {
    std::mt19937 rng(20261224);
    // Gives access to the host's objects below the service layer, since the fast and plain
    // routines take canvases and readers rather than handles.
    host::Host::State &s = H().state();
    int fastRows = 0;
    for (int round = 0; round < 600; ++round) {
        VokPicture source = RandomPicture(H(), rng, 300, 6);
        const int32_t depth = H().Inspect(source).depth;
        VokPicture target = RandomPicture(H(), rng, 300, 6);
        const PictureInfo before = H().Inspect(target);
        // Must be made before the first copy, while the target still has its original bytes.
        VokPicture plainTarget = TwinOf(H(), target);
        auto pick = [&](int32_t lo, int32_t hi) {
            return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
        };
        const int32_t width = pick(1, 320), height = pick(1, 8);
        // The source width equals the target width in at least three rounds of four, the shape
        // without horizontal scaling that the fast rows need. The ranges let both rectangles stick
        // out on any side of pictures up to 300 x 6.
        const host::SourceBox box{pick(-8, 300), pick(-3, 6), rng() % 4 ? width : pick(1, 320),
                                  pick(1, 8)};
        const int64_t x = pick(-20, 310), y = pick(-4, 7);
        {
            // The second argument is the object being drawn on. It differs from the source here,
            // so the reader may use the source's bytes where they are.
            const host::PictureReader inPlace(*s.Find(source), s.Find(target));
            EXPECT_FALSE(inPlace.copied());
            host::PixelCanvas canvas(s.Find(target)->picture);
            host::CopyPicturePixels(canvas, inPlace, x, y, width, height, box);
            // Counts the rounds with equal widths and no 1-bit side, whether or not the rectangle
            // meets the target. That is at least 3/4 x 2/3 x 2/3 = 1/3 of them, about 200 of 600,
            // so the limit of 150 leaves room.
            if (box.width == width && depth != 1 && before.depth != 1) ++fastRows;
        }
        {
            // Naming the source as its own target makes the reader take a copy of the bytes, as
            // for a picture drawn into itself. This compares the two ways of reading along with
            // the two ways of writing.
            const host::PictureReader copied(*s.Find(source), s.Find(source));
            EXPECT_TRUE(copied.copied());
            host::PixelCanvas canvas(s.Find(plainTarget)->picture);
            host::CopyPicturePixelsPlain(canvas, copied, x, y, width, height, box);
        }
        ASSERT_EQ(H().Inspect(target).pixels, H().Inspect(plainTarget).pixels)
            << "round " << round << " depths " << depth << " to " << before.depth;
        H().Release(plainTarget);
        H().Release(target);
        H().Release(source);
    }
    EXPECT_GT(fastRows, 150);  // the fast rows did run
    EXPECT_TRUE(H().AuditProblems(true).empty());
}

TEST_F(HostGraphics, FastRunWritesThePlainRunsBytes) {
    std::mt19937 rng(1224);
    host::Host::State &s = H().state();
    for (int round = 0; round < 600; ++round) {
        VokPicture a = RandomPicture(H(), rng, 300, 3);
        const PictureInfo info = H().Inspect(a);
        VokPicture b = TwinOf(H(), a);
        const auto colour = static_cast<VokColor>(rng() & 0xFFFFFF);
        // Pictures are 1 to 3 rows high, so -1 is above them and 3 below: runs on rows that don't
        // exist must write nothing in either routine.
        const int64_t y = std::uniform_int_distribution<int>(-1, 3)(rng);
        const int64_t first = std::uniform_int_distribution<int>(-40, 310)(rng);
        // May lie up to three columns before `first`, which gives empty and reversed runs, or far
        // past the right edge.
        const int64_t last = first + std::uniform_int_distribution<int>(-3, 320)(rng);
        {
            host::PixelCanvas canvas(s.Find(a)->picture);
            canvas.PutRun(y, first, last, colour);
        }
        {
            host::PixelCanvas canvas(s.Find(b)->picture);
            canvas.PutRunPlain(y, first, last, colour);
        }
        ASSERT_EQ(H().Inspect(a).pixels, H().Inspect(b).pixels)
            << "round " << round << " depth " << info.depth;
        H().Release(b);
        H().Release(a);
    }
}

// Font names of every kind: the default face, DejaVu faces in any letter
// case, names no face has (one longer than a short string's inline bytes).
const char *const kTestFonts[] = {"",
                                  "System",
                                  "Serif",
                                  "DejaVu Sans Mono",
                                  "dejavu serif condensed",
                                  "DEJAVU SANS CONDENSED",
                                  "A font no machine has installed anywhere"};
// Texts: digits and words as the calendar draws them, UTF-8, bytes that are
// not UTF-8 (Latin-1), glyphs that overlap or reach below the baseline,
// spaces alone, nothing.
const char *const kTestTexts[] = {"1",
                                  "31",
                                  "December 2026",
                                  "Mo Tu We",
                                  "\xC3\xA9t\xC3\xA9",
                                  "Wg|",
                                  "\xE9t\xE9 \xC4\xD6",
                                  "ffi fj ///",
                                  "   ",
                                  "",
                                  "\xE2\x82\xAC\xF0\x9F\x98\x80"};

// Lines of every slope, points, lines clipped at any side or far off the
// canvas, and coordinates beyond 32 bits (which the fast line hands to the
// plain one).
TEST_F(HostGraphics, FastLineWritesThePlainLinesBytes) {
    std::mt19937 rng(2512);
    host::Host::State &s = H().state();
    auto pick = [&](int64_t lo, int64_t hi) {
        return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
    };
    int drawn = 0;
    for (int round = 0; round < 1500; ++round) {
        VokPicture a = RandomPicture(H(), rng, 90, 70);
        const PictureInfo info = H().Inspect(a);
        VokPicture b = TwinOf(H(), a);
        // How far the second end may lie: 2 to the 40th in one round of ten, else 4000 in one of
        // three, else 100. The first test wins, so round 30 takes the largest reach.
        const int64_t reach = round % 10 == 0 ? int64_t{1} << 40 : round % 3 == 0 ? 4000 : 100;
        // One end near the canvas, so that most lines cross it.
        int64_t x1 = pick(-20, 110), y1 = pick(-20, 90);
        int64_t x2 = pick(-reach, reach), y2 = pick(-reach, reach);
        // Random ends alone would hardly give exact horizontals, verticals, diagonals or points,
        // so these are forced in four of five draws. The diagonal derives y2 from x2 and so
        // reaches beyond 32 bits too when x2 does.
        switch (rng() % 5) {  // horizontal, vertical, diagonal, a point, any
            case 0:
                y2 = y1;
                break;
            case 1:
                x2 = x1;
                break;
            case 2:
                y2 = y1 + (x2 - x1) * (rng() % 2 ? 1 : -1);
                break;
            case 3:
                x2 = x1, y2 = y1;
                break;
            default:
                break;
        }
        const auto colour = static_cast<VokColor>(rng() & 0xFFFFFF);
        {
            host::PixelCanvas canvas(s.Find(a)->picture);
            host::DrawLinePixels(canvas, x1, y1, x2, y2, colour);
        }
        {
            host::PixelCanvas canvas(s.Find(b)->picture);
            host::DrawLinePixelsPlain(canvas, x1, y1, x2, y2, colour);
        }
        const PictureInfo after = H().Inspect(a);
        ASSERT_EQ(after.pixels, H().Inspect(b).pixels)
            << "round " << round << " (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2
            << ") depth " << info.depth;
        // Counts the lines that changed at least one byte. Lines that miss the picture also
        // compare equal, so the total is checked after the loop.
        if (after.pixels != info.pixels) ++drawn;
        H().Release(b);
        H().Release(a);
    }
    EXPECT_GT(drawn, 300);  // lines did cross the pictures
}

TEST_F(HostGraphics, FastTextBlendWritesThePlainBlendsBytes) {
    std::mt19937 rng(2412);
    host::Host::State &s = H().state();
    int blended = 0;
    for (int round = 0; round < 400; ++round) {
        VokPicture a = RandomPicture(H(), rng, 120, 40);
        const PictureInfo info = H().Inspect(a);
        VokPicture b = TwinOf(H(), a);
        // Mostly the calendar's sizes; some negative (nothing drawn), some large.
        const int32_t size = rng() % 8 == 0 ? std::uniform_int_distribution<int32_t>(-3, 90)(rng)
                                            : std::uniform_int_distribution<int32_t>(0, 30)(rng);
        const host::FontRequest font{kTestFonts[rng() % std::size(kTestFonts)], size,
                                     rng() % 2 != 0};
        const std::string text = kTestTexts[rng() % std::size(kTestTexts)];
        const auto colour = static_cast<VokColor>(rng() & 0xFFFFFF);
        // The ranges start left of and above the picture and end right of and below it, so texts
        // are cut at each side or miss it. The pictures are at most 120 x 40.
        const int64_t x = std::uniform_int_distribution<int>(-40, 120)(rng);
        const int64_t y = std::uniform_int_distribution<int>(-5, 60)(rng);
        {
            host::PixelCanvas canvas(s.Find(a)->picture);
            host::DrawTextPixels(canvas, font, text, x, y, colour);
        }
        {
            host::PixelCanvas canvas(s.Find(b)->picture);
            host::DrawTextPixelsPlain(canvas, font, text, x, y, colour);
        }
        const PictureInfo after = H().Inspect(a);
        ASSERT_EQ(after.pixels, H().Inspect(b).pixels) << "round " << round;
        // As with the lines, texts that land outside compare equal without testing the blend, so
        // the ones that changed something are counted.
        if (after.pixels != info.pixels) ++blended;
        H().Release(b);
        H().Release(a);
    }
    EXPECT_GT(blended, 60);  // texts did land on the pictures
}

// A one-row picture of `width` pixels at `depth` whose bytes are `pixels`.
VokPicture RowPicture(host::Host &h, int32_t width, int32_t depth,
                      const std::vector<uint8_t> &pixels) {
    PictureRecipe recipe;
    recipe.width = width;
    recipe.height = 1;
    recipe.depth = depth;
    recipe.pixels = pixels;
    // Cuts or fills up with zeros to the default stride, so callers may pass more bytes than the
    // depth needs: 5 pixels given as 20 bytes are cut to 16 at 24 bits.
    recipe.pixels.resize(static_cast<size_t>(host::DefaultStride(width, depth)));
    return h.NewPicture(recipe);
}

// BlendTextRow over `count` pixels from `first` on, against BlendIn pixel by
// pixel on a twin: the whole rows' bytes, those outside the run included.
void ExpectBlendsLikeBlendIn(host::Host &h, int32_t width, int32_t depth,
                             const std::vector<uint8_t> &pixels,
                             const std::vector<uint8_t> &coverage, int32_t first, int32_t count,
                             VokColor colour) {
    host::Host::State &s = h.state();
    VokPicture fast = RowPicture(h, width, depth, pixels);
    VokPicture plain = RowPicture(h, width, depth, pixels);
    const size_t bytes = static_cast<size_t>(depth) / 8;
    {
        host::PixelCanvas canvas(s.Find(fast)->picture);
        // The fast routine gets a raw pointer to the run's first pixel and does no clipping of its
        // own here: column 3 at 32 bits is byte 12.
        host::BlendTextRow(canvas.Row(0) + static_cast<size_t>(first) * bytes, coverage.data(),
                           count, colour, bytes);
    }
    {
        host::PixelCanvas canvas(s.Find(plain)->picture);
        // Pixels with coverage 0 are left out, so the fast row must leave all their bytes as they
        // were, the fourth one included.
        for (int32_t column = 0; column < count; ++column)
            if (coverage[static_cast<size_t>(column)] != 0)
                canvas.BlendIn(canvas.Row(0), static_cast<size_t>(first + column), colour,
                               coverage[static_cast<size_t>(column)]);
    }
    ASSERT_EQ(h.Inspect(fast).pixels, h.Inspect(plain).pixels)
        << depth << " bits, " << count << " pixels from " << first << ", colour " << colour;
    h.Release(plain);
    h.Release(fast);
}

// Every colour channel, pixel channel and coverage together: a row of 65536
// 32-bit pixels whose channels are i % 256 under coverage i / 256 (fourth
// bytes of every value), for every value of the colour's blue and, with it,
// 256 values each of green and red.
TEST_F(HostGraphics, TextRowBlendsEveryChannelAndCoverageAsBlendIn) {
    // 256 channel values times 256 coverages, one pixel for each pair.
    constexpr int32_t kWidth = 65536;
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * 4), coverage(kWidth);
    for (int32_t i = 0; i < kWidth; ++i) {
        uint8_t *p = &pixels[static_cast<size_t>(i) * 4];
        p[0] = p[1] = p[2] = static_cast<uint8_t>(i);
        p[3] = static_cast<uint8_t>(i * 31 + 7);
        // Pixel 0x1234 has 0x34 in its three channels and coverage 0x12, so the low and high byte
        // of the index run through all pairs.
        coverage[static_cast<size_t>(i)] = static_cast<uint8_t>(i >> 8);
    }
    // The factors 7 and 13 are odd, so modulo 256 green and red also take each value once while
    // blue counts up. The offsets 85 and 170 keep the three channels from moving together.
    for (uint32_t over = 0; over < 256; ++over) {
        const VokColor colour =
            over | (((over * 7 + 85) & 0xFF) << 8) | (((over * 13 + 170) & 0xFF) << 16);
        ExpectBlendsLikeBlendIn(H(), kWidth, 32, pixels, coverage, 0, kWidth, colour);
        if (HasFatalFailure()) return;
    }
}

// Runs of any length (around the vector's four pixels and the sixteen
// columns passed over at once), at any column, 24 and 32 bits, coverage
// empty, full, sparse or any.
TEST_F(HostGraphics, TextRowBlendsRandomRunsAsBlendIn) {
    std::mt19937 rng(20261225);
    auto pick = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    for (int round = 0; round < 3000; ++round) {
        const int32_t depth = rng() % 2 ? 32 : 24;
        // The first 64 rounds take the lengths 1 to 64 one after the other, so no short length
        // depends on chance; after that the length is random up to 300.
        const int32_t count = round < 64 ? round + 1 : pick(1, 300);
        // Up to nine pixels on either side of the run, which shift its start against the vector
        // and show any write outside it.
        const int32_t first = pick(0, 9), width = first + count + pick(0, 9);
        // Four bytes per pixel for both depths; RowPicture cuts off what 24 bits don't need.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * 4);
        for (uint8_t &b : pixels) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> coverage(static_cast<size_t>(count));
        const uint32_t kind = rng() % 5;
        for (uint8_t &c : coverage) {
            const uint32_t r = rng();
            // By kind: nothing covered, all covered, one pixel in eight covered, a third each of
            // none, full and any, or fully random. In the sparse kind sixteen pixels in a row are
            // empty about once in eight (7/8 to the 16th is 0.12), so the skipping of empty
            // columns mixes with real blending.
            c = kind == 0   ? 0
                : kind == 1 ? 255
                : kind == 2 ? (r % 8 == 0 ? static_cast<uint8_t>(r >> 8) : 0)
                : kind == 3 ? (r % 3 == 0   ? 0
                               : r % 3 == 1 ? 255
                                            : static_cast<uint8_t>(r >> 8))
                            : static_cast<uint8_t>(r);
        }
        const auto colour = static_cast<VokColor>(rng() & 0xFFFFFF);
        ExpectBlendsLikeBlendIn(H(), width, depth, pixels, coverage, first, count, colour);
        if (HasFatalFailure()) return;
    }
}

// RenderText (cached glyphs, an image of the box their bitmaps cover, whole
// texts kept and seen through the visible part) against RenderTextPlain
// (every glyph loaded anew, an image of the whole text's reach within the
// visible part): the same coverage at every pixel of the plain image, 0
// wherever RenderText's view does not reach, which lies within the plain
// one. Half the rounds draw a text of the rounds before again through
// another visible part; the rounds run through enough faces, sizes, texts
// and characters to fill the glyph and text caches' tables and coverage
// bounds several times, so that texts are compared across dropped and
// refilled caches; long texts and large sizes take the path that keeps no
// text.
TEST(HostTextEngine, CachedRenderingHasThePlainRenderingsCoverage) {
    std::mt19937 rng(122526);
    auto pick = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    int inked = 0, clipped = 0;
    // Compares one text in both renderings. Its ASSERTs leave just this lambda, so each caller
    // looks at HasFatalFailure afterwards. `round` is there for the messages; the last loops pass
    // a character or a number instead.
    const auto check = [&](const host::FontRequest &font, const std::string &text,
                           const host::PixelBox &visible, int round) {
        const host::TextImage plain = host::RenderTextPlain(font, text, visible);
        const host::TextView fast = host::RenderText(font, text, visible);
        const host::PixelBox &p = plain.box, &f = fast.box;
        ASSERT_EQ(plain.coverage.size(), size_t(p.width) * p.height);
        // A width of 0 means the view has no ink, and its position then says nothing. The plain
        // image must be blank in that case, which the comparison below still checks.
        if (f.width != 0) {
            // The view may be a window into a wider stored image, so its rows can lie further
            // apart than they are wide.
            ASSERT_GE(fast.stride, size_t(f.width));
            ASSERT_TRUE(f.left >= p.left && f.top >= p.top &&
                        f.left + f.width <= p.left + p.width &&
                        f.top + f.height <= p.top + p.height)
                << "round " << round;
            ++inked;
        }
        // The plain box starting at the left or top edge of the visible part is taken as a text
        // cut off there. Cuts on the right or bottom are not counted.
        if (p.width != 0 && (p.left == visible.left || p.top == visible.top)) ++clipped;
        // The fast view laid into an image of the plain box.
        std::vector<uint8_t> seen(plain.coverage.size(), 0);
        // Shifts each row by the distance between the two corners. With a plain box at (10, 5), 20
        // wide, and a view at (12, 6), the view's first row starts at 1 x 20 + 2 = 22. Pixels the
        // view doesn't cover stay 0, as they must be in the plain image.
        for (int32_t y = 0; y < f.height; ++y)
            std::copy_n(
                fast.coverage + size_t(y) * fast.stride, f.width,
                seen.begin() + (ptrdiff_t(f.top - p.top) + y) * p.width + (f.left - p.left));
        const auto wrong = std::mismatch(seen.begin(), seen.end(), plain.coverage.begin()).first;
        // The message turns the index into a column and a row; the width is taken as at least 1 to
        // keep from dividing by zero when the plain box is empty.
        ASSERT_TRUE(wrong == seen.end())
            << "round " << round << " size " << font.size << " at pixel "
            << (wrong - seen.begin()) % std::max(p.width, 1) << ", "
            << (wrong - seen.begin()) / std::max(p.width, 1);
    };

    // What is needed to draw a text again. The visible part is left out because a repeat picks a
    // new one; `large` stays, as it sets the range that part is picked from.
    struct Drawn {
        host::FontRequest font;
        std::string text;
        bool large;
    };
    std::vector<Drawn> recent;
    int again = 0;
    for (int round = 0; round < 3000; ++round) {
        Drawn d;
        // Half the rounds repeat one of the last sixteen texts, so stored results are used again
        // through another window. The first round has nothing to repeat.
        if (!recent.empty() && rng() % 2 == 0) {
            d = recent[rng() % recent.size()];
            ++again;
        } else {
            // One new text in ten is large, from 300 to 1200 with one to three characters when
            // made of random bytes; the rest stay at 140 or less.
            d.large = rng() % 10 == 0;
            d.font = {kTestFonts[rng() % std::size(kTestFonts)],
                      d.large         ? pick(300, 1200)
                      : rng() % 5 < 3 ? pick(0, 24)
                                      : pick(-2, 140),
                      rng() % 2 != 0};
            if (rng() % 4 == 0) {
                d.text = kTestTexts[rng() % std::size(kTestTexts)];
            } else {
                // Printable ASCII and Latin-1 bytes: new glyphs for every
                // size; now and then longer than a kept text.
                const int32_t length = d.large     ? pick(1, 3)
                                       : rng() % 8 ? pick(1, 12)
                                                   : pick(30, 60);
                // Two bytes in three are ASCII without the space, the third is 0xA1 to 0xFF.
                // Strung together like this they are seldom valid UTF-8, so the handling of bytes
                // that aren't is tested too.
                for (int32_t n = length; n > 0; --n)
                    d.text.push_back(
                        static_cast<char>(rng() % 3 ? pick(0x21, 0x7E) : pick(0xA1, 0xFF)));
            }
            recent.push_back(d);
            // Drops the oldest, so that repeats stay close to their first drawing; older texts
            // give way to new ones.
            if (recent.size() > 16) recent.erase(recent.begin());
        }
        // Around the text, clipped on any side, or far from it.
        const int32_t reach = d.large ? 1400 : 200;
        // The box is left, top, width and height. A width or height of 0 can come up and must give
        // an empty result in both renderings.
        check(d.font, d.text,
              {pick(-reach, reach / 2), pick(-reach, reach / 4), pick(0, 2 * reach),
               pick(0, 2 * reach)},
              round);
        if (HasFatalFailure()) return;
    }
    // These limits keep the test from passing on blank or unclipped texts: of 3000 rounds about
    // 1500 are repeats, and the limit is 1200.
    EXPECT_GT(inked, 1200);
    EXPECT_GT(clipped, 250);
    EXPECT_GT(again, 1200);

    // Forty large glyphs in a row, more coverage than the glyph cache keeps,
    // then six hundred small texts, more than the text cache keeps; each
    // drawn twice.
    const host::PixelBox all{-100, -1000, 1300, 1300};
    for (int pass = 0; pass < 2; ++pass) {
        for (char c = 'A'; c < 'A' + 40; ++c) {
            // The second pass asks for the bold face, so its forty glyphs are new ones and push
            // out still more of what is stored.
            check({"DejaVu Serif", 1000, pass != 0}, std::string(1, c), all, c);
            if (HasFatalFailure()) return;
        }
        for (int k = 0; k < 600; ++k) {
            // Here both passes draw the same 600 texts, "0" to "599". By the second pass the early
            // ones have been displaced by later ones and must come out the same when made again.
            check({"System", 9, false}, std::to_string(k), all, k);
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace vok::test
