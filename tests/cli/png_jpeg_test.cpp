// PNG and JPEG decoding (of files made here with libpng and libjpeg) and PNG
// encoding: exact colour bytes, and clear errors for cut or damaged files.
#include <gtest/gtest.h>

#include "cli_error.h"
#include "cli_test_files.h"
#include "jpeg_io.h"
#include "png_io.h"

namespace vok::test {
namespace {

using cli::CliError;

// Takes a plain function pointer, so the PNG and JPEG tests share it through the two wrappers
// below, which fix the file name that starts each message.
std::string ErrorOf(void (*decode)(const std::vector<uint8_t> &),
                    const std::vector<uint8_t> &file) {
    try {
        decode(file);
    } catch (const CliError &error) {
        EXPECT_EQ(error.exitCode(), 2);
        return error.what();
    }
    return "(no error)";
}

void DecodePngFile(const std::vector<uint8_t> &file) { cli::DecodePng(file, "in.png"); }
void DecodeJpegFile(const std::vector<uint8_t> &file) { cli::DecodeJpeg(file, "in.jpg"); }

TEST(PngRead, GivesBlueGreenRedTopRowFirst) {
    // 2 x 2 RGB: red, green / blue, (10, 20, 30)
    std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    cli::ColourImage image = cli::DecodePng(MakePng(2, 2, 3, rgb), "in.png");
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    // Each pixel is turned round to blue, green, red, and the rows follow each other without
    // padding: 6 bytes each, 12 in all.
    EXPECT_EQ(image.bgr, (std::vector<uint8_t>{0, 0, 255, 0, 255, 0, 255, 0, 0, 30, 20, 10}));
}

TEST(PngRead, DropsAlphaAndKeepsTheColourBytes) {
    std::vector<uint8_t> rgba = {1, 2, 3, 0, 4, 5, 6, 128};
    cli::ColourImage image = cli::DecodePng(MakePng(2, 1, 4, rgba), "in.png");
    // The first pixel has alpha 0 and still gives 3, 2, 1: colours are neither blended with a
    // background nor scaled by alpha.
    EXPECT_EQ(image.bgr, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
}

TEST(PngRead, EveryTruncationIsReportedAsSuch) {
    std::vector<uint8_t> rgb(3 * 4 * 4);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 37);
    const std::vector<uint8_t> file = MakePng(4, 4, 3, rgb);
    // Starts at 8, the length of the PNG signature, so each cut file is still recognised as a PNG.
    // The last size tried is one byte short of the full file.
    for (size_t size = 8; size < file.size(); ++size) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + long(size));
        EXPECT_EQ(ErrorOf(DecodePngFile, cut), "in.png: truncated PNG file") << "size " << size;
    }
}

TEST(PngRead, ADamagedChunkIsCorrupt) {
    std::vector<uint8_t> file = MakePng(1, 1, 3, {1, 2, 3});
    // The signature takes 8 bytes and the chunk's length and type 4 each, so byte 16 is the first
    // of the width. The checksum error must be reported, not a picture of absurd width.
    file[16] ^= 0xFF;  // inside IHDR: its checksum no longer matches
    EXPECT_EQ(ErrorOf(DecodePngFile, file), "in.png: corrupt PNG file: IHDR: CRC error");
}

TEST(PngWrite, WritesColourBytesAndReadsBack) {
    cli::Dib dib = cli::MakeDib(3, 2, 32, true);
    // This fills the fourth byte of each pixel as well, which has no place in the colours read
    // back.
    for (size_t i = 0; i < dib.pixels.size(); ++i) dib.pixels[i] = uint8_t(i * 11 + 1);
    cli::ColourImage shown = cli::ColourFromDib(dib);
    cli::ColourImage back = cli::DecodePng(cli::EncodePng(dib, "out.png"), "out.png");
    EXPECT_EQ(back.bgr, shown.bgr);
    // The top row on screen is the last stored row of a bottom-up picture.
    EXPECT_EQ(back.bgr[0], dib.pixels[size_t(dib.stride)]);
}

TEST(PngWrite, WritesOneBitThroughItsColourTable) {
    cli::Dib dib = cli::MakeDib(10, 1, 1, false);
    dib.pixels[0] = 0xA0;  // columns 0 and 2 set
    // Each table entry is blue, green, red and a fourth byte. Clear bits take the first entry and
    // set bits the second, so columns 0 and 2 come back as 200, 150, 100.
    dib.colorTable = {10, 20, 30, 0, 200, 150, 100, 0};
    cli::ColourImage back = cli::DecodePng(cli::EncodePng(dib, "out.png"), "out.png");
    ASSERT_EQ(back.bgr.size(), 30u);
    EXPECT_EQ(std::vector<uint8_t>(back.bgr.begin(), back.bgr.begin() + 9),
              (std::vector<uint8_t>{200, 150, 100, 10, 20, 30, 200, 150, 100}));
}

TEST(JpegRead, DecodesGreyExactly) {
    std::vector<uint8_t> grey(16 * 8, 100);
    // A one-channel file still decodes to three bytes per pixel, all equal to the grey value.
    cli::ColourImage image = cli::DecodeJpeg(MakeJpeg(16, 8, 1, grey), "in.jpg");
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 8);
    EXPECT_EQ(image.bgr, std::vector<uint8_t>(16 * 8 * 3, 100));
}

TEST(JpegRead, DecodesColourInBlueGreenRedOrder) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {200, 40, 90});
    cli::ColourImage image = cli::DecodeJpeg(MakeJpeg(16, 16, 3, rgb), "in.jpg");
    ASSERT_EQ(image.bgr.size(), rgb.size());
    // JPEG is lossy; a flat colour at quality 100 comes back within a step or two.
    EXPECT_NEAR(image.bgr[0], 90, 2);
    EXPECT_NEAR(image.bgr[1], 40, 2);
    EXPECT_NEAR(image.bgr[2], 200, 2);
}

TEST(JpegRead, ACutFileIsTruncatedNotGrey) {
    std::vector<uint8_t> rgb(32 * 32 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 13);
    std::vector<uint8_t> file = MakeJpeg(32, 32, 3, rgb);
    // libjpeg by itself just warns about data that ends early and fills in the rest of the
    // picture, so the decoder has to turn that into an error.
    file.resize(file.size() / 2);
    EXPECT_EQ(ErrorOf(DecodeJpegFile, file), "in.jpg: truncated JPEG file");
}

TEST(JpegRead, ABadFrameHeaderIsCorrupt) {
    std::vector<uint8_t> file = MakeJpeg(8, 8, 1, std::vector<uint8_t>(64, 50));
    // The search starts after the two-byte start marker and stops at 0xFF 0xC0, the baseline frame
    // header. Two marker bytes and two length bytes come before the precision, hence the offset 4.
    size_t frame = 2;
    while (frame + 4 < file.size() && !(file[frame] == 0xFF && file[frame + 1] == 0xC0)) ++frame;
    // If the marker was not found, the write below would land outside the header or the file, so
    // the test stops here.
    ASSERT_LT(frame + 4, file.size());
    // Baseline JPEG has 8 bits per sample. The text after "corrupt JPEG file:" is libjpeg's own
    // message, passed on with the value found.
    file[frame + 4] = 7;  // sample precision
    EXPECT_EQ(ErrorOf(DecodeJpegFile, file),
              "in.jpg: corrupt JPEG file: Unsupported JPEG data precision 7");
}

}  // namespace
}  // namespace vok::test
