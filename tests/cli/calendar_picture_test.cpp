// The picture vok calendar saves: the control's surface after the closing
// paint, in control coordinates, as PNG or BMP, enlarged by --scale.
//
// With the frame on, the day cell of column c (1 = Sunday), row r covers
// x 7 + 17 (c - 1) to 24 + 17 (c - 1) and y 32 + 18 (r - 1) to 48 + 18 (r - 1);
// in March 2005 the 31st is in column 5 of row 5 and the 15th in column 3 of
// row 3.
#include <gtest/gtest.h>

#include "bmp_io.h"
#include "cli_test_files.h"
#include "dib.h"
#include "png_io.h"
#include "vok/win32.h"

namespace vok::test {
namespace {

constexpr uint32_t kSelectionOval = 0x4169E1;

// A saved picture's colours, 0x00RRGGBB, top row first.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int32_t x, int32_t y) const {
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }

    // How many pixels of the cell of column c, row r have `colour`.
    int CountInCell(int32_t column, int32_t row, uint32_t colour) const {
        int count = 0;
        const int32_t left = 7 + 17 * (column - 1), top = 32 + 18 * (row - 1);
        for (int32_t y = top; y <= top + 16; ++y)
            for (int32_t x = left; x <= left + 17; ++x) count += At(x, y) == colour;
        return count;
    }
    int Count(uint32_t colour) const {
        int count = 0;
        for (uint32_t p : pixels) count += p == colour;
        return count;
    }
};

Picture FromColours(const cli::ColourImage &image) {
    Picture picture{image.width, image.height, {}};
    for (size_t k = 0; k + 2 < image.bgr.size(); k += 3)
        picture.pixels.push_back(uint32_t(image.bgr[k + 2]) << 16 |
                                 uint32_t(image.bgr[k + 1]) << 8 | image.bgr[k]);
    return picture;
}

// The colour a system colour index stands for, as 0x00RRGGBB.
uint32_t SystemColour(int index) {
    const uint32_t c = GetSysColor(index);
    return (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

// Runs vok calendar on today 2005-03-31 with `words` and -o FILE; returns the
// saved PNG's colours.
Picture Saved(const TempFolder &folder, std::vector<std::string> words,
              const std::string &name = "calendar.png") {
    words.insert(words.begin(), {"calendar", "--today", "2005-03-31", "-o", folder.File(name)});
    VokResult r = RunVok(words);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return FromColours(cli::DecodePng(ReadBytes(folder.File(name)), name));
}

TEST(VokCalendarPicture, IsTheControlInItsOwnCoordinatesWithTheFrame) {
    TempFolder folder;
    Picture p = Saved(folder, {});
    ASSERT_EQ(p.width, 135);
    ASSERT_EQ(p.height, 143);
    const uint32_t dark = SystemColour(COLOR_BTNSHADOW), light = SystemColour(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(p.At(0, 0), dark);
    EXPECT_EQ(p.At(134, 142), dark);
    EXPECT_EQ(p.At(0, 70), dark);
    EXPECT_EQ(p.At(134, 70), dark);
    EXPECT_EQ(p.At(1, 70), light);
    EXPECT_EQ(p.At(70, 1), light);
    // Today, the 31st, is selected; nothing else is.
    EXPECT_GT(p.CountInCell(5, 5, kSelectionOval), 100);
    EXPECT_EQ(p.Count(kSelectionOval), p.CountInCell(5, 5, kSelectionOval));
}

TEST(VokCalendarPicture, ShowsTheSelectionAClickMade) {
    TempFolder folder;
    Picture p = Saved(folder, {"--click", "49,76"});
    EXPECT_GT(p.CountInCell(3, 3, kSelectionOval), 100);
    EXPECT_EQ(p.Count(kSelectionOval), p.CountInCell(3, 3, kSelectionOval));
}

TEST(VokCalendarPicture, ADisabledControlShowsNoSelection) {
    TempFolder folder;
    Picture p = Saved(folder, {"--disabled"});
    EXPECT_EQ(p.Count(kSelectionOval), 0);
}

TEST(VokCalendarPicture, WithoutTheFrameTheContentStartsAtTheCorner) {
    TempFolder folder;
    Picture p = Saved(folder, {"--set", "DrawFrame=false"});
    EXPECT_EQ(p.At(0, 0), 0xFFFFFFu);  // the header's background line
    EXPECT_NE(p.At(134, 142), SystemColour(COLOR_BTNSHADOW));
}

// The tip of the up arrow that steps the year, at (98, 4) with the frame on.
TEST(VokCalendarPicture, TheYearArrowsShowWhileThePointerIsOverTheYear) {
    TempFolder folder;
    const uint32_t titleBar = SystemColour(COLOR_BTNFACE);
    EXPECT_EQ(Saved(folder, {}, "plain.png").At(98, 4), titleBar);
    EXPECT_EQ(Saved(folder, {"--move", "80,8"}, "over.png").At(98, 4), 0x000000u);
    EXPECT_EQ(Saved(folder, {"--move", "80,8", "--exit"}, "left.png").At(98, 4), titleBar);
    EXPECT_EQ(Saved(folder, {"--move", "80,8", "--move", "80,60"}, "away.png").At(98, 4), titleBar);
}

TEST(VokCalendarPicture, ScaleEnlargesEveryPixelToASquare) {
    TempFolder folder;
    Picture one = Saved(folder, {"--click", "49,76"}, "one.png");
    Picture three = Saved(folder, {"--click", "49,76", "--scale", "3"}, "three.png");
    ASSERT_EQ(three.width, 405);
    ASSERT_EQ(three.height, 429);
    ASSERT_EQ(one.pixels.size(), size_t(135 * 143));
    int differing = 0;
    for (int32_t y = 0; y < three.height; ++y)
        for (int32_t x = 0; x < three.width; ++x)
            differing += three.At(x, y) != one.At(x / 3, y / 3);
    EXPECT_EQ(differing, 0);
}

TEST(VokCalendarPicture, SizeSetsTheSurface) {
    TempFolder folder;
    Picture p = Saved(folder, {"--size", "100x60"});
    EXPECT_EQ(p.width, 100);
    EXPECT_EQ(p.height, 60);
    EXPECT_EQ(p.At(0, 0), SystemColour(COLOR_BTNSHADOW));
}

TEST(VokCalendarPicture, BmpKeepsTheSurfaceAsItIs) {
    TempFolder folder;
    Picture png = Saved(folder, {}, "calendar.png");
    VokResult r = RunVok({"calendar", "--today", "2005-03-31", "-o", folder.File("calendar.bmp")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    cli::Dib bmp = cli::DecodeBmp(ReadBytes(folder.File("calendar.bmp")), "calendar.bmp");
    EXPECT_EQ(bmp.width, 135);
    EXPECT_EQ(bmp.height, 143);
    EXPECT_EQ(bmp.depth, 32);
    Picture colours = FromColours(cli::ColourFromDib(bmp));
    EXPECT_EQ(colours.pixels, png.pixels);
}

}  // namespace
}  // namespace vok::test
