// A CalendarControl's life: what creation sets, when the program's event
// handlers are looked up, what opening applies, and that closing and the
// last release give back every reference the control took.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

using host::Value;

// Fixture-based tests that drive a control through the host object H(): SetUp starts a host on a
// fixed date, the test makes a control, sets properties, opens or closes it, then reads back raw
// instance fields, properties, recorded service calls and reference counts. The fixed date lets
// the expected days and cells be worked out by hand. Order matters: a value or handler has to be
// in place before the opening that is meant to pick it up, and recorded calls are cleared between
// phases. The last group counts live objects, so its tests must release what they were handed
// before a count of zero can hold.
const std::vector<std::string> kEnglishDays = {"S", "M", "T", "W", "T", "F", "S"};
// The control numbers its names from 1, so index 2 here is what MonthName answers for 3, "Mar".
const std::vector<std::string> kEnglishMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct HostShape {
    const char *label;
    double version;
    // Left empty, the host places the class data itself: at 28 for version 5.2 and at 24 for the
    // other versions listed below.
    std::optional<int32_t> classDataOffset;
    int32_t expectedDataOffset;
};

// GetParam is already valid in SetUp, so the host runs with the row's version and data offset
// before the test body looks the class up or makes a control.
class NewCalendar : public CalendarTest, public ::testing::WithParamInterface<HostShape> {
protected:
    void SetUp() override {
        host::HostConfig config = Today(2005, 3, 31);
        config.version = GetParam().version;
        config.classDataOffset = GetParam().classDataOffset;
        StartCalendar(config);
    }
};

// Whatever the host version and wherever it puts the class data.
TEST_P(NewCalendar, ShowsTodayWithEnglishNamesAndDefaults) {
    EXPECT_EQ(H().FindClass("CalendarControl")->dataOffset, GetParam().expectedDataOffset);
    VokObject control = NewControl();
    EXPECT_EQ(ShownYear(control), 2005);
    EXPECT_EQ(ShownMonth(control), 3);
    EXPECT_EQ(Cells(control), ExpectedCells(2005, 3, 0));
    // Cells count from 1, and 31 March lies 30 days after the 1st: 3 + 30 = 33.
    EXPECT_EQ(SelectedCell(control), 33);  // 1 March 2005 was a Tuesday: cell 3
    EXPECT_EQ(BlockedFlags(control), Blocked{});
    // The origin is 1,1 because DrawFrame starts out true; without the frame both words would be
    // 0.
    EXPECT_EQ(Word(control, at::kOriginX), 1);
    EXPECT_EQ(Word(control, at::kOriginY), 1);
    EXPECT_EQ(H().GetProperty(control, "BackColor").color(), 0xFFFFFFu);
    EXPECT_EQ(H().GetProperty(control, "FirstDayOfWeek").integer, 0);
    EXPECT_TRUE(H().GetProperty(control, "DrawFrame").boolean);
    EXPECT_TRUE(H().GetProperty(control, "ClickableOutOfBounds").boolean);
    for (const char *off :
         {"UseBackColor", "DrawOutOfBounds", "HideYearArrows", "AutoLocalize", "CancelEventAction"})
        EXPECT_FALSE(H().GetProperty(control, off).boolean) << off;
    for (const char *zero : {"SpecialWDayStyle", "MarkStyle", "InitMinDay", "InitSelectedMonth"})
        EXPECT_EQ(H().GetProperty(control, zero).integer, 0) << zero;
    // w is the weekday index from 0. The second flag is read straight from instance memory, bytes
    // 35 to 41, so moving those fields breaks this check even if the properties still work.
    for (int w = 0; w < 7; ++w) {
        EXPECT_TRUE(H().GetProperty(control, kEnabledProperties[w]).boolean) << w;
        EXPECT_EQ(Byte(control, 35 + w), 0) << "special " << w;
    }
    // A limit that is not set reads as a null object, so there is no reference to release here.
    EXPECT_EQ(H().GetProperty(control, "MinDate").object, nullptr);
    EXPECT_EQ(H().GetProperty(control, "MaxDate").object, nullptr);
    const host::CalendarDate selected = SelectedDate(control);
    EXPECT_EQ(selected.year, 2005);
    EXPECT_EQ(selected.month, 3);
    EXPECT_EQ(selected.day, 31);
    EXPECT_EQ(DayNames(control), kEnglishDays);
    EXPECT_EQ(MonthNames(control), kEnglishMonths);
    // Valid day numbers are 1 to 7. The values tried are the neighbours on both sides, 0 and 8,
    // and a negative one.
    for (int32_t n : {0, 8, -1}) EXPECT_EQ(Name(control, "DayName", n), "<nil>") << n;
    for (int32_t n : {0, 13, -1}) EXPECT_EQ(Name(control, "MonthName", n), "<nil>") << n;
    // Kept last so that it covers the calls made above as well.
    EXPECT_TRUE(H().violations().empty());
}

