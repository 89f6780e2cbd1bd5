// JPEG output: what a DIB shows comes back from libjpeg within JPEG's error,
// at its size and in its row order; the quality is the one asked for; and
// vok call writes .jpg and .jpeg files through the same encoder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "bmp_io.h"
#include "cli_test_files.h"
#include "image_file.h"
#include "jpeg_io.h"

namespace vok::test {
namespace {

// The colour shown at (x, y) of a 32 x 32 picture: one flat colour per
// 16 x 16 square, so that each square is whole JPEG blocks.
const uint8_t kSquares[4][3] = {{90, 40, 200}, {60, 180, 20}, {250, 250, 250}, {10, 10, 10}};
const uint8_t *SquareColour(int32_t x, int32_t y) { return kSquares[(y / 16) * 2 + x / 16]; }

cli::Dib Squares(int32_t depth, bool bottomUp) {
    cli::Dib dib = cli::MakeDib(32, 32, depth, bottomUp);
    for (int32_t y = 0; y < 32; ++y) {
        uint8_t *row = dib.Row(dib.StoredRow(y));
        for (int32_t x = 0; x < 32; ++x) {
            const uint8_t *colour = SquareColour(x, y);
            if (depth == 1) {
                if (colour[0] > 128) row[x / 8] |= uint8_t(0x80 >> (x % 8));
                continue;
            }
            uint8_t *pixel = row + size_t(x) * size_t(depth / 8);
            for (int k = 0; k < 3; ++k) pixel[k] = colour[k];
            if (depth == 32) pixel[3] = 0xEE;  // not a colour: must not show
        }
    }
    return dib;
}

struct RoundTripCase {
    int32_t depth;
    bool bottomUp;
};

class JpegRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(JpegRoundTrip, ColoursComeBackWithinJpegError) {
    const cli::Dib dib = Squares(GetParam().depth, GetParam().bottomUp);
    const cli::ColourImage shown = cli::ColourFromDib(dib);
    const cli::ColourImage back =
        cli::DecodeJpeg(cli::EncodeJpeg(dib, cli::kDefaultJpegQuality, "out.jpg"), "out.jpg");
    ASSERT_EQ(back.width, 32);
    ASSERT_EQ(back.height, 32);
    ASSERT_EQ(back.bgr.size(), shown.bgr.size());
    // The decoder interpolates colour across square edges, so only pixels
    // two or more away from an edge are held to the flat colour.
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            if (x % 16 < 2 || x % 16 > 13 || y % 16 < 2 || y % 16 > 13) continue;
            for (size_t k = 0; k < 3; ++k) {
                const size_t at = (size_t(y) * 32 + size_t(x)) * 3 + k;
                ASSERT_LE(std::abs(int(back.bgr[at]) - int(shown.bgr[at])), 4)
                    << "x " << x << " y " << y << " byte " << k;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(DepthsAndOrders, JpegRoundTrip,
                         ::testing::Values(RoundTripCase{32, true}, RoundTripCase{32, false},
                                           RoundTripCase{24, true}, RoundTripCase{24, false},
                                           RoundTripCase{1, true}, RoundTripCase{1, false}));

// Noise, which JPEG can only keep by spending bytes on it.
cli::Dib Noise() {
    cli::Dib dib = cli::MakeDib(64, 64, 24, true);
    uint32_t state = 12345;
    for (uint8_t &byte : dib.pixels) {
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 24);
    }
    return dib;
}

long TotalError(const cli::Dib &dib, int quality) {
    const cli::ColourImage shown = cli::ColourFromDib(dib);
    const cli::ColourImage back =
        cli::DecodeJpeg(cli::EncodeJpeg(dib, quality, "out.jpg"), "out.jpg");
    long error = 0;
    for (size_t i = 0; i < shown.bgr.size(); ++i)
        error += std::abs(int(back.bgr[i]) - int(shown.bgr[i]));
    return error;
}

TEST(JpegWrite, HigherQualitySpendsMoreBytesForLessError) {
    const cli::Dib noise = Noise();
    size_t previousSize = 0;
    long previousError = -1;
    for (int quality : {1, 50, 90, 100}) {
        const size_t size = cli::EncodeJpeg(noise, quality, "out.jpg").size();
        const long error = TotalError(noise, quality);
        EXPECT_GT(size, previousSize) << quality;
        if (previousError >= 0) {
            EXPECT_LT(error, previousError) << quality;
        }
        previousSize = size;
        previousError = error;
    }
}

TEST(JpegWrite, SavePictureFileWritesJpegForBothExtensions) {
    TempFolder folder;
    const cli::Dib dib = Squares(24, true);
    const std::vector<uint8_t> expected = cli::EncodeJpeg(dib, 60, "x");
    for (const char *name : {"out.jpg", "OUT.JPEG"}) {
        cli::SavePictureFile(folder.File(name), dib, cli::EncodeOptions{60});
        EXPECT_EQ(ReadBytes(folder.File(name)), expected) << name;
    }
}

// vok call writes exactly what the encoder makes of the result, at the
// quality asked for (90 unless --quality says otherwise).
TEST(JpegWrite, VokWritesTheResultAtTheAskedQuality) {
    TempFolder folder;
    WriteBytes(folder.File("in.bmp"), HandMadeBmp(33, 17, 24, true));
    const auto call = [&](const std::string &out, std::vector<std::string> more) {
        std::vector<std::string> words = {
            "call", "InvertPicture", folder.File("in.bmp"), "nil", "nil", "-o", folder.File(out)};
        words.insert(words.end(), more.begin(), more.end());
        VokResult r = RunVok(words);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
    };
    call("result.bmp", {});
    call("default.jpg", {});
    call("low.jpeg", {"--quality", "20"});
    call("high.jpg", {"--quality=100"});
    const cli::Dib result = cli::DecodeBmp(ReadBytes(folder.File("result.bmp")), "result.bmp");
    EXPECT_EQ(ReadBytes(folder.File("default.jpg")), cli::EncodeJpeg(result, 90, "x"));
    EXPECT_EQ(ReadBytes(folder.File("low.jpeg")), cli::EncodeJpeg(result, 20, "x"));
    EXPECT_EQ(ReadBytes(folder.File("high.jpg")), cli::EncodeJpeg(result, 100, "x"));
}

TEST(JpegWrite, BadQualitiesAreUsageErrorsNamingTheOption) {
    for (const char *quality : {"0", "101", "-5", "high", "90.5", ""}) {
        VokResult r = RunVok(
            {"call", "InvertPicture", "nil", "nil", "nil", "-o", "out.jpg", "--quality", quality});
        EXPECT_EQ(r.exitCode, 2) << quality;
        EXPECT_EQ(r.err, std::string("vok: --quality: must be a whole number 1 to 100, not ") +
                             quality + "\n");
    }
}

}  // namespace
}  // namespace vok::test
