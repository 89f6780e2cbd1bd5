// Broken BMP files of the converted kinds (bad RLE streams, palettes, masks,
// headers) fail with exit 2 and a message that names the fault; the RLE
// escapes (end of line, end of bitmap, delta, absolute runs) place pixels
// where the file format says.
#include <gtest/gtest.h>

#include "bmp_io.h"
#include "bmp_kinds.h"
#include "cli_error.h"

namespace vok::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The values after the label are the info header's size, the bits per pixel and the compression
// code: 0 for plain rows, 1 for RLE8, 2 for RLE4 and 3 for bit masks. The red, green and blue
// masks follow. RawBmp builds a file from such a kind, a width, a height, a number of palette
// entries and the pixel bytes.
const BmpKind kRle8{"RLE8", 40, 8, 1, 0, 0, 0, 0, true};
const BmpKind kRle4{"RLE4", 40, 4, 2, 0, 0, 0, 0, true};
const BmpKind k8Bit{"8-bit", 40, 8, 0, 0, 0, 0, 0, true};
// The masks give red the top 5 bits, green the middle 6 and blue the low 5, filling 16 bits
// without a gap or an overlap.
const BmpKind kMasks16{"565", 40, 16, 3, 0xF800, 0x07E0, 0x001F, 0, true};

// Overwrites four bytes in little-endian order, as BMP headers store numbers. The file is taken by
// value, so the change is made in a copy. The offsets used below are 10 for the start of the
// pixels, 18 for the width, 30 for the compression and 46 for the number of palette entries. All
// four bytes must lie inside the file.
Bytes WithU32(Bytes file, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(v >> (8 * i));
    return file;
}
// Meant for sizes below the file's own, since resize would fill a longer one with zeros.
Bytes Cut(Bytes file, size_t size) {
    file.resize(size);
    return file;
}
// One 16-bit pixel takes 2 bytes, and the other 2 pad the row to a multiple of four.
Bytes WithMasks(uint32_t red, uint32_t green, uint32_t blue) {
    return RawBmp({"masks", 40, 16, 3, red, green, blue, 0, true}, 1, 1, 0, {0, 0, 0, 0});
}
// The 12-byte header marks the OS/2 form, which keeps width and height as 16-bit numbers. Writing
// 0x00010000 at offset 18 thus sets the width to 0 and the height to 1.
Bytes Os2(int32_t depth, uint32_t entries, Bytes pixels) {
    return RawBmp({"OS/2", 12, depth, 0, 0, 0, 0, 0, true}, 2, 1, entries, pixels);
}

// Gives the message of the failure, or "(no error)" when the file decodes, so that an accepted
// file fails the comparison. An exception of another type is not caught and fails the test by
// itself.
std::string DecodeError(const Bytes &file) {
    try {
        cli::DecodeBmp(file, "x.bmp");
    } catch (const cli::CliError &error) {
        EXPECT_EQ(error.exitCode(), 2);
        return error.what();
    }
    return "(no error)";
}

struct BrokenFile {
    // Printed only when a case fails; the test compares just the message.
    const char *what;
    Bytes file;
    const char *message;
};

class BmpBroken : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(BmpBroken, FailsWithItsMessage) {
    EXPECT_EQ(DecodeError(GetParam().file), GetParam().message) << GetParam().what;
}

