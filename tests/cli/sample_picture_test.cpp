// The demo's built-in pictures and the demo table.
#include "sample_picture.h"

#include <gtest/gtest.h>

#include <set>

#include "canvas.h"
#include "demo_entries.h"

namespace vok::test {
namespace {

// Checks the plain facts of the built-in picture. The pixel count is asserted last because it
// follows from the two values before it: stride times height.
TEST(SamplePicture, Is320By200ThirtyTwoBitsBottomUp) {
    cli::Dib sample = cli::SamplePicture();
    EXPECT_EQ(sample.width, 320);
    EXPECT_EQ(sample.height, 200);
    EXPECT_EQ(sample.depth, 32);
    EXPECT_TRUE(sample.bottomUp);
    // 320 pixels of 4 bytes make 1280, already a multiple of four, so the rows need no padding and
    // the store holds 1280 x 200 = 256000 bytes.
    EXPECT_EQ(sample.stride, 1280);
    ASSERT_EQ(sample.pixels.size(), 1280u * 200);
}

TEST(SamplePicture, HasHardEdgesAndMostColours) {
    cli::ColourImage shown = cli::ColourFromDib(cli::SamplePicture());
    auto at = [&](int x, int y) {
        // Indexes the converted image as unpadded rows from the top, three bytes a pixel in blue,
        // green, red order, and hands them back as red, green, blue. Pixel (300, 10) starts at (10
        // x 320 + 300) x 3 = 10500.
        const uint8_t *p = shown.bgr.data() + (size_t(y) * 320 + size_t(x)) * 3;
        return std::vector<uint8_t>{p[2], p[1], p[0]};
    };
    EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{255, 255, 255}));  // white bar at the top left
    EXPECT_EQ(at(300, 10), (std::vector<uint8_t>{0, 0, 0}));     // black bar at the top right
    EXPECT_EQ(at(0, 199), (std::vector<uint8_t>{0, 0, 0}));      // dark end of the grey ramp
    EXPECT_EQ(at(319, 199), (std::vector<uint8_t>{255, 255, 255}));
    // Packing the three bytes into one number lets the set count distinct colours.
    std::set<uint32_t> colours;
    for (size_t i = 0; i < shown.bgr.size(); i += 3)
        colours.insert(uint32_t(shown.bgr[i]) | uint32_t(shown.bgr[i + 1]) << 8 |
                       uint32_t(shown.bgr[i + 2]) << 16);
    EXPECT_GT(colours.size(), 1000u);
}

TEST(SamplePicture, MaskIsOneBitWithSetAndClearPixels) {
    cli::Dib mask = cli::SampleMask();
    EXPECT_EQ(mask.depth, 1);
    EXPECT_EQ(mask.width, 320);
    EXPECT_EQ(mask.height, 200);
    cli::ColourImage shown = cli::ColourFromDib(mask);
    // Reads the blue byte alone, which is enough to tell the white of a set bit from the black of
    // a clear one.
    auto white = [&](int x, int y) { return shown.bgr[(size_t(y) * 320 + size_t(x)) * 3] == 255; };
    EXPECT_TRUE(white(150, 100));  // centre of the disc
    EXPECT_FALSE(white(5, 5));
    EXPECT_TRUE(white(255, 5));  // first stripe
    EXPECT_FALSE(white(265, 5));
}

TEST(SamplePicture, FramedHasAWhiteBorderAroundTheSample) {
    cli::Dib framed = cli::FramedPicture();
    EXPECT_EQ(framed.width, 320 + 2 * cli::kFrameWidth);
    EXPECT_EQ(framed.height, 200 + 2 * cli::kFrameWidth);
    cli::ColourImage shown = cli::ColourFromDib(framed);
    EXPECT_EQ(shown.bgr[0], 255);
    // The byte offset of the sample's pixel (300, 0) after the frame has moved it right and down
    // by kFrameWidth.
    size_t inner =
        (size_t(cli::kFrameWidth) * size_t(framed.width) + size_t(cli::kFrameWidth) + 300) * 3;
    EXPECT_EQ(shown.bgr[inner], 0);  // the sample's black bar
}

TEST(Canvas, TextUsesTheFiveBySevenFont) {
    // Two characters at a pitch of six columns, five for the glyph and one for the gap, fill the
    // 12 columns exactly.
    cli::Canvas canvas(12, 7, {0, 0, 0});
    canvas.Text(0, 0, "I.", 1, {255, 255, 255});
    // 'I' is 0x0E on its first row: columns 1 to 3.
    EXPECT_EQ(canvas.Get(0, 0).red, 0);
    EXPECT_EQ(canvas.Get(1, 0).red, 255);
    EXPECT_EQ(canvas.Get(3, 0).red, 255);
    EXPECT_EQ(canvas.Get(4, 0).red, 0);
    // '.' starts at column 6: its dot is on rows 5 and 6, columns 7 and 8.
    EXPECT_EQ(canvas.Get(7, 6).red, 255);
    EXPECT_EQ(canvas.Get(6, 6).red, 0);
}

TEST(Canvas, LinesIncludeBothEnds) {
    cli::Canvas canvas(5, 5, {0, 0, 0});
    // Drawn from right to left, so a line whose x falls as its y grows is covered: i = 0 checks
    // (4, 0) and i = 4 checks (0, 4).
    canvas.Line(4, 0, 0, 4, {9, 9, 9});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(canvas.Get(4 - i, i).red, 9) << i;
    EXPECT_EQ(canvas.Get(0, 0).red, 0);
}

TEST(DemoTable, EntriesHaveUniqueResultNamesAndNameOnlyDemoInputs) {
    std::set<std::string> ids, inputs;
    // The inputs are named without an extension, while the entries' words carry one, so ".bmp" is
    // added before comparing.
    for (const auto &input : cli::DemoInputs()) inputs.insert(input.name + ".bmp");
    for (const auto &entry : cli::DemoEntries()) {
        // insert() reports false in second when the id is already there, which is how a duplicate
        // shows up.
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
        for (const auto &word : entry.words) {
            // The length test comes first because size() - 4 would wrap around for a shorter word.
            if (word.size() > 4 && word.substr(word.size() - 4) == ".bmp") {
                EXPECT_TRUE(inputs.count(word)) << word;
            }
        }
    }
    EXPECT_TRUE(ids.count("invert"));
    EXPECT_TRUE(ids.count("invert-mask"));
}

}  // namespace
}  // namespace vok::test
