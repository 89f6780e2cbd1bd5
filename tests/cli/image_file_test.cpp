// Picture files: format by content on input, by extension on output, and the
// depth and row order that decoded PNG and JPEG files are given.
#include "image_file.h"

#include <gtest/gtest.h>

#include "bmp_io.h"
#include "bmp_kinds.h"
#include "cli_error.h"
#include "cli_test_files.h"

namespace vok::test {
namespace {

using cli::ImageFormat;

TEST(ImageFile, RecognisesTheFormatByContentNotByName) {
    TempFolder folder;
    WriteBytes(folder.File("really-a-bmp.png"), HandMadeBmp(2, 2, 24, true));
    // The depth stays 24 although the default for converted pictures is 32, which shows that the
    // file was read as a BMP that keeps its own form.
    cli::Dib dib = cli::LoadPictureFile(folder.File("really-a-bmp.png"), {});
    EXPECT_EQ(dib.depth, 24);

    EXPECT_EQ(cli::SniffImageFormat({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}),
              ImageFormat::Png);
    EXPECT_EQ(cli::SniffImageFormat({0xFF, 0xD8, 0xFF, 0xE0}), ImageFormat::Jpeg);
    EXPECT_EQ(cli::SniffImageFormat({'B', 'M'}), ImageFormat::Bmp);
    EXPECT_EQ(cli::SniffImageFormat({'G', 'I', 'F', '8'}), ImageFormat::Unknown);
    // Empty content must give an answer too, without looking at bytes that are not there.
    EXPECT_EQ(cli::SniffImageFormat({}), ImageFormat::Unknown);
}

// Returns the message of the failed load and checks its exit code on the way. A load that succeeds
// gives "(no error)", so the caller's comparison fails with readable text.
std::string LoadError(const std::string &path) {
    try {
        cli::LoadPictureFile(path, {});
    } catch (const cli::CliError &error) {
        EXPECT_EQ(error.exitCode(), 2);
        return error.what();
    }
    return "(no error)";
}

TEST(ImageFile, NamesTheFileAndTheFault) {
    TempFolder folder;
    // The content begins like a GIF, so the .png name must not get it as far as the PNG decoder.
    WriteBytes(folder.File("photo.png"), {'G', 'I', 'F', '8', '9', 'a'});
    WriteBytes(folder.File("empty.png"), {});
    EXPECT_EQ(LoadError(folder.File("photo.png")),
              folder.File("photo.png") + ": not a PNG, BMP or JPEG file");
    EXPECT_EQ(LoadError(folder.File("empty.png")),
              folder.File("empty.png") + ": not a PNG, BMP or JPEG file");
    // The end of this message is the system's own text for a missing file, which sets it apart
    // from a file that opens but is not a picture.
    EXPECT_EQ(LoadError(folder.File("missing.png")),
              folder.File("missing.png") + ": cannot open: No such file or directory");
}

// The expected row is the first one in memory, not on screen, and includes the padding bytes at
// its end.
struct DepthCase {
    int32_t depth;
    bool bottomUp;
    std::vector<uint8_t> firstStoredRow;
};

class DecodedDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DecodedDepth, PngBecomesTheAskedDepthAndRowOrder) {
    const DepthCase c = GetParam();
    TempFolder folder;
    // 2 x 2: top row white, dark grey; bottom row (200, 10, 20), black.
    WriteBytes(folder.File("in.png"),
               MakePng(2, 2, 3, {255, 255, 255, 60, 60, 60, 200, 10, 20, 0, 0, 0}));
    cli::Dib dib = cli::LoadPictureFile(folder.File("in.png"), {c.depth, c.bottomUp});
    EXPECT_EQ(dib.depth, c.depth);
    EXPECT_EQ(dib.bottomUp, c.bottomUp);
    // With bottomUp the first stored row is the bottom one on screen, so it starts with (200, 10,
    // 20) as blue, green, red: 20, 10, 200. At 24 bits two pixels take 6 bytes and the row is
    // padded to 8.
    EXPECT_EQ(std::vector<uint8_t>(dib.pixels.begin(), dib.pixels.begin() + dib.stride),
              c.firstStoredRow);
}

// In the 1-bit cases the leftmost pixel is the highest bit: the top row, white then dark grey,
// gives 0x80, and the bottom row, with two dark pixels, gives 0x00. Each row is still 4 bytes
// long.
INSTANTIATE_TEST_SUITE_P(
    DepthsAndOrders, DecodedDepth,
    ::testing::Values(DepthCase{32, true, {20, 10, 200, 0, 0, 0, 0, 0}},
                      DepthCase{32, false, {255, 255, 255, 0, 60, 60, 60, 0}},
                      DepthCase{24, true, {20, 10, 200, 0, 0, 0, 0, 0}},
                      DepthCase{24, false, {255, 255, 255, 60, 60, 60, 0, 0}},
                      // 1 bit: white where the luminance is at least half; (200, 10, 20) is dark.
                      DepthCase{1, true, {0x00, 0, 0, 0}}, DepthCase{1, false, {0x80, 0, 0, 0}}));

// A BMP that cannot keep its form (here 8 bits) is converted as --depth and
// --top-down ask, like PNG and JPEG.
TEST(ImageFile, AConvertedBmpTakesTheAskedDepthAndRowOrder) {
    TempFolder folder;
    // Colours are written as red, green, blue from the top row on, so 0xC80A14 is stored as 0x14,
    // 0x0A, 0xC8.
    const TestPicture picture{2, 2, {0xC80A14, 0xFFFFFF, 0x3C3C3C, 0x000000}};
    const BmpKind kind{"8-bit", 40, 8, 0, 0, 0, 0, 0, true};
    WriteBytes(folder.File("in.bmp"), WriteBmpKind(kind, picture));
    cli::Dib dib = cli::LoadPictureFile(folder.File("in.bmp"), {24, false});
    EXPECT_EQ(dib.depth, 24);
    EXPECT_FALSE(dib.bottomUp);
    // Six bytes cover the two pixels of the row; the padding after them is left out of the
    // comparison.
    EXPECT_EQ(std::vector<uint8_t>(dib.pixels.begin(), dib.pixels.begin() + 6),
              (std::vector<uint8_t>{0x14, 0x0A, 0xC8, 0xFF, 0xFF, 0xFF}));
    // With nothing asked for, the same file is converted to 32 bits, the default that JPEG files
    // get as well.
    EXPECT_EQ(cli::LoadPictureFile(folder.File("in.bmp"), {}).depth, 32);
}

TEST(ImageFile, JpegLoadsAsThirtyTwoBitsBottomUpByDefault) {
    TempFolder folder;
    WriteBytes(folder.File("photo.jpg"), MakeJpeg(3, 2, 1, std::vector<uint8_t>(6, 100)));
    cli::Dib dib = cli::LoadPictureFile(folder.File("photo.jpg"), {});
    EXPECT_EQ(dib.depth, 32);
    EXPECT_TRUE(dib.bottomUp);
    // Three pixels of 4 bytes make 12, already a multiple of four, so there is no padding.
    EXPECT_EQ(dib.stride, 12);
    // The one grey value is repeated for blue, green and red, and the fourth byte is 0.
    EXPECT_EQ(std::vector<uint8_t>(dib.pixels.begin(), dib.pixels.begin() + 4),
              (std::vector<uint8_t>{100, 100, 100, 0}));
}

TEST(ImageFile, OutputFormatComesFromTheExtension) {
    EXPECT_EQ(cli::OutputFormatFor("a/out.bmp"), ImageFormat::Bmp);
    EXPECT_EQ(cli::OutputFormatFor("OUT.PNG"), ImageFormat::Png);
    EXPECT_EQ(cli::OutputFormatFor("out.jpg"), ImageFormat::Jpeg);
    EXPECT_EQ(cli::OutputFormatFor("Out.JPEG"), ImageFormat::Jpeg);
    // These names have another extension, none, a dot in the folder part alone, a near miss, or
    // just a dash. Each must be refused, so a dot before the last slash does not count as an
    // extension.
    for (const char *name : {"out.gif", "out", "dir.png/out", "out.jpe", "-"}) {
        try {
            cli::OutputFormatFor(name);
            // Reached when nothing was thrown; without it an accepted name would pass unnoticed.
            ADD_FAILURE() << name << " was accepted";
        } catch (const cli::CliError &error) {
            EXPECT_EQ(error.exitCode(), 2);
            EXPECT_EQ(std::string(error.what()),
                      std::string(name) +
                          ": unknown output format (use a .bmp, .png, .jpg or .jpeg file name)");
        }
    }
}

TEST(ImageFile, SavesBmpAsTheDibIs) {
    TempFolder folder;
    const std::vector<uint8_t> file = HandMadeBmp(3, 2, 1, false);
    cli::Dib dib = cli::DecodeBmp(file, "in.bmp");
    cli::SavePictureFile(folder.File("out.bmp"), dib);
    // The whole file must match, headers and colour table included, so decoding and saving may not
    // convert a 1-bit picture on the way.
    EXPECT_EQ(ReadBytes(folder.File("out.bmp")), file);
}

}  // namespace
}  // namespace vok::test
