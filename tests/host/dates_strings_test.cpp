// Dates normalise like the host's Date; strings keep bytes and encoding; Str
// formats numbers as BASIC does.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vok::test
