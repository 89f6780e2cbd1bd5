// Dates normalise like the host's Date; strings keep bytes and encoding; Str
// formats numbers as BASIC does.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "calendar_math.h"
#include "support.h"

namespace vok::test {
namespace {

class HostValues : public HostTest {
protected:
    void SetUp() override { host_ = std::make_unique<host::Host>(); }
};

struct DateCase {
    int32_t year, month, day;
    int32_t field, value;
    int32_t wantYear, wantMonth, wantDay;
};

TEST_F(HostValues, DateFieldsCarryOver) {
    const DateCase cases[] = {
        {2005, 3, 15, 2, 0, 2005, 2, 28},    // day 0: last day of the previous month
        {2004, 3, 15, 2, 0, 2004, 2, 29},    // leap year
        {2005, 12, 31, 2, 32, 2006, 1, 1},   // day past the end
        {2005, 1, 31, 1, 13, 2006, 1, 31},   // month 13: January of the next year
        {2005, 1, 31, 1, 2, 2005, 3, 3},     // 31 February carries into March
        {2005, 5, 10, 1, 0, 2004, 12, 10},   // month 0: December of the previous year
        {2000, 2, 29, 0, 2001, 2001, 3, 1},  // no 29 February in 2001
        {1600, 1, 1, 2, -1, 1599, 12, 30},   // proleptic Gregorian, negative day
    };
    auto getter = Service<dateFieldGetterFn>("dateFieldGetter");
    auto setter = Service<dateFieldSetterFn>("dateFieldSetter");
    for (const auto &c : cases) {
        VokDate d = H().NewDate(c.year, c.month, c.day);
        setter(d, c.field, c.value);
        EXPECT_EQ(getter(d, 0), c.wantYear);
        EXPECT_EQ(getter(d, 1), c.wantMonth);
        EXPECT_EQ(getter(d, 2), c.wantDay) << c.year << "-" << c.month << "-" << c.day;
        H().Release(d);
    }
}

// Normalise answers valid dates without the day count; every field it can be
// given must come out as the whole conversion gives it: each month and day
// from -40 to 40 and month -30 to 30 of years around every leap rule and at
// the ends of the 32-bit range (and just beyond them), then random fields.
TEST(HostCalendarMath, NormaliseEqualsTheWholeConversion) {
    const auto same = [](int64_t y, int64_t m, int64_t d) {
        const host::CalendarDate fast = host::Normalise(y, m, d);
        const host::CalendarDate plain = host::NormalisePlain(y, m, d);
        EXPECT_TRUE(fast.year == plain.year && fast.month == plain.month && fast.day == plain.day)
            << y << "-" << m << "-" << d << ": " << fast.year << "-" << fast.month << "-"
            << fast.day << " against " << plain.year << "-" << plain.month << "-" << plain.day;
        return fast.year == plain.year && fast.month == plain.month && fast.day == plain.day;
    };
    const int64_t years[] = {0,
                             1,
                             -1,
                             4,
                             -4,
                             100,
                             -100,
                             400,
                             -400,
                             1582,
                             1600,
                             1700,
                             1900,
                             2000,
                             2001,
                             2004,
                             2100,
                             2400,
                             9999,
                             10000,
                             -10000,
                             1000000,
                             INT32_MAX,
                             INT32_MIN,
                             INT32_MAX - 1,
                             INT32_MIN + 1,
                             int64_t{INT32_MAX} + 1,
                             int64_t{INT32_MIN} - 1};
    for (int64_t y : years)
        for (int64_t m = -30; m <= 30; ++m)
            for (int64_t d = -40; d <= 40; ++d)
                if (!same(y, m, d)) return;
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int32_t> month(-2, 14), day(-2, 33);
    for (int i = 0; i < 200000; ++i) {
        const int32_t y = any(random);
        if (!same(y, i % 2 ? month(random) : any(random), i % 3 ? day(random) : any(random)))
            return;
    }
}

TEST_F(HostValues, WeekdayCountsFromSunday) {
    auto getter = Service<dateFieldGetterFn>("dateFieldGetter");
    VokDate thursday = H().NewDate(2005, 3, 31);
    VokDate sunday = H().NewDate(2026, 12, 27);
    VokDate saturday = H().NewDate(1900, 1, 6);
    EXPECT_EQ(getter(thursday, 6), 5);
    EXPECT_EQ(getter(sunday, 6), 1);
    EXPECT_EQ(getter(saturday, 6), 7);
    for (VokDate d : {thursday, sunday, saturday}) H().Release(d);
}

TEST_F(HostValues, NewDateInstanceIsToday) {
    H().mutableConfig().today = {2005, 3, 31};
    auto newInstance = Service<PluginNewInstanceFn>("PluginNewInstance");
    VokDate d = newInstance("Date");
    EXPECT_EQ(H().DateValue(d).year, 2005);
    EXPECT_EQ(H().DateValue(d).day, 31);
    H().Release(d);
}

TEST_F(HostValues, StringsKeepBytesAndEncoding) {
    auto build = Service<REALBuildStringFn>("REALBuildString");
    auto encode = Service<REALSetStringEncodingFn>("REALSetStringEncoding");
    auto add = Service<RuntimeAddStringFn>("RuntimeAddString");
    VokString a = build("al\0ce", 5);
    encode(a, 0x600);
    EXPECT_EQ(H().StringBytes(a), std::string("al\0ce", 5));
    EXPECT_EQ(H().StringEncoding(a), 0x600u);
    VokString b = build("!", 1);
    VokString ab = add(a, b);
    EXPECT_EQ(H().StringBytes(ab), std::string("al\0ce!", 6));
    for (VokString s : {a, b, ab}) Service<REALUnlockStringFn>("REALUnlockString")(s);
    EXPECT_EQ(build(nullptr, 3), nullptr);
    ExpectAuditProblems();
    EXPECT_EQ(H().violations().size(), 1u);
}

TEST_F(HostValues, StrFormatsLikeBasic) {
    auto str = reinterpret_cast<StringStrFn>(Service<REALLoadGlobalMethodFn>(
        "REALLoadGlobalMethod")(nullptr, "Str(number as Double) as String"));
    ASSERT_EQ(reinterpret_cast<void *>(str), host::Host::Resolve("StringStr"));
    const std::pair<double, const char *> cases[] = {
        {2005, "2005"}, {-3, "-3"}, {0.5, "0.5"}, {31, "31"}};
    for (const auto &[number, text] : cases) {
        VokString s = str(number);
        EXPECT_EQ(H().StringBytes(s), text);
        H().Release(s);
    }
}

// Whole numbers are written without the C library's floating-point
// formatting; each must read as "%.0f" writes it (the plain formula): every
// number from -100000 to 100000, negative zero, the powers of ten and their
// neighbours up to the 1e15 bound, and random whole numbers below it; the
// numbers past the bound and the fractions keep "%.7g".
TEST_F(HostValues, StrWritesWholeNumbersAsPrintfDoes) {
    auto str = reinterpret_cast<StringStrFn>(host::Host::Resolve("StringStr"));
    const auto expectAsPrintf = [&](double number, const char *format) {
        char want[64];
        std::snprintf(want, sizeof want, format, number);
        VokString s = str(number);
        const std::string got = H().StringBytes(s);
        H().Release(s);
        EXPECT_EQ(got, want) << number;
        return got == want;
    };
    for (int32_t n = -100000; n <= 100000; ++n)
        if (!expectAsPrintf(n, "%.0f")) return;
    std::vector<double> whole = {-0.0, 0.0};
    for (double p = 1; p < 1e15; p *= 10)
        for (double d : {-1.0, 0.0, 1.0}) whole.insert(whole.end(), {p + d, -(p + d)});
    whole.insert(whole.end(), {1e15 - 1, -(1e15 - 1), 4503599627370496.0 / 8});
    std::mt19937_64 random(20261225);
    std::uniform_int_distribution<int64_t> below(-999999999999999, 999999999999999);
    for (int i = 0; i < 100000; ++i) whole.push_back(static_cast<double>(below(random)));
    for (double number : whole)
        if (!expectAsPrintf(number, "%.0f")) return;
    for (double number : {1e15, -1e15, 1e16, 0.25, -2.5, 1.0 / 3, 123456789.5})
        if (!expectAsPrintf(number, "%.7g")) return;
}

}  // namespace
}  // namespace vok::test
