// BMP files: what is read keeps depth, row order and every row byte, what is
// written reads back byte for byte, and broken files fail with one clear
// message instead of a crash.
#include "bmp_io.h"

#include <gtest/gtest.h>

#include "cli_error.h"
#include "cli_test_files.h"

namespace vok::test {
namespace {

using cli::CliError;
using cli::DecodeBmp;
using cli::EncodeBmp;

// The height is positive in both row orders. A top-down picture is marked by bottomUp alone, and
// the test expects the decoded Dib to follow the same rule.
struct RoundTripCase {
    int32_t width, height, depth;
    bool bottomUp;
};

class BmpRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The last check compares whole files, so a header field or padding byte lost between decoding and
// encoding fails here even when the picture itself is right.
TEST_P(BmpRoundTrip, ReadThenWriteGivesTheSameFile) {
    const RoundTripCase c = GetParam();
    const std::vector<uint8_t> file = HandMadeBmp(c.width, c.height, c.depth, c.bottomUp);
    cli::Dib dib = DecodeBmp(file, "in.bmp");
    EXPECT_EQ(dib.width, c.width);
    EXPECT_EQ(dib.height, c.height);
    EXPECT_EQ(dib.depth, c.depth);
    EXPECT_EQ(dib.bottomUp, c.bottomUp);
    // Rows are rounded up to 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16, 13
    // pixels of 1 bit take 2 bytes and a stride of 4.
    EXPECT_EQ(dib.stride, AlignedStride(c.width, c.depth));
    EXPECT_EQ(EncodeBmp(dib), file);
}

// Widths chosen so that every depth has padding bytes at the end of its rows.
INSTANTIATE_TEST_SUITE_P(
    EveryDepthAndRowOrder, BmpRoundTrip,
    ::testing::Values(RoundTripCase{13, 5, 1, true}, RoundTripCase{13, 5, 1, false},
                      RoundTripCase{5, 3, 24, true}, RoundTripCase{5, 3, 24, false},
                      RoundTripCase{3, 4, 32, true}, RoundTripCase{3, 4, 32, false},
                      RoundTripCase{1, 1, 24, true}));

TEST(BmpRead, KeepsPixelBytesInStorageOrderWithPadding) {
    // 2 x 2, 24 bits: stride 8, so bytes 6 and 7 of each row are padding.
    std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 0xEE, 0xEF, 7, 8, 9, 10, 11, 12, 0xFE, 0xFF};
    cli::Dib dib = DecodeBmp(HandMadeBmp(2, 2, 24, true, pixels), "in.bmp");
    // The padding is non-zero, so a reader that clears or skips it fails this comparison.
    EXPECT_EQ(dib.pixels, pixels);
    EXPECT_EQ(dib.StoredRow(0), 1);  // bottom-up: the top row on screen is stored last
}

TEST(BmpRead, KeepsTheOneBitColourTable) {
    // Eight 1-bit pixels fill the single byte 0xA5; the three zeros pad the row to 4 bytes.
    std::vector<uint8_t> file = HandMadeBmp(8, 1, 1, true, {0xA5, 0, 0, 0});
    const uint8_t table[8] = {10, 20, 30, 0, 40, 50, 60, 0};
    // The table starts right after the 14-byte file header and the 40-byte info header. Its two
    // entries take 4 bytes each, which is why 8 bytes are replaced.
    std::copy(table, table + 8, file.begin() + 54);
    cli::Dib dib = DecodeBmp(file, "in.bmp");
    EXPECT_EQ(std::vector<uint8_t>(dib.colorTable.begin(), dib.colorTable.end()),
              std::vector<uint8_t>(table, table + 8));
    EXPECT_EQ(EncodeBmp(dib), file);
}

TEST(BmpRead, AcceptsStandardBitFieldsForThirtyTwoBits) {
    std::vector<uint8_t> file = HandMadeBmp(1, 1, 32, true, {1, 2, 3, 4});
    file[30] = 3;  // BI_BITFIELDS, masks follow the 40-byte header
    // Read as little-endian words these are 0x00FF0000, 0x0000FF00 and 0x000000FF, the usual
    // places of red, green and blue, so the pixel bytes need no conversion.
    const uint8_t masks[12] = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    file.insert(file.begin() + 54, masks, masks + 12);
    // The pixel offset has to move with the 12 inserted bytes, or it would still point at the
    // masks. 66 fits in the low byte of the field.
    file[10] = 54 + 12;
    cli::Dib dib = DecodeBmp(file, "in.bmp");
    EXPECT_EQ(dib.pixels, (std::vector<uint8_t>{1, 2, 3, 4}));
}

// Gives the message of the failed read. An accepted file gives "(no error)", which equals no
// expected message, so the caller's comparison reports it. An exception of another type is not
// caught and fails the test.
std::string DecodeError(const std::vector<uint8_t> &file) {
    try {
        DecodeBmp(file, "bad.bmp");
    } catch (const CliError &error) {
        EXPECT_EQ(error.exitCode(), 2);
        return error.what();
    }
    return "(no error)";
}

TEST(BmpRead, EveryTruncationFailsCleanly) {
    const std::vector<uint8_t> file = HandMadeBmp(5, 3, 24, true);
    // The whole file has 54 + 3 * 16 = 102 bytes, so the cuts run from 0 to 101 bytes. The longest
    // one lacks a single padding byte and must still be refused.
    for (size_t size = 0; size < file.size(); ++size) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + long(size));
        std::string message = DecodeError(cut);
        EXPECT_EQ(message, "bad.bmp: truncated BMP file") << "size " << size;
    }
}