// Rows in the messages count from 0 in stream order. Three ends of line put the run of 5 in row 3,
// where only 4 pixels fit. A delta of 4 after one pixel reaches column 5 of 4, and a delta of 3
// rows leaves a picture 2 rows high. In RLE4, 0x19 paints indices 1 and 9 in turn, so the second
// nibble breaks the palette of 4. An absolute run of 3 bytes needs a padding byte, so a stream
// ending without it is truncated.
INSTANTIATE_TEST_SUITE_P(
    RunLengths, BmpBroken,
    ::testing::Values(
        BrokenFile{"run past the row", RawBmp(kRle8, 4, 4, 4, {0, 0, 0, 0, 0, 0, 5, 1, 0, 1}),
                   "x.bmp: RLE8 run past the end of row 3"},
        BrokenFile{"absolute run past the row",
                   RawBmp(kRle8, 4, 1, 4, {2, 1, 0, 3, 1, 2, 3, 0, 0, 1}),
                   "x.bmp: RLE8 absolute run past the end of row 0"},
        BrokenFile{"RLE4 run past the row", RawBmp(kRle4, 3, 2, 4, {0, 0, 4, 0x12, 0, 1}),
                   "x.bmp: RLE4 run past the end of row 1"},
        BrokenFile{"delta past the row", RawBmp(kRle8, 4, 2, 4, {1, 1, 0, 2, 4, 0, 0, 1}),
                   "x.bmp: RLE8 delta past the end of row 0"},
        BrokenFile{"delta past the last row", RawBmp(kRle8, 4, 2, 4, {0, 2, 0, 3, 0, 1}),
                   "x.bmp: RLE8 delta past the last row"},
        BrokenFile{"run after the last row", RawBmp(kRle8, 2, 1, 4, {2, 1, 0, 0, 1, 1, 0, 1}),
                   "x.bmp: RLE8 data past the last row"},
        BrokenFile{"index beyond the palette", RawBmp(kRle8, 4, 1, 4, {1, 0, 1, 9, 0, 1}),
                   "x.bmp: RLE8 colour index 9 beyond the palette of 4 entries in row 0"},
        BrokenFile{"RLE4 second nibble beyond the palette", RawBmp(kRle4, 4, 1, 4, {2, 0x19, 0, 1}),
                   "x.bmp: RLE4 colour index 9 beyond the palette of 4 entries in row 0"},
        BrokenFile{"absolute index beyond the palette",
                   RawBmp(kRle4, 4, 1, 4, {0, 3, 0x12, 0x50, 0, 1}),
                   "x.bmp: RLE4 colour index 5 beyond the palette of 4 entries in row 0"},
        BrokenFile{"data stops in the picture", RawBmp(kRle8, 2, 2, 4, {2, 1, 0, 0}),
                   "x.bmp: truncated BMP file"},
        BrokenFile{"absolute run cut", RawBmp(kRle8, 4, 1, 4, {0, 4, 1, 2}),
                   "x.bmp: truncated BMP file"},
        BrokenFile{"absolute run without its padding", RawBmp(kRle8, 4, 1, 4, {0, 3, 1, 2, 3}),
                   "x.bmp: truncated BMP file"},
        BrokenFile{"delta cut", RawBmp(kRle8, 4, 1, 4, {0, 2}), "x.bmp: truncated BMP file"},
        BrokenFile{"RLE8 with 4 bits", RawBmp({"", 40, 4, 1, 0, 0, 0, 0, true}, 1, 1, 2, {0, 1}),
                   "x.bmp: corrupt BMP file: RLE8 compression with 4 bits"},
        BrokenFile{"RLE4 with 8 bits", RawBmp({"", 40, 8, 2, 0, 0, 0, 0, true}, 1, 1, 2, {0, 1}),
                   "x.bmp: corrupt BMP file: RLE4 compression with 8 bits"}));

