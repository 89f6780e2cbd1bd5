// The reduction of turn angles: what repeated subtraction and addition of
// 360 give, in constant time, and no answer for angles that never reduce.
#include "turn_angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace vok::rotation {
namespace {

// The reduction as plain loops, each step rounded in double precision.
double ReduceByRepeatedSteps(double a) {
    while (a >= 360.0) a -= 360.0;
    while (a < 0.0) a += 360.0;
    return a;
}

double Reduced(double degrees) {
    double reduced = -1.0;
    EXPECT_TRUE(ReduceTurnAngle(degrees, &reduced)) << degrees;
    return reduced;
}

TEST(TurnAngle, ReducesIntoTheTurnRange) {
    struct Case {
        double degrees;
        double reduced;
    };
    const Case cases[] = {
        {0.0, 0.0},
        {360.0, 0.0},
        {720.0, 0.0},
        {-360.0, 0.0},
        {-720.0, 0.0},
        {450.0, 90.0},
        {-90.0, 270.0},
        {-270.0, 90.0},
        {90.0, 90.0},
        {359.5, 359.5},
        {-720.25, 359.75},
        {1080.5, 0.5},
        {1e-300, 1e-300},
        {89.9999, 89.9999},
        {-180.0, 180.0},
        // A tiny negative angle plus 360 rounds to 360, as the last addition does.
        {-1e-20, 360.0},
    };
    for (const Case &c : cases) EXPECT_EQ(Reduced(c.degrees), c.reduced) << c.degrees;
}

TEST(TurnAngle, NegativeZeroAndNegativeMultiplesGivePositiveZero) {
    for (double degrees : {-0.0, -360.0, -1080.0}) {
        const double reduced = Reduced(degrees);
        EXPECT_EQ(reduced, 0.0);
        EXPECT_FALSE(std::signbit(reduced)) << degrees;
    }
}

TEST(TurnAngle, EqualsRepeatedStepsOnRandomAngles) {
    std::mt19937_64 random(20261223);
    std::uniform_real_distribution<double> wide(-360.0 * 20000, 360.0 * 20000);
    std::uniform_real_distribution<double> narrow(-1000.0, 1000.0);
    std::uniform_int_distribution<int> turns(-50, 50);
    for (int k = 0; k < 3000; ++k) {
        const double angles[] = {wide(random), narrow(random), 360.0 * turns(random),
                                 90.0 * turns(random), std::ldexp(narrow(random), -40)};
        for (double a : angles) {
            double reduced = 0.0;
            ASSERT_TRUE(ReduceTurnAngle(a, &reduced));
            ASSERT_EQ(reduced, ReduceByRepeatedSteps(a)) << a;
        }
    }
}

// What makes the constant-time answer equal to the loops: below 2^56 each
// step of 360 is exact, so the loops land on the exact remainder.
TEST(TurnAngle, StepsOf360AreExactBelowTwoToThe56) {
    std::mt19937_64 random(56);
    std::uniform_real_distribution<double> exponent(9.0, 56.0);
    for (int k = 0; k < 20000; ++k) {
        const double a = std::floor(std::exp2(exponent(random)) * 64.0) / 64.0;
        if (a < 360.0 || a >= std::ldexp(1.0, 56)) continue;
        ASSERT_EQ((a - 360.0) + 360.0, a) << a;
        ASSERT_EQ(std::fmod(a - 360.0, 360.0), std::fmod(a, 360.0)) << a;
        ASSERT_EQ((-a + 360.0) - 360.0, -a) << a;
    }
}

TEST(TurnAngle, HugeAnglesGiveTheExactRemainder) {
    const double huge[] = {1e300,
                           -1e300,
                           std::ldexp(1.0, 62) + 2048.0,
                           -std::ldexp(1.0, 60),
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max()};
    for (double a : huge) {
        const double reduced = Reduced(a);
        EXPECT_GE(reduced, 0.0) << a;
        EXPECT_LE(reduced, 360.0) << a;
        double expected = std::fmod(a, 360.0);
        if (expected < 0.0) expected += 360.0;
        EXPECT_EQ(reduced, expected) << a;
    }
}

TEST(TurnAngle, NonFiniteAnglesHaveNoReduction) {
    for (double a :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        double reduced = 123.0;
        EXPECT_FALSE(ReduceTurnAngle(a, &reduced)) << a;
        EXPECT_EQ(reduced, 123.0);
    }
}

}  // namespace
}  // namespace vok::rotation
