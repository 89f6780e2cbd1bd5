// The trigonometry and result size of turns by angles other than the exact
// quarter turns.
#include "general_turn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace vok::rotation {
namespace {

struct SizeCase {
    int32_t width, height;
    double degrees;
    int32_t turnedWidth, turnedHeight;
};

TEST(GeneralTurn, ResultHoldsTheWholeTurnedPicture) {
    const SizeCase cases[] = {
        {100, 100, 45.0, 142, 142},  {100, 100, 60.0, 137, 137},  {100, 50, 30.0, 112, 94},
        {300, 200, 0.001, 301, 201}, {400, 250, 0.001, 401, 251}, {100, 50, 330.0, 112, 94},
        {3, 2, 45.0, 4, 4},          {1, 1, 45.0, 2, 2},          {100, 50, 120.0, 94, 112},
    };
    for (const SizeCase &c : cases) {
        GeneralTurn turn;
        ASSERT_TRUE(PlanGeneralTurn(c.width, c.height, c.degrees, &turn)) << c.degrees;
        EXPECT_EQ(turn.width, c.turnedWidth) << c.width << " x " << c.height << " by " << c.degrees;
        EXPECT_EQ(turn.height, c.turnedHeight)
            << c.width << " x " << c.height << " by " << c.degrees;
    }
}

TEST(GeneralTurn, SineAndCosineAreSinglePrecisionOfSinglePrecisionRadians) {
    for (double degrees : {30.0, 45.0, 89.9999, 123.456, 359.0, 0.001}) {
        GeneralTurn turn;
        ASSERT_TRUE(PlanGeneralTurn(10, 10, degrees, &turn));
        const float radians = static_cast<float>(degrees * 6.283185307179586 / 360.0);
        EXPECT_EQ(turn.cosine, static_cast<float>(std::cos(static_cast<double>(radians))));
        EXPECT_EQ(turn.sine, static_cast<float>(std::sin(static_cast<double>(radians))));
    }
}

// By 30 degrees xmin is the turned (0, H) corner, -H s, and ymin the origin.
TEST(GeneralTurn, OffsetsAreTheSmallestTurnedCorner) {
    GeneralTurn turn;
    ASSERT_TRUE(PlanGeneralTurn(100, 50, 30.0, &turn));
    EXPECT_EQ(turn.xmin, -50.0 * turn.sine);
    EXPECT_EQ(turn.ymin, 0.0);
    // By 120 degrees xmin is the (W, H) corner, Wc - H s, and ymin the (0, H)
    // corner, H c.
    ASSERT_TRUE(PlanGeneralTurn(100, 50, 120.0, &turn));
    EXPECT_EQ(turn.xmin, static_cast<double>(static_cast<float>(100.0 * turn.cosine)) -
                             50.0 * static_cast<double>(turn.sine));
    EXPECT_EQ(turn.ymin, 50.0 * static_cast<double>(turn.cosine));
}

TEST(GeneralTurn, SizesBeyondThe32BitRangeArePlannedAsUnfit) {
    GeneralTurn turn;
    EXPECT_FALSE(PlanGeneralTurn(2147483647, 2147483647, 45.0, &turn));
    EXPECT_FALSE(PlanGeneralTurn(2147483647, 1, 0.001, &turn));  // W + 1 = 2^31
    EXPECT_FALSE(PlanGeneralTurn(1, 2147483647, 0.001, &turn));
    // Wc is rounded to single precision, whose spacing near 2^31 is 128:
    // 2^31 - 128 stays exact and leaves room for the extra pixel.
    ASSERT_TRUE(PlanGeneralTurn(2147483520, 1, 0.001, &turn));
    EXPECT_EQ(turn.width, 2147483521);
    EXPECT_EQ(turn.height, 37482);  // 1 + W s + 1, W s being about 37480.9
}

// Result pixel (x, y) maps back to X c + Y s, Y c - X s with X = x + xmin and
// Y = y + ymin, the Y terms formed per row.
TEST(GeneralTurn, InverseMappingFormsRowTermsOncePerRow) {
    GeneralTurn turn;
    ASSERT_TRUE(PlanGeneralTurn(40, 30, 30.0, &turn));
    for (int32_t y : {0, 7, 33}) {
        const TurnRowTerms terms = RowTerms(turn, y);
        const double Y = y + turn.ymin;
        EXPECT_EQ(terms.ys, Y * static_cast<double>(turn.sine));
        EXPECT_EQ(terms.yc, Y * static_cast<double>(turn.cosine));
        for (int32_t x : {0, 5, 44}) {
            const double X = x + turn.xmin;
            const SourcePosition p = PositionInRow(turn, terms, x);
            EXPECT_EQ(p.x,
                      X * static_cast<double>(turn.cosine) + Y * static_cast<double>(turn.sine));
            EXPECT_EQ(p.y,
                      Y * static_cast<double>(turn.cosine) - X * static_cast<double>(turn.sine));
        }
    }
}

}  // namespace
}  // namespace vok::rotation
