// Every common kind of BMP reads to the colours of the same picture saved as
// 24 bits, as a 32-bit bottom-up picture or in the form asked for; each
// truncation of each kind fails with one clear message.
#include "bmp_kinds.h"

#include <gtest/gtest.h>

#include "bmp_io.h"
#include "cli_error.h"

namespace vok::test {
namespace {

using cli::DecodeBmp;

// 7 x 3 with runs and stretches of different colours, 9 colours in all.
const TestPicture kManyColours{
    7, 3, {0x123456, 0x123456, 0x123456, 0x123456, 0xFF0000, 0x00FF00, 0x0000FF,
           0xABCDEF, 0x808080, 0xFEDCBA, 0xABCDEF, 0x808080, 0xFEDCBA, 0x010101,
           0x010101, 0x010101, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}};
// Channels of 0 and 255 only, which every mask width holds exactly.
const TestPicture kPureColours{5,
                               2,
                               {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFF00,
                                0x00FFFF, 0xFF00FF, 0x000000, 0xFFFFFF}};
// Nine pixels need a second byte in a 1-bit row, and two colours are the most a 1-bit palette
// holds.
const TestPicture kTwoColours{
    9,
    2,
    {0xFFFFFF, 0x202040, 0x202040, 0xFFFFFF, 0xFFFFFF, 0x202040, 0xFFFFFF, 0x202040, 0x202040,
     0x202040, 0x202040, 0xFFFFFF, 0xFFFFFF, 0x202040, 0xFFFFFF, 0xFFFFFF, 0x202040, 0xFFFFFF}};

// The picture is only pointed to, so it must outlive the test run, as the constants above do. It
// also has to suit the kind: few enough colours for a palette, and channel values that the masks
// can hold exactly.
struct KindCase {
    BmpKind kind;
    const TestPicture *picture;
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// "4-bit top-down" becomes "4_bit_top_down". Two kinds must not differ in punctuation alone.
std::string CaseName(const ::testing::TestParamInfo<KindCase> &info) {
    std::string name;
    for (const char *c = info.param.kind.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Brings a Dib of any tested depth to blue, green, red triples, so a 32-bit result can be compared
// with a 24-bit reference whose pixel bytes are laid out differently.
std::vector<uint8_t> Colours(const cli::Dib &dib) { return cli::ColourFromDib(dib).bgr; }

class BmpKinds : public ::testing::TestWithParam<KindCase> {};

// Without a requested form these kinds all come back as 32 bits and bottom-up, even those stored
// top-down and the OS/2 24-bit one. A kind whose form the reader keeps, such as 24 bits after a
// 40-byte header, would fail the depth check and does not belong in this list.
TEST_P(BmpKinds, ReadsToTheColoursOfTheTwentyFourBitFile) {
    const KindCase &c = GetParam();
    const cli::Dib reference = DecodeBmp(WriteBmp24(*c.picture, true), "24.bmp");
    const cli::Dib dib = DecodeBmp(WriteBmpKind(c.kind, *c.picture), "kind.bmp");
    EXPECT_EQ(dib.depth, 32);
    EXPECT_TRUE(dib.bottomUp);
    EXPECT_EQ(dib.width, c.picture->width);
    EXPECT_EQ(dib.height, c.picture->height);
    EXPECT_EQ(Colours(dib), Colours(reference));
}

TEST_P(BmpKinds, TakesTheDepthAndRowOrderAskedFor) {
    const KindCase &c = GetParam();
    const std::vector<uint8_t> file = WriteBmpKind(c.kind, *c.picture);
    // A 24-bit file keeps its form when read, so this reference is already top-down and its bytes
    // can be compared directly with the converted picture.
    const cli::Dib reference = DecodeBmp(WriteBmp24(*c.picture, false), "24.bmp");

    const cli::Dib topDown = DecodeBmp(file, "kind.bmp", {24, false});
    EXPECT_EQ(topDown.depth, 24);
    EXPECT_FALSE(topDown.bottomUp);
    // Padding is compared too. Seven pixels take 21 bytes of a 24-byte row, and the three bytes
    // left over are zero in the reference, so the conversion must leave zeros there as well.
    EXPECT_EQ(topDown.pixels, reference.pixels);

    const cli::Dib oneBit = DecodeBmp(file, "kind.bmp", {1, true});
    EXPECT_EQ(oneBit.depth, 1);
    // One bit cannot hold the colours, so the expected bytes come from converting the reference in
    // the same way. This shows that both routes agree, not which colours become black or white.
    EXPECT_EQ(oneBit.pixels, cli::DibFromColour(cli::ColourFromDib(reference), 1, true).pixels);
}

TEST_P(BmpKinds, EveryTruncationFailsCleanly) {
    const std::vector<uint8_t> file = WriteBmpKind(GetParam().kind, *GetParam().picture);
    // The cuts fall in the headers, masks, colour table and pixels alike. For an RLE kind the
    // longest cut lacks only the last byte of the end-of-bitmap code, and even that must be
    // refused.
    for (size_t size = 0; size < file.size(); ++size) {
        try {
            DecodeBmp(std::vector<uint8_t>(file.begin(), file.begin() + long(size)), "cut.bmp");
            // Records the failure without leaving the loop, so one run lists every accepted size.
            ADD_FAILURE() << "size " << size << " was accepted";
        } catch (const cli::CliError &error) {
            EXPECT_EQ(std::string(error.what()), "cut.bmp: truncated BMP file") << "size " << size;
        }
    }
}

// Masks of the common layouts, and of odd ones: channels in another order,
// 10 bits a channel, an alpha mask (which is not read).
constexpr uint32_t kR = 0x00FF0000, kG = 0x0000FF00, kB = 0x000000FF;
// After the name come header size, depth, compression, the red, green, blue and alpha masks, and
// bottomUp. The 16-bit kinds use kPureColours because fewer bits lose values: 0x12 (18) becomes 2
// of 31 and reads back as 16. Ten bits lose nothing here: 18 becomes 72 of 1023 and reads back as
// 18, so that kind can use kManyColours.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, BmpKinds,
    ::testing::Values(
        KindCase{{"4-bit", 40, 4, 0, 0, 0, 0, 0, true}, &kManyColours},
        KindCase{{"4-bit top-down", 40, 4, 0, 0, 0, 0, 0, false}, &kManyColours},
        KindCase{{"8-bit", 40, 8, 0, 0, 0, 0, 0, true}, &kManyColours},
        KindCase{{"8-bit top-down", 40, 8, 0, 0, 0, 0, 0, false}, &kManyColours},
        KindCase{{"RLE4", 40, 4, 2, 0, 0, 0, 0, true}, &kManyColours},
        KindCase{{"RLE8", 40, 8, 1, 0, 0, 0, 0, true}, &kManyColours},
        KindCase{{"RLE8 top-down", 40, 8, 1, 0, 0, 0, 0, false}, &kManyColours},
        KindCase{{"16-bit 555", 40, 16, 0, 0, 0, 0, 0, true}, &kPureColours},
        KindCase{{"16-bit 555 top-down", 40, 16, 0, 0, 0, 0, 0, false}, &kPureColours},
        KindCase{{"16-bit 565 masks", 40, 16, 3, 0xF800, 0x07E0, 0x001F, 0, true}, &kPureColours},
        KindCase{{"16-bit 555 masks", 40, 16, 3, 0x7C00, 0x03E0, 0x001F, 0, true}, &kPureColours},
        KindCase{{"16-bit 4444 V5", 124, 16, 3, 0x0F00, 0x00F0, 0x000F, 0xF000, true},
                 &kPureColours},
        KindCase{{"32-bit BGR masks", 40, 32, 3, kB, kG, kR, 0, true}, &kManyColours},
        KindCase{{"32-bit 10-bit masks", 40, 32, 3, 0x3FF00000, 0x000FFC00, 0x000003FF, 0, true},
                 &kManyColours},
        KindCase{{"32-bit RGBA alpha masks", 40, 32, 6, 0xFF000000, kR, kG, kB, false},
                 &kManyColours},
        KindCase{{"32-bit V4 masks", 108, 32, 3, kG, kR, 0xFF000000, kB, true}, &kManyColours},
        KindCase{{"8-bit V5", 124, 8, 0, 0, 0, 0, 0, true}, &kManyColours},
        KindCase{{"RLE4 V4", 108, 4, 2, 0, 0, 0, 0, true}, &kManyColours},
        KindCase{{"16-bit 565 52-byte header", 52, 16, 3, 0xF800, 0x07E0, 0x001F, 0, true},
                 &kPureColours},
        KindCase{{"32-bit 56-byte header", 56, 32, 3, kB, kR, kG, 0xFF000000, false},
                 &kManyColours},
        KindCase{{"OS2 1-bit", 12, 1, 0, 0, 0, 0, 0, true}, &kTwoColours},
        KindCase{{"OS2 4-bit", 12, 4, 0, 0, 0, 0, 0, true}, &kManyColours},
        KindCase{{"OS2 8-bit", 12, 8, 0, 0, 0, 0, 0, true}, &kManyColours},
        KindCase{{"OS2 24-bit", 12, 24, 0, 0, 0, 0, 0, true}, &kManyColours}),
    CaseName);

TEST(BmpMasks, ScaleEveryChannelToEightBitsWithRounding) {
    // 565: red 16 of 31, green 33 of 63, blue 1 of 31.
    const uint16_t pixel565 = 16 << 11 | 33 << 5 | 1;
    const BmpKind kind565{"565", 40, 16, 3, 0xF800, 0x07E0, 0x001F, 0, true};
    // The pixel takes two bytes, and two zeros fill the row to 4.
    const cli::Dib dib565 = DecodeBmp(
        RawBmp(kind565, 1, 1, 0, {uint8_t(pixel565), uint8_t(pixel565 >> 8), 0, 0}), "565.bmp");
    // In the order blue, green, red: 255 / 31 = 8.2, 33 * 255 / 63 = 133.6 and 16 * 255 / 31 =
    // 131.6. Cutting off the fraction instead of rounding would give 133 and 131.
    EXPECT_EQ(Colours(dib565), (std::vector<uint8_t>{8, 134, 132}));

    // 2:10:10:10 with the top bits ignored: red 512, green 1023, blue 0 of 1023.
    const uint32_t pixel10 = 0xC0000000u | 512u << 20 | 1023u << 10;
    // No mask covers the two highest bits, which are set in the pixel, so a reader that lets them
    // into red gets a wrong value.
    const BmpKind kind10{"10-bit", 40, 32, 3, 0x3FF00000, 0x000FFC00, 0x000003FF, 0, true};
    const cli::Dib dib10 = DecodeBmp(RawBmp(kind10, 1, 1, 0,
                                            {uint8_t(pixel10), uint8_t(pixel10 >> 8),
                                             uint8_t(pixel10 >> 16), uint8_t(pixel10 >> 24)}),
                                     "10.bmp");
    // Red is 512 * 255 / 1023 = 127.6, rounded to 128; the full green gives exactly 255.
    EXPECT_EQ(Colours(dib10), (std::vector<uint8_t>{0, 255, 128}));
}

TEST(BmpMasks, PlainThirtyTwoBitMasksKeepTheFileBytes) {
    // A V5 header with the plain masks and an alpha mask: kept as it is.
    const BmpKind kind{"plain", 124, 32, 3, kR, kG, kB, 0xFF000000, false};
    // Bytes 4 and 8 lie under the alpha mask and must survive. The rows also stay top-down, unlike
    // the masked kinds above that are converted.
    const cli::Dib dib = DecodeBmp(RawBmp(kind, 2, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8}), "v5.bmp");
    EXPECT_EQ(dib.depth, 32);
    EXPECT_FALSE(dib.bottomUp);
    EXPECT_EQ(dib.pixels, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The longer header alone must not trigger the conversion to 32 bits. Each row is one 3-byte pixel
// and one non-zero padding byte, so a rebuilt row would show in the comparison.
TEST(BmpKeptForm, TwentyFourBitsAfterAVersionFiveHeaderKeepTheirBytes) {
    const BmpKind kind{"v5", 124, 24, 0, 0, 0, 0, 0, true};
    const std::vector<uint8_t> pixels = {1, 2, 3, 0xEE, 4, 5, 6, 0xEF};
    const cli::Dib dib = DecodeBmp(RawBmp(kind, 1, 2, 0, pixels), "v5.bmp");
    EXPECT_EQ(dib.depth, 24);
    EXPECT_EQ(dib.pixels, pixels);
}

}  // namespace
}  // namespace vok::test
