// Command-line values: strict parsing of numbers, colours and points, and
// doubles printed for people.
#include "text_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vok::test {
namespace {

using namespace cli;

// Each parser returns an optional, so comparing it with a plain number also fails when nothing was
// parsed. The accepted limits are the ends of int32: 2147483647 passes, and 2147483648, one more,
// has to be refused rather than wrap to a negative number.
TEST(TextValues, IntegersAreWholeSigned32BitDecimals) {
    EXPECT_EQ(ParseInteger("42"), 42);
    EXPECT_EQ(ParseInteger("-7"), -7);
    EXPECT_EQ(ParseInteger("+3"), 3);
    EXPECT_EQ(ParseInteger("2147483647"), 2147483647);
    EXPECT_EQ(ParseInteger("-2147483648"), INT32_MIN);
    // One string for each way to be nearly a number: a sign without digits, spaces, a fraction,
    // hex, an exponent. The streamed word tells which one was let through.
    for (const char *bad :
         {"", "+", "-", "12x", "x12", " 1", "1 ", "2147483648", "1.5", "0x10", "+-1", "1e3"})
        EXPECT_FALSE(ParseInteger(bad).has_value()) << bad;
}

TEST(TextValues, DoublesAreDecimalNumbers) {
    EXPECT_EQ(ParseDouble("0.5"), 0.5);
    EXPECT_EQ(ParseDouble("-30"), -30.0);
    EXPECT_EQ(ParseDouble("+1e3"), 1000.0);
    EXPECT_EQ(ParseDouble(".25"), 0.25);
    // 1e999 is too large for a double and must give no value, not infinity, which is reached only
    // by writing the word. 0x1p3 is a hex float that strtod would take.
    for (const char *bad : {"", "abc", "1.5x", "1e999", "-1e999", "0x1p3", " 1", "--1", "1,5",
                            "+-inf", "--inf", "infin", "inf ", "nan(1)", "in", "-", "+"})
        EXPECT_FALSE(ParseDouble(bad).has_value()) << bad;
}

TEST(TextValues, DoublesTakeTheNonFiniteWordsInAnyCase) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const char *word : {"inf", "+inf", "INF", "Infinity", "+infinity", "iNfInItY"})
        EXPECT_EQ(ParseDouble(word), inf) << word;
    for (const char *word : {"-inf", "-Inf", "-INFINITY"})
        EXPECT_EQ(ParseDouble(word), -inf) << word;
    // A NaN is unequal to itself, so EXPECT_EQ cannot check it. The ASSERT comes first because the
    // next check dereferences the optional.
    for (const char *word : {"nan", "NaN", "NAN", "-nan", "+nan"}) {
        auto value = ParseDouble(word);
        ASSERT_TRUE(value.has_value()) << word;
        EXPECT_TRUE(std::isnan(*value)) << word;
    }
    for (const char *word : {"inf", "-inf", "nan", "Infinity"})
        EXPECT_FALSE(ParseInteger(word).has_value()) << word;
}

TEST(TextValues, NonFiniteDoublesPrintAsWordsThatReadBack) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FormatDouble(inf), "inf");
    EXPECT_EQ(FormatDouble(-inf), "-inf");
    EXPECT_EQ(FormatDouble(std::numeric_limits<double>::quiet_NaN()), "nan");
    // The sign of a NaN is dropped in print, while that of an infinity is kept.
    EXPECT_EQ(FormatDouble(-std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(ParseDouble(FormatDouble(-inf)), -inf);
}

TEST(TextValues, ColoursTakeBothPrefixes) {
    EXPECT_EQ(ParseColor("0xFF8000"), 0xFF8000u);
    EXPECT_EQ(ParseColor("&hFF8000"), 0xFF8000u);
    EXPECT_EQ(ParseColor("&Hff8000"), 0xFF8000u);
    EXPECT_EQ(ParseColor("0X0000ff"), 0x0000FFu);
    EXPECT_EQ(ParseColor("&h80"), 0x80u);
    // One to six digits may follow the prefix: &h80 above is 0x80, and the seven digits here are
    // refused.
    for (const char *bad :
         {"", "FF8000", "#FF8000", "0x", "&h", "0x1234567", "0xGG0000", "&h-1", "0x 12"})
        EXPECT_FALSE(ParseColor(bad).has_value()) << bad;
}

TEST(TextValues, PointsAreTwoIntegers) {
    auto p = ParsePoint("-3,40");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->x, -3);
    EXPECT_EQ(p->y, 40);
    for (const char *bad : {"", "3", "3,", ",4", "3,4,5", "3;4", "3, 4", "a,b", "nil"})
        EXPECT_FALSE(ParsePoint(bad).has_value()) << bad;
}

TEST(TextValues, BooleansAreWords) {
    EXPECT_EQ(ParseBoolean("true"), true);
    EXPECT_EQ(ParseBoolean("0"), false);
    EXPECT_FALSE(ParseBoolean("yes").has_value());
}

TEST(TextValues, IntegralDoublesPrintAsDigits) {
    EXPECT_EQ(FormatDouble(4294967295.0), "4294967295");
    EXPECT_EQ(FormatDouble(17179869184.0), "17179869184");
    // 1e20 is beyond any 64-bit integer (about 1.8e19), so the digits cannot come from a cast to
    // one.
    EXPECT_EQ(FormatDouble(1e20), "100000000000000000000");
    EXPECT_EQ(FormatDouble(-3.0), "-3");
    EXPECT_EQ(FormatDouble(0.0), "0");
    EXPECT_EQ(FormatDouble(0.1), "0.1");
    EXPECT_EQ(FormatDouble(2.5), "2.5");
    // Sixteen digits are enough here to read back the same double.
    EXPECT_EQ(FormatDouble(1.0 / 3.0), "0.3333333333333333");
}

TEST(TextValues, VersionsKeepOneDecimal) {
    // A whole version keeps its ".0", where FormatDouble would print just 6; further decimals
    // stay, as in 5.25.
    EXPECT_EQ(FormatVersion(6.0), "6.0");
    EXPECT_EQ(FormatVersion(5.2), "5.2");
    EXPECT_EQ(FormatVersion(5.25), "5.25");
}

TEST(TextValues, ColoursPrintAsHex) {
    EXPECT_EQ(FormatColor(0x563412), "0x563412");
    EXPECT_EQ(FormatColor(0x12), "0x000012");
}

}  // namespace
}  // namespace vok::test