// A palette count of 0 claims all 256 entries: 54 + 1024 bytes run past the pixels, which begin
// after only 4 entries. An OS/2 pixel offset of 26 is the end of both headers and leaves the
// palette no room. Mask 0xF00F has a gap, 0x10000 needs a 17th bit, and 0xFF00 and 0x0FF0 share
// 0x0F00. The cut at 60 falls inside the green mask, as the masks start at 54.
INSTANTIATE_TEST_SUITE_P(
    PalettesMasksHeaders, BmpBroken,
    ::testing::Values(
        BrokenFile{"8-bit index beyond the palette",
                   RawBmp(k8Bit, 2, 2, 4, {1, 2, 0, 0, 3, 7, 0, 0}),
                   "x.bmp: 8-bit colour index 7 beyond the palette of 4 entries in row 1"},
        BrokenFile{"table of 300 entries", RawBmp(k8Bit, 1, 1, 300, {0, 0, 0, 0}),
                   "x.bmp: corrupt BMP file: colour table of 300 entries"},
        BrokenFile{"full table claimed, 4 entries given",
                   WithU32(RawBmp(k8Bit, 1, 1, 4, {0, 0, 0, 0}), 46, 0),
                   "x.bmp: corrupt BMP file: colour table overlaps the pixels"},
        BrokenFile{"rows cut", RawBmp(k8Bit, 2, 2, 4, {1, 2, 0, 0, 3}),
                   "x.bmp: truncated BMP file"},
        BrokenFile{"JPEG inside", WithU32(RawBmp(k8Bit, 1, 1, 4, {0, 0, 0, 0}), 30, 4),
                   "x.bmp: unsupported BMP compression 4 (JPEG)"},
        BrokenFile{"PNG inside", WithU32(RawBmp(k8Bit, 1, 1, 4, {0, 0, 0, 0}), 30, 5),
                   "x.bmp: unsupported BMP compression 5 (PNG)"},
        BrokenFile{"unknown compression", WithU32(RawBmp(k8Bit, 1, 1, 4, {0, 0, 0, 0}), 30, 11),
                   "x.bmp: unsupported BMP compression 11"},
        BrokenFile{"depth 2", RawBmp({"", 40, 2, 0, 0, 0, 0, 0, true}, 1, 1, 4, {0, 0, 0, 0}),
                   "x.bmp: unsupported BMP depth 2 (vok reads 1, 4, 8, 16, 24 and 32 bits)"},
        BrokenFile{"masks with 24 bits",
                   RawBmp({"", 40, 24, 3, 0xFF, 0xFF00, 0xFF0000, 0, true}, 1, 1, 0, {0, 0, 0, 0}),
                   "x.bmp: corrupt BMP file: bit masks with 24 bits"},
        BrokenFile{"mask in two runs", WithMasks(0xF00F, 0x07E0, 0x0010),
                   "x.bmp: corrupt BMP file: red mask 0x0000F00F not one run of bits"},
        BrokenFile{"mask beyond 16 bits", WithMasks(0xF800, 0x07E0, 0x10000),
                   "x.bmp: corrupt BMP file: blue mask 0x00010000 wider than 16 bits"},
        BrokenFile{"overlapping masks", WithMasks(0xFF00, 0x0FF0, 0x000F),
                   "x.bmp: corrupt BMP file: green mask 0x00000FF0 overlaps another mask"},
        BrokenFile{"no mask bits", WithMasks(0, 0, 0),
                   "x.bmp: corrupt BMP file: bit masks all zero"},
        BrokenFile{"masks cut", Cut(RawBmp(kMasks16, 1, 1, 0, {}), 60),
                   "x.bmp: truncated BMP file"},
        BrokenFile{"masks claimed in a 44-byte header",
                   RawBmp({"", 44, 16, 3, 0, 0, 0, 0, true}, 1, 1, 0, {0, 0, 0, 0}),
                   "x.bmp: corrupt BMP file: header size 44"},
        BrokenFile{"OS/2 16 bits", Os2(16, 0, {0, 0, 0, 0}),
                   "x.bmp: unsupported BMP depth 16 (vok reads 1, 4, 8 and 24 bits with an OS/2 "
                   "header)"},
        BrokenFile{"OS/2 width 0", WithU32(Os2(24, 0, {0, 0, 0, 0}), 18, 0x00010000),
                   "x.bmp: corrupt BMP file: width 0"},
        BrokenFile{"OS/2 no room for the palette", WithU32(Os2(8, 2, {0, 0, 0, 0}), 10, 26),
                   "x.bmp: corrupt BMP file: colour table overlaps the pixels"},
        BrokenFile{"OS/2 index beyond a short palette", Os2(8, 2, {1, 2, 0, 0}),
                   "x.bmp: 8-bit colour index 2 beyond the palette of 2 entries in row 0"}));

