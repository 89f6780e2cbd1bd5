// RotatePicture by any other angle: result sizes, the fill pixel, the choice
// of sampling, progress every 50 rows, and angles that are huge or not
// finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rotation_fixture.h"

namespace vok::test {
namespace {

// A picture of one repeated byte, for tests that look at sizes, progress or the fill colour and do
// not care which source pixel lands where.
host::PictureRecipe Plain32(int32_t width, int32_t height, uint8_t fill = 0x42) {
    host::PictureRecipe picture;
    picture.width = width;
    picture.height = height;
    picture.fill = fill;
    return picture;
}

TEST_F(RotationTest, GeneralTurnsHoldTheWholeTurnedPicture) {
    Start();
    // The expected sizes are the extent of the turned corners plus 1, cut to a whole number. For
    // 100 x 50 by 30 degrees the width is 86.6 + 25 + 1 = 112.6, so 112, and the height is 50 +
    // 43.3 + 1 = 94.3, so 94. At 89.9999 degrees 3 x 2 gives 3 x 4, where an exact quarter turn
    // would give 2 x 3.
    struct Case {
        int32_t width, height;
        double angle;
        int32_t turnedWidth, turnedHeight;
    };
    const Case cases[] = {
        {100, 100, 45.0, 142, 142},  {100, 100, 60.0, 137, 137}, {100, 50, 30.0, 112, 94},
        {300, 200, 0.001, 301, 201}, {3, 2, 89.9999, 3, 4},
    };
    for (const Case &t : cases) {
        VokPicture src = Source(Plain32(t.width, t.height));
        for (int32_t method : {0, 1}) {
            H().ClearServiceCalls();
            VokPicture result = Rotate(src, t.angle, 0, method);
            ASSERT_NE(result, nullptr);
            // Comparing the whole list also shows that the host is asked for a picture once only,
            // at the final size and at depth 32.
            EXPECT_EQ(NewPictureCalls(H()),
                      (std::vector<std::vector<int64_t>>{{t.turnedWidth, t.turnedHeight, 32}}))
                << t.width << " x " << t.height << " by " << t.angle;
            const host::PictureInfo info = H().Inspect(result);
            EXPECT_EQ(info.width, t.turnedWidth);
            EXPECT_EQ(info.height, t.turnedHeight);
            Release({result});
        }
        Release({src});
    }
}

// Bits 16-23, 8-15 and 0-7 of the Color give red, green and blue; the top
// byte is dropped and the fourth byte is 0.
TEST_F(RotationTest, UncoveredPixelsTakeTheBackColorInBlueGreenRedOrder) {
    // A 4 x 4 source turned by 45 degrees gives 6 x 6 (5.66 + 1, cut), which leaves the corners
    // uncovered. The source byte 0x11 differs from every expected byte, so a source pixel in a
    // corner would be noticed.
    Start();
    VokPicture src = Source(Plain32(4, 4, 0x11));
    // The two colours differ only in the top byte and must give the same bytes: 0x40, 0x80 and
    // 0xFF are 64, 128 and 255.
    for (uint32_t color : {0x00FF8040u, 0xAAFF8040u}) {
        for (int32_t method : {0, 1}) {
            VokPicture result = Rotate(src, 45.0, color, method);
            ASSERT_NE(result, nullptr);
            const host::PictureInfo info = H().Inspect(result);
            // The corner pixels of a 45-degree turn lie outside the source.
            for (const auto &[row, column] :
                 {std::pair{0, 0}, std::pair{0, info.width - 1}, std::pair{info.height - 1, 0},
                  std::pair{info.height - 1, info.width - 1}}) {
                const std::vector<uint8_t> bytes = {
                    info.At(row, column, 0), info.At(row, column, 1), info.At(row, column, 2),
                    info.At(row, column, 3)};
                EXPECT_EQ(bytes, (std::vector<uint8_t>{64, 128, 255, 0}))
                    << method << " " << row << "," << column;
            }
            Release({result});
        }
    }
    Release({src});
}

TEST_F(RotationTest, OnlyMethodOneInterpolates) {
    Start();
    // Every pixel gets its own value: the top byte holds the row plus 1, and the largest lower
    // part, 6 * 0x254F13 = 0xDFDA72, does not carry into it. Neighbours in a row differ in colour,
    // so blending them changes the result.
    WordRows rows(6, std::vector<Word>(7));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t x = 0; x < rows[r].size(); ++x)
            rows[r][x] = static_cast<Word>(0x01000000u * (r + 1) + x * 0x254F13u);
    VokPicture src = Source(Picture32(rows));
    VokPicture nearest = Rotate(src, 30.0, 0x00336699, 0);
    const WordRows nearestWords = StoredWords(H().Inspect(nearest));
    // Values below, just above and far above 1 must all match method 0 pixel for pixel.
    for (int32_t method : {2, -1, 1000}) {
        VokPicture other = Rotate(src, 30.0, 0x00336699, method);
        EXPECT_EQ(StoredWords(H().Inspect(other)), nearestWords) << method;
        Release({other});
    }
    VokPicture bilinear = Rotate(src, 30.0, 0x00336699, 1);
    EXPECT_NE(StoredWords(H().Inspect(bilinear)), nearestWords);
    Release({nearest, bilinear, src});
}

TEST_F(RotationTest, GeneralTurnsReportEveryFiftiethResultRow) {
    Start();
    // The height is 119 + 100 * sin(0.001 degrees) + 1 = 120.002, cut to 120. As that is no
    // multiple of 50, the closing report at 120 is seen apart from the regular ones.
    VokPicture src = Source(Plain32(100, 119));  // by 0.001 degrees: 101 x 120
    for (int32_t method : {0, 1}) {
        VokObject handler = H().NewProgressHandler();
        VokPicture result = Rotate(src, 0.001, 0, method, handler);
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(H().Inspect(result).height, 120);
        EXPECT_EQ(H().ProgressReports(handler),
                  (Reports{{0, 120}, {50, 120}, {100, 120}, {120, 120}}));
        Release({result, handler});
    }
    Release({src});
}

// 1e300 and -1e300 degrees are turned by their exact remainder of 360, at
// once; a loop of subtractions could never reach it.
TEST_F(RotationTest, HugeAnglesTurnByTheirExactRemainderPromptly) {
    Start();
    VokPicture src = Source(Picture32(ThreeByTwo()));
    // At 2^80 neighbouring doubles lie 2^27 or more apart, so taking 360 away leaves the value as
    // it was.
    for (double angle : {1e300, -1e300, std::ldexp(1.0, 80)}) {
        // fmod is exact but keeps the sign of its first argument, so a negative angle needs 360
        // added to land between 0 and 360.
        double reduced = std::fmod(angle, 360.0);
        if (reduced < 0.0) reduced += 360.0;
        for (int32_t method : {0, 1}) {
            VokPicture huge = Rotate(src, angle, 0x00445566, method);
            VokPicture direct = Rotate(src, reduced, 0x00445566, method);
            ASSERT_NE(huge, nullptr) << angle;
            ASSERT_NE(direct, nullptr) << angle;
            EXPECT_EQ(StoredWords(H().Inspect(huge)), StoredWords(H().Inspect(direct))) << angle;
            Release({huge, direct});
        }
    }
    Release({src});
}

TEST_F(RotationTest, NonFiniteAnglesGiveNilAndTouchNothing) {
    Start();
    VokPicture src = Source(Picture32(ThreeByTwo()));
    VokObject handler = H().NewProgressHandler();
    const double inf = std::numeric_limits<double>::infinity();
    for (double angle : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        for (int32_t method : {0, 1}) {
            // Cleared for each angle and method, so the zero counts show that every single call is
            // turned down before it locks the source or asks for a picture.
            H().ClearServiceCalls();
            EXPECT_EQ(Rotate(src, angle, 0, method, handler), nullptr) << angle;
            EXPECT_EQ(CountCalls(H(), "newPicture"), 0);
            EXPECT_EQ(CountCalls(H(), "REALLockObject"), 0);
        }
    }
    EXPECT_TRUE(H().ProgressReports(handler).empty());
    // The source keeps its one reference: nil was answered without holding on to it.
    EXPECT_EQ(H().RefCount(src), 1);
    Release({handler, src});
}

}  // namespace
}  // namespace vok::test