// One overwrite of a valid 5 x 3, 24-bit file. The length stays the same, and offset plus the
// number of bytes must stay inside the file because the copy checks no bounds.
struct CorruptCase {
    const char *what;
    size_t offset;               // byte of the file to change
    std::vector<uint8_t> bytes;  // written there, little-endian
    // The complete text is compared, including the "bad.bmp" that DecodeError passes as the file
    // name.
    const char *message;
};

class BmpCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(BmpCorrupt, FailsWithItsMessage) {
    std::vector<uint8_t> file = HandMadeBmp(5, 3, 24, true);
    const CorruptCase &c = GetParam();
    std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + long(c.offset));
    EXPECT_EQ(DecodeError(file), c.message) << c.what;
}

// The offsets are those of the file's fields: 10 pixel offset, 14 header size, 18 width, 22
// height, 28 depth, 30 compression. With header size 12 the same bytes are read in the shorter
// layout, whose depth sits at 24. There lies the upper half of the 32-bit height 3, hence "depth
// 0".
INSTANTIATE_TEST_SUITE_P(
    Headers, BmpCorrupt,
    ::testing::Values(
        CorruptCase{"7 bits",
                    28,
                    {7, 0},
                    "bad.bmp: unsupported BMP depth 7 (vok reads 1, 4, 8, 16, 24 and 32 bits)"},
        CorruptCase{"8 bits without a colour table",
                    28,
                    {8, 0},
                    "bad.bmp: corrupt BMP file: colour table overlaps the pixels"},
        CorruptCase{"run-length compression of 24 bits",
                    30,
                    {1, 0, 0, 0},
                    "bad.bmp: corrupt BMP file: RLE8 compression with 24 bits"},
        CorruptCase{"zero width", 18, {0, 0, 0, 0}, "bad.bmp: corrupt BMP file: width 0"},
        CorruptCase{
            "negative width", 18, {0xFF, 0xFF, 0xFF, 0xFF}, "bad.bmp: corrupt BMP file: width -1"},
        CorruptCase{"zero height", 22, {0, 0, 0, 0}, "bad.bmp: corrupt BMP file: height 0"},
        CorruptCase{"most negative height",
                    22,
                    {0, 0, 0, 0x80},
                    "bad.bmp: corrupt BMP file: height -2147483648"},
        CorruptCase{"huge picture",
                    18,
                    {0xFF, 0xFF, 0xFF, 0x7F},
                    "bad.bmp: BMP picture too large (2147483647 x 3)"},
        CorruptCase{"tiny header", 14, {16, 0, 0, 0}, "bad.bmp: corrupt BMP file: header size 16"},
        CorruptCase{"OS/2 header size in a 40-byte header, depth 0",
                    14,
                    {12, 0, 0, 0},
                    "bad.bmp: unsupported BMP depth 0 (vok reads 1, 4, 8 and 24 bits with an OS/2 "
                    "header)"},
        CorruptCase{"pixels inside the header",
                    10,
                    {20, 0, 0, 0},
                    "bad.bmp: corrupt BMP file: pixel offset 20 inside the header"},
        CorruptCase{
            "pixels beyond the end", 10, {0xFF, 0xFF, 0, 0}, "bad.bmp: truncated BMP file"}));

TEST(BmpWrite, WritesTopDownAsNegativeHeight) {
    cli::Dib dib = cli::MakeDib(2, 3, 32, false);
    std::vector<uint8_t> file = EncodeBmp(dib);
    // Two 4-byte pixels in each of three rows make 24 bytes after the headers. ASSERT stops the
    // test here, so the indexing below cannot run past a short file.
    ASSERT_EQ(file.size(), 54u + 2 * 4 * 3);
    // -3 is 0xFFFFFFFD, stored low byte first: 0xFD at 22 and 0xFF at 25.
    EXPECT_EQ(file[22], 0xFD);  // -3
    EXPECT_EQ(file[25], 0xFF);
}

TEST(BmpWrite, CutsOrExtendsRowsToTheAlignedStride) {
    cli::Dib dib;
    dib.width = 1;
    dib.height = 2;
    dib.depth = 24;
    dib.stride = 7;  // wider than the file's 4
    // The second row starts at index 7, not 4, so a writer that ignores the stride takes the wrong
    // bytes.
    dib.pixels = {1, 2, 3, 9, 9, 9, 9, 4, 5, 6, 9, 9, 9, 9};
    std::vector<uint8_t> file = EncodeBmp(dib);
    // Each row gives its first 4 bytes. The fourth is the 9 from the Dib's own row, not a fresh
    // zero.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.end()),
              (std::vector<uint8_t>{1, 2, 3, 9, 4, 5, 6, 9}));
}

}  // namespace
}  // namespace vok::test