// DataAt40 shares version 6.0 with V6_0 and differs only in the offset, so it shows that the
// control follows the offset the host gives and does not derive it from the version.
INSTANTIATE_TEST_SUITE_P(Hosts, NewCalendar,
                         ::testing::Values(HostShape{"V5_0", 5.0, std::nullopt, 24},
                                           HostShape{"V5_2", 5.2, std::nullopt, 28},
                                           HostShape{"V5_5", 5.5, std::nullopt, 24},
                                           HostShape{"V6_0", 6.0, std::nullopt, 24},
                                           HostShape{"DataAt40", 6.0, 40, 40}),
                         [](const auto &info) { return std::string(info.param.label); });

// ---- When handlers are looked up --------------------------------------------------------

struct GateCase {
    const char *label;
    double version;
    // True for the 5.0 and 5.2 rows, false for 5.5 and 6.0. The two counts below follow from it: a
    // handler installed after creation is missed by a lookup at creation but found by one at
    // opening.
    bool atCreation;          // else at opening
    int raisedBeforeOpening;  // SelectedChanged with the handler installed after creation
    int raisedAfterOpening;
};

class HandlerLookup : public CalendarTest, public ::testing::WithParamInterface<GateCase> {
protected:
    void SetUp() override {
        host::HostConfig config = Today(2005, 3, 15);
        config.version = GetParam().version;
        StartCalendar(config);
    }
    // Filters the host's call record down to event lookups and keeps their order. The token is the
    // second argument of GetEventInstance; at() throws if a call came with fewer arguments.
    std::vector<int64_t> LookedUpTokens() {
        std::vector<int64_t> tokens;
        for (const auto &c : H().serviceCalls())
            if (c.service == "GetEventInstance") tokens.push_back(c.arguments.at(1));
        return tokens;
    }
};

// Whole token lists are compared, so a missing lookup, a repeated one or a changed order fails the
// test. The expected list is read from the registered class, in the order it declares its events.
TEST_P(HandlerLookup, SevenLookupsAtCreationOrAtEveryOpening) {
    std::vector<int64_t> allTokens;
    for (const auto &e : H().FindClass("CalendarControl")->events) allTokens.push_back(e.token);
    const std::vector<int64_t> none;
    VokObject control = NewControl();
    EXPECT_EQ(LookedUpTokens(), GetParam().atCreation ? allTokens : none);
    // The record accumulates, so it is emptied before each phase; otherwise the lookups made at
    // creation would be counted again at opening.
    H().ClearServiceCalls();
    H().OpenControl(control);
    EXPECT_EQ(LookedUpTokens(), GetParam().atCreation ? none : allTokens);
    H().ClearServiceCalls();
    H().CloseControl(control);
    H().OpenControl(control);  // a second opening looks them up again only after 5.5
    EXPECT_EQ(LookedUpTokens(), GetParam().atCreation ? none : allTokens);
}

TEST_P(HandlerLookup, EventsReachOnlyHandlersKnownAtTheLookup) {
    VokObject control = NewControl();
    // Installed after creation on purpose. On 5.0 and 5.2 the lookup is already over, so this
    // handler hears nothing before or after opening; on 5.5 and 6.0 the opening below finds it.
    HandleSelectedChanged(control);
    Select(control, 2005, 3, 20);
    EXPECT_EQ(SelectedChangedCount(), GetParam().raisedBeforeOpening);
    H().OpenControl(control);
    Select(control, 2005, 3, 21);
    // The count is a running total. For 5.5 it is 0 + 1: the 20th went unheard, the 21st was
    // announced, and the opening itself added nothing.
    EXPECT_EQ(SelectedChangedCount(),
              GetParam().raisedBeforeOpening + GetParam().raisedAfterOpening);
    // The selection moves whether or not a handler hears of it.
    EXPECT_EQ(SelectedDay(control), 21);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HandlerLookup,
                         ::testing::Values(GateCase{"V5_0", 5.0, true, 0, 0},
                                           GateCase{"V5_2", 5.2, true, 0, 0},
                                           GateCase{"V5_5", 5.5, false, 0, 1},
                                           GateCase{"V6_0", 6.0, false, 0, 1}),
                         [](const auto &info) { return std::string(info.param.label); });

// ---- Opening ------------------------------------------------------------------------------

struct InitialLimitCase {
    const char *label;
    const char *prefix;  // "InitMin" or "InitMax"
    int32_t year, month, day;
    const char *limitProperty;
    // When false, the limit property must stay null after opening, and the fields other than the
    // selected day are not compared with the result.
    bool expectLimit;
    int32_t selectedDay;  // today is 15 March 2005
};