// Entry i of RawBmp's palette shows 0x10 * i in every channel.
Bytes Grey(std::initializer_list<uint8_t> indices) {
    Bytes bgr;
    // Index 5 becomes three bytes of 0x50, equal in each channel, so the order of the channels
    // cannot matter. Indices up to 15 fit in a byte; 16 would wrap round to 0 and look like entry
    // 0.
    for (uint8_t i : indices) bgr.insert(bgr.end(), 3, uint8_t(0x10 * i));
    return bgr;
}

// The stream holds the lower row first and the expected colours the upper one, so the two rows
// trade places. In the delta case one pixel of index 1 is followed by a move of 2 right and 1 down
// in the stream, which lands in the last column of the upper row. The pixels passed over show
// entry 0.
struct RleCase {
    const char *what;
    BmpKind kind;
    // A count byte above 0 repeats the byte after it. After a 0 comes an escape: 0 ends the line,
    // 1 ends the bitmap, 2 is a delta of two bytes, and 3 or more is an absolute run padded to an
    // even number of bytes. So 0, 3, 4, 5, 6, 0 writes three pixels and skips the last 0, while in
    // RLE4 three pixels fill two bytes, 0x45 and 0x60, and need no padding.
    Bytes stream;
    Bytes shown;  // colours, the top row first
};

class BmpRle : public ::testing::TestWithParam<RleCase> {};

TEST_P(BmpRle, PlacesEveryPixel) {
    const RleCase &c = GetParam();
    // Every case shares the 4 x 2 size and a palette of 16 entries, so any RLE4 nibble is a valid
    // index and a failure can come only from the placing of pixels.
    const cli::Dib dib = cli::DecodeBmp(RawBmp(c.kind, 4, 2, 16, c.stream), "rle.bmp");
    // Comparing colours rather than indices also takes the palette lookup and the order of the
    // rows into the check. The expected list has 24 bytes, three for each of the 8 pixels, so a
    // pixel missing from the result fails as well.
    EXPECT_EQ(cli::ColourFromDib(dib).bgr, c.shown) << c.what;
}

// 4 x 2 pictures, bottom-up: the stream's first row is the lower one.
INSTANTIATE_TEST_SUITE_P(Escapes, BmpRle,
                         ::testing::Values(RleCase{"encoded runs and end of line",
                                                   kRle8,
                                                   {4, 3, 0, 0, 2, 5, 2, 6, 0, 1},
                                                   Grey({5, 5, 6, 6, 3, 3, 3, 3})},
                                           RleCase{"early end of line and of bitmap leave entry 0",
                                                   kRle8,
                                                   {1, 7, 0, 0, 2, 9, 0, 1},
                                                   Grey({9, 9, 0, 0, 7, 0, 0, 0})},
                                           RleCase{"delta skips right and down",
                                                   kRle8,
                                                   {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
                                                   Grey({0, 0, 0, 2, 1, 0, 0, 0})},
                                           RleCase{"odd absolute run and its padding",
                                                   kRle8,
                                                   {0, 3, 4, 5, 6, 0, 1, 8, 0, 0, 0, 4, 1, 2, 3, 4,
                                                    0, 1},
                                                   Grey({1, 2, 3, 4, 4, 5, 6, 8})},
                                           RleCase{"RLE4 runs alternate the two nibbles",
                                                   kRle4,
                                                   {3, 0x12, 0, 0, 4, 0xAB, 0, 1},
                                                   Grey({10, 11, 10, 11, 1, 2, 1, 0})},
                                           RleCase{"RLE4 absolute runs of odd and even length",
                                                   kRle4,
                                                   {0, 3, 0x45, 0x60, 0, 0, 0, 4, 0x12, 0x34, 0, 1},
                                                   Grey({1, 2, 3, 4, 4, 5, 6, 0})},
                                           RleCase{"data may stop after the last end of line",
                                                   kRle8,
                                                   {4, 1, 0, 0, 4, 2, 0, 0},
                                                   Grey({2, 2, 2, 2, 1, 1, 1, 1})}));

}  // namespace
}  // namespace vok::test