class InitialLimits : public CalendarTest, public ::testing::WithParamInterface<InitialLimitCase> {
protected:
    void SetUp() override { StartCalendar(Today(2005, 3, 15)); }
};

// An initial limit counts when its day and month are above 0; opening
// applies it to the selection without announcing anything.
TEST_P(InitialLimits, OpeningAppliesTheInitialLimitSilently) {
    // The Init properties are plain numbers until the control opens, so they are all set first and
    // the outcome is read only after OpenControl.
    const InitialLimitCase &c = GetParam();
    VokObject control = NewControl();
    const std::string prefix = c.prefix;
    // The prefix gives the property name, for example "InitMin" + "Year". The temporary string
    // lives until the end of the full statement, so its c_str() is valid during the call.
    SetInt(control, (prefix + "Year").c_str(), c.year);
    SetInt(control, (prefix + "Month").c_str(), c.month);
    SetInt(control, (prefix + "Day").c_str(), c.day);
    // Installed before opening, so that a host which looks handlers up at opening can find it, and
    // the zero count at the end speaks for a silent opening.
    HandleSelectedChanged(control);
    H().OpenControl(control);
    Value limit = H().GetProperty(control, c.limitProperty);
    if (c.expectLimit) {
        // ASSERT leaves the test at once on a null limit, before DateValue and RefCount would be
        // called with it.
        ASSERT_NE(limit.object, nullptr);
        const host::CalendarDate d = H().DateValue(limit.object);
        EXPECT_EQ(d.year, c.year);
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.day, c.day);
        EXPECT_EQ(H().RefCount(limit.object), 2);  // the control's and the getter's
        // The getter handed over one reference, which the test has to give back.
        H().Release(limit.object);
    } else {
        EXPECT_EQ(limit.object, nullptr);
    }
    // This also covers the ignored limits: MinWithoutDay names May, and the month shown still has
    // to be March.
    EXPECT_EQ(ShownMonth(control), 3);
    EXPECT_EQ(SelectedDay(control), c.selectedDay);
    EXPECT_EQ(SelectedChangedCount(), 0);
}

// Today is the 15th. A minimum of the 20th pushes the selection up to 20 and a maximum of the 10th
// pulls it down to 10, while a minimum of the 2nd leaves it at 15. With day or month 0 no limit
// arises and 15 stays too.
INSTANTIATE_TEST_SUITE_P(
    Limits, InitialLimits,
    ::testing::Values(
        InitialLimitCase{"MinAfterToday", "InitMin", 2005, 3, 20, "MinDate", true, 20},
        InitialLimitCase{"MinBeforeToday", "InitMin", 2005, 3, 2, "MinDate", true, 15},
        InitialLimitCase{"MinWithoutDay", "InitMin", 2005, 5, 0, "MinDate", false, 15},
        InitialLimitCase{"MinWithoutMonth", "InitMin", 2005, 0, 20, "MinDate", false, 15},
        InitialLimitCase{"MaxBeforeToday", "InitMax", 2005, 3, 10, "MaxDate", true, 10},
        InitialLimitCase{"MaxWithoutDay", "InitMax", 2005, 3, 0, "MaxDate", false, 15}),
    [](const auto &info) { return std::string(info.param.label); });

class CalendarOpening : public CalendarTest {
protected:
    void SetUp() override { StartCalendar(Today(2005, 3, 15)); }
};

// The requested 5 April lies below the minimum of 20 April, so opening shows April and selects the
// 20th. The limit therefore has to act on the initial selection, not only on today's date.
TEST_F(CalendarOpening, InitialSelectionIsClampedByTheInitialMinimum) {
    VokObject control = NewControl();
    SetInt(control, "InitMinYear", 2005);
    SetInt(control, "InitMinMonth", 4);
    SetInt(control, "InitMinDay", 20);
    SetInt(control, "InitSelectedYear", 2005);
    SetInt(control, "InitSelectedMonth", 4);
    SetInt(control, "InitSelectedDay", 5);
    H().OpenControl(control);
    EXPECT_EQ(ShownMonth(control), 4);
    EXPECT_EQ(SelectedDay(control), 20);
    // With only a lower limit, lying in the shown month, the first and third flags are set and the
    // other two stay clear.
    EXPECT_EQ(BlockedFlags(control), (Blocked{true, false, true, false}));
}

// ---- The end of a control -----------------------------------------------------------------

class CalendarEnd : public CalendarTest {
protected:
    void SetUp() override { StartCalendar(Today(2005, 3, 15)); }
};

TEST_F(CalendarEnd, LastReleaseGivesBackNamesLimitsAndTables) {
    // The test holds this reference itself; releasing it below is what ends the control.
    VokObject control = H().NewInstance("CalendarControl");
    H().OpenControl(control);
    VokDate low = H().NewDate(2005, 3, 1);
    VokDate high = H().NewDate(2005, 3, 30);
    SetObject(control, "MinDate", low);
    SetObject(control, "MaxDate", high);
    EXPECT_EQ(H().RefCount(low), 2);
    // This adds a reference to the control's own string, so the string must outlive the control
    // with a count of exactly 1.
    Value dayName = H().CallInstanceMethod(control, "DayName", {Value::Int(1)});
    VokObject special = H().GetProperty(control, "SpecialDays").object;
    VokObject value = H().NewVariant(Value::Int(7));
    // The numbers are day, month and year: 25 December with year 0.
    Add(special, value, 25, 12, 0);
    EXPECT_EQ(H().RefCount(value), 2);
    // The getter's reference goes first. The table is then held by the control alone and ends with
    // it, which brings the value's count from 2 back to 1.
    H().Release(special);
    H().Release(control);  // open: closed, then finalised
    EXPECT_FALSE(H().IsAlive(control));
    EXPECT_EQ(H().RefCount(low), 1);
    EXPECT_EQ(H().RefCount(high), 1);
    EXPECT_EQ(H().RefCount(value), 1);
    ASSERT_TRUE(H().IsAlive(dayName.object));
    EXPECT_EQ(H().RefCount(dayName.object), 1);
    EXPECT_EQ(H().StringBytes(dayName.object), "S");
    // These four are the test's own references; once they are gone, any object still counted would
    // be one the control failed to release.
    for (VokObject o : {low, high, value, dayName.object}) H().Release(o);
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

TEST_F(CalendarEnd, ClosingReleasesTheTablesAndFinaliseTheRest) {
    VokObject control = H().NewInstance("CalendarControl");
    H().OpenControl(control);
    VokObject marked = H().GetProperty(control, "MarkedDays").object;
    VokObject value = H().NewVariant(Value::Int(3));
    Add(marked, value, 1, 4, 2005);
    // Without this release the table would survive the closing on the getter's reference, and the
    // value's count would stay at 2.
    H().Release(marked);
    H().CloseControl(control);
    EXPECT_EQ(H().RefCount(value), 1);  // the table died with the control's reference
    EXPECT_EQ(H().GetProperty(control, "MarkedDays").object, nullptr);
    // Seven day names and twelve month names. Repeated letters such as the two "S" count as
    // separate objects.
    const size_t names = 19;
    // 19 + 2 = 21 leaves no room for a remaining table, so closing must have released all of them,
    // while the names stay until the control ends.
    EXPECT_EQ(H().LiveObjectCount(), names + 2);  // the control, its names, the value
    H().Release(control);
    EXPECT_EQ(H().LiveObjectCount(), 1u);
    H().Release(value);
}

// Fields the control does not set keep what the host filled in; with all
// bits set the Init fields read as -1 and count as not set.
TEST_F(CalendarEnd, FilledInstanceDataStillGivesATodayControl) {
    host::HostConfig config = Today(2005, 3, 15);
    // A 32-bit field with all bits set reads as -1, and a reference field would look like a
    // non-null pointer. Any field the control relies on must therefore be set by the control
    // itself.
    config.instanceFill = 0xFF;
    // SetUp has already started a calendar with its default fill; this second start comes before
    // the control is made, so the control gets the filled memory.
    StartCalendar(config);
    VokObject control = H().NewInstance("CalendarControl");
    H().OpenControl(control);
    EXPECT_EQ(ShownMonth(control), 3);
    EXPECT_EQ(SelectedDay(control), 15);
    EXPECT_EQ(Cells(control), ExpectedCells(2005, 3, 0));
    EXPECT_EQ(H().GetProperty(control, "MinDate").object, nullptr);
    // Still -1 after opening: the control neither set this field nor took it for a limit, since a
    // day counts only above 0.
    EXPECT_EQ(H().GetProperty(control, "InitMinDay").integer, -1);
    EXPECT_EQ(Name(control, "MonthName", 3), "Mar");
    VokObject special = H().GetProperty(control, "SpecialDays").object;
    EXPECT_EQ(Count(special), 0);
    H().Release(special);
    H().Release(control);
    EXPECT_EQ(H().LiveObjectCount(), 0u);
}

// No opening or closing takes place, so the release alone has to give back the names and the
// limit, and must cope with whatever opening would have set up.
TEST_F(CalendarEnd, ControlNeverOpenedEndsCleanly) {
    VokObject control = H().NewInstance("CalendarControl");
    SetObject(control, "MinDate", Date(2005, 3, 1));
    H().Release(control);
    EXPECT_EQ(H().LiveObjectCount(), 1u);  // the test's date only
}

}  // namespace
}  // namespace vok::test
