// The control's own property accessors: the first day of the week, the
// frame, the limits, the selected date, and the day and month names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

using host::Value;

// Tests that set one property at a time on a control whose today is fixed, then compare raw
// fields, the month grid, the selected day, the count of SelectedChanged events and reference
// counts. Tests that count events use an opened control and, where the preparation itself could
// raise some, clear the record first. Weekday and limit changes meet in the selection: the
// expected day is the one left after both have been applied. The reference tests hold their own
// reference to the object they pass in, so a count of 2 means the control holds exactly one.
class CalendarProperties : public CalendarTest {
protected:
    // 10 March 2005 is a Thursday.
    void SetUp() override { StartCalendar(Today(2005, 3, 10)); }
};

// ---- FirstDayOfWeek and the appearance setters ----------------------------------------------

struct FirstDayCase {
    int32_t value;
    // Values 0 to 6 are stored; for 7, -1 and 100 this is 2, the value set beforehand.
    int32_t stored;  // what the field holds afterwards (it was 2)
};

class FirstDayOfWeek : public CalendarProperties,
                       public ::testing::WithParamInterface<FirstDayCase> {};

TEST_P(FirstDayOfWeek, ReordersColumnsKeepingTheSelectedDateQuietly) {
    VokObject control = OpenedControl();
    // Starting from 2 instead of the default 0 tells a refused value from one that fell back to
    // the default.
    SetInt(control, "FirstDayOfWeek", 2);
    // Drops whatever the preparation raised, so the zero count at the end concerns only the change
    // under test.
    H().ClearRaisedEvents();
    SetInt(control, "FirstDayOfWeek", GetParam().value);
    const int32_t first = GetParam().stored;
    EXPECT_EQ(Word(control, at::kFirstDayOfWeek), first);
    EXPECT_EQ(H().GetProperty(control, "FirstDayOfWeek").integer, first);
    EXPECT_EQ(Cells(control), ExpectedCells(2005, 3, first));
    // The selected date stays the 10th while its cell moves. With Sunday first, 1 March is cell 3,
    // so the 10th is cell 3 + 9 = 12.
    EXPECT_EQ(SelectedCell(control), ExpectedCellOf(2005, 3, first, 10));
    EXPECT_EQ(SelectedChangedCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Values, FirstDayOfWeek,
                         ::testing::Values(FirstDayCase{1, 1}, FirstDayCase{0, 0},
                                           FirstDayCase{6, 6}, FirstDayCase{7, 2},
                                           FirstDayCase{-1, 2}, FirstDayCase{100, 2}),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so -1 becomes "Minus1".
                             const int32_t v = info.param.value;
                             return (v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v));
                         });

// The frame takes one unit at the left and top, so the origin must change together with the flag.
// It is switched off first because a new control starts with it on.
TEST_F(CalendarProperties, DrawFrameSetsTheContentInset) {
    VokObject control = NewControl();
    SetBool(control, "DrawFrame", false);
    EXPECT_EQ(Byte(control, at::kDrawFrame), 0);
    EXPECT_EQ(Word(control, at::kOriginX), 0);
    EXPECT_EQ(Word(control, at::kOriginY), 0);
    SetBool(control, "DrawFrame", true);
    EXPECT_EQ(Byte(control, at::kDrawFrame), 1);
    EXPECT_EQ(Word(control, at::kOriginX), 1);
    EXPECT_EQ(Word(control, at::kOriginY), 1);
}

TEST_F(CalendarProperties, AppearanceSettersStoreTheirValues) {
    VokObject control = NewControl();
    SetBool(control, "UseBackColor", true);
    H().SetProperty(control, "BackColor", Value::Colour(0x123456));
    SetBool(control, "DrawOutOfBounds", true);
    EXPECT_EQ(Byte(control, at::kUseBackColor), 1);
    // Word gives a signed number; the cast makes both sides unsigned for the comparison.
    EXPECT_EQ(static_cast<uint32_t>(Word(control, at::kBackColor)), 0x123456u);
    EXPECT_EQ(H().GetProperty(control, "BackColor").color(), 0x123456u);
    EXPECT_EQ(Byte(control, at::kDrawOutOfBounds), 1);
    // None of the appearance setters may disturb the selection.
    EXPECT_EQ(SelectedDay(control), 10);
    // Both flags start out false, so only going to true and back shows that the setters store what
    // they are given in both directions.
    SetBool(control, "UseBackColor", false);
    SetBool(control, "DrawOutOfBounds", false);
    EXPECT_EQ(Byte(control, at::kUseBackColor), 0);
    EXPECT_EQ(Byte(control, at::kDrawOutOfBounds), 0);
}

// ---- MinDate and MaxDate ----------------------------------------------------------------------

struct LimitMoveCase {
    const char *label;
    const char *property;
    host::CalendarDate limit;
    std::array<bool, 7> enabled;
    // The day expected after the limit and the enabled weekdays have both acted on the 10th.
    int32_t selectedDay;  // 10 before
    // 1 where the selected day changes, 0 where it stays at 10.
    int announcements;
};

constexpr std::array<bool, 7> kEveryDay = {true, true, true, true, true, true, true};
// Index 0 is Sunday and index 6 Saturday, the two days switched off here.
constexpr std::array<bool, 7> kWorkdays = {false, true, true, true, true, true, false};

class LimitMoves : public CalendarProperties,
                   public ::testing::WithParamInterface<LimitMoveCase> {};

TEST_P(LimitMoves, LimitMovesTheSelectionAndAnnouncesOnlyAMove) {
    const LimitMoveCase &c = GetParam();
    VokObject control = OpenedControl();
    // Must come before the limit, so that the limit's clamping already sees the disabled days.
    // Today is a Thursday, enabled in both sets, so this step leaves the selection alone and adds
    // nothing to the count.
    EnableWeekdays(control, c.enabled);
    SetObject(control, c.property, Date(c.limit.year, c.limit.month, c.limit.day));
    EXPECT_EQ(ShownMonth(control), 3);
    EXPECT_EQ(SelectedDay(control), c.selectedDay);
    EXPECT_EQ(SelectedChangedCount(), c.announcements);
}

// MinInAnEarlierYear has a later month and day than the selection but an earlier year, so a
// comparison that did not weigh the year first would move the selection. MinOnSelection shows that
// the limit day itself is allowed.
INSTANTIATE_TEST_SUITE_P(
    Limits, LimitMoves,
    ::testing::Values(
        LimitMoveCase{"MinAfterSelection", "MinDate", {2005, 3, 20}, kEveryDay, 20, 1},
        // 12 March is a Saturday: the first workday from it on is Monday the 14th.
        LimitMoveCase{"MinOnAWeekend", "MinDate", {2005, 3, 12}, kWorkdays, 14, 1},
        LimitMoveCase{"MinOnSelection", "MinDate", {2005, 3, 10}, kEveryDay, 10, 0},
        LimitMoveCase{"MinBeforeSelection", "MinDate", {2005, 3, 1}, kEveryDay, 10, 0},
        LimitMoveCase{"MinInAnEarlierYear", "MinDate", {1999, 12, 31}, kEveryDay, 10, 0},
        LimitMoveCase{"MaxBeforeSelection", "MaxDate", {2005, 3, 5}, kEveryDay, 5, 1},
        // 6 March is a Sunday: the last workday up to it is Friday the 4th.
        LimitMoveCase{"MaxOnAWeekend", "MaxDate", {2005, 3, 6}, kWorkdays, 4, 1},
        LimitMoveCase{"MaxAfterSelection", "MaxDate", {2005, 3, 11}, kEveryDay, 10, 0}),
    [](const auto &info) { return std::string(info.param.label); });

class LimitReferences : public CalendarProperties,
                        public ::testing::WithParamInterface<const char *> {};

// The getter answers the stored Date itself with one more reference; a new
// value releases the old one; nil removes the limit.
TEST_P(LimitReferences, ControlHoldsTheGivenDateItself) {
    // The same steps run for both limits, so the two setters have to keep the same reference
    // rules.
    const char *property = GetParam();
    VokObject control = NewControl();
    VokDate first = H().NewDate(2005, 1, 1);
    VokDate second = H().NewDate(2004, 1, 1);
    SetObject(control, property, first);
    // One reference is the test's, one the control's.
    EXPECT_EQ(H().RefCount(first), 2);
    Value got = H().GetProperty(control, property);
    EXPECT_EQ(got.object, first);
    EXPECT_EQ(H().RefCount(first), 3);
    H().Release(got.object);
    // Taking a new reference without giving back the old one would show here as 3, and giving one
    // back without taking a new one as 1.
    SetObject(control, property, first);  // the same again: still one reference
    EXPECT_EQ(H().RefCount(first), 2);
    SetObject(control, property, second);
    EXPECT_EQ(H().RefCount(first), 1);
    EXPECT_EQ(H().RefCount(second), 2);
    // Passing null releases the stored date, so only the test's own reference to it is left.
    SetObject(control, property, nullptr);
    EXPECT_EQ(H().RefCount(second), 1);
    EXPECT_EQ(H().GetProperty(control, property).object, nullptr);
    H().Release(first);
    H().Release(second);
}

INSTANTIATE_TEST_SUITE_P(Limits, LimitReferences, ::testing::Values("MinDate", "MaxDate"));

// A later change to the Date moves the limit; the grid follows at its next
// rebuild.
TEST_F(CalendarProperties, ChangingTheLimitDateMovesTheLimit) {
    // The control keeps the Date object, not a copy of its fields, so a caller who still holds it
    // can change the limit from outside.
    VokObject control = NewControl();
    VokDate low = Date(2005, 3, 1);
    SetObject(control, "MinDate", low);
    // Field 2 is the day: the limit goes from 1 March to 20 March. The control is not told, so the
    // selection on the next line is still the 10th.
    Service<dateFieldSetterFn>("dateFieldSetter")(low, 2, 20);
    EXPECT_EQ(SelectedDay(control), 10);
    // Changing the first weekday rebuilds the grid, and the rebuild reads the limit again: the
    // 10th now lies below the 20th and is moved up to it.
    SetInt(control, "FirstDayOfWeek", 1);
    EXPECT_EQ(SelectedDay(control), 20);
}

// ---- SelectedDate ------------------------------------------------------------------------------

TEST_F(CalendarProperties, SelectedDateGetterGivesANewDateEachTime) {
    // Unlike the limit getters, which hand out the stored object, this one makes a new Date per
    // call. Changing the result therefore cannot alter the selection.
    VokObject control = NewControl();
    Value a = H().GetProperty(control, "SelectedDate");
    Value b = H().GetProperty(control, "SelectedDate");
    ASSERT_NE(a.object, nullptr);
    ASSERT_NE(b.object, nullptr);
    EXPECT_NE(a.object, b.object);
    for (VokObject d : {a.object, b.object}) {
        // A count of 1 means the caller holds the only reference, so each result must be released
        // by whoever asked for it.
        EXPECT_EQ(H().RefCount(d), 1);
        const host::CalendarDate v = H().DateValue(d);
        EXPECT_EQ(v.year, 2005);
        EXPECT_EQ(v.month, 3);
        EXPECT_EQ(v.day, 10);
        H().Release(d);
    }
}

TEST_F(CalendarProperties, SelectedDateOutsideTheLimitsOrNilIsIgnored) {
    VokObject control = OpenedControl();
    // The 10th lies inside both limits, so setting them does not move the selection.
    SetObject(control, "MinDate", Date(2005, 3, 5));
    SetObject(control, "MaxDate", Date(2005, 3, 25));
    H().ClearRaisedEvents();
    const MonthCells before = Cells(control);
    // The 4th and the 26th miss the range by one day. The last two dates share the selection's day
    // and month and differ only in the year.
    for (const host::CalendarDate d : {host::CalendarDate{2005, 3, 4},
                                       {2005, 3, 26},
                                       {2005, 4, 1},
                                       {2004, 3, 10},
                                       {2006, 3, 10}}) {
        // A date outside the range is dropped, not clamped: asking for the 4th must leave 10
        // selected, not 5.
        Select(control, d.year, d.month, d.day);
        EXPECT_EQ(ShownMonth(control), 3);
        EXPECT_EQ(ShownYear(control), 2005);
        EXPECT_EQ(SelectedDay(control), 10);
    }
    SetObject(control, "SelectedDate", nullptr);
    EXPECT_EQ(SelectedDay(control), 10);
    EXPECT_EQ(Cells(control), before);
    EXPECT_EQ(SelectedChangedCount(), 0);
    // The limits themselves are inside.
    Select(control, 2005, 3, 5);
    // Both ends belong to the range, so 5 and 25 are accepted.
    EXPECT_EQ(SelectedDay(control), 5);
    Select(control, 2005, 3, 25);
    EXPECT_EQ(SelectedDay(control), 25);
    // The moves from 10 to 5 and from 5 to 25; the ignored attempts before them added nothing.
    EXPECT_EQ(SelectedChangedCount(), 2);
}

struct SelectCase {
    const char *label;
    host::CalendarDate date;
    // A disabled day moves forward to the next enabled day of its month, and back only if none
    // follows: 16 April becomes 17, but 30 April, with no later day in the month, becomes 29.
    int32_t selectedDay;
};

class SelectWithoutSaturdays : public CalendarProperties,
                               public ::testing::WithParamInterface<SelectCase> {};

// The date's month is shown and the selection clamped; SelectedChanged is
// raised once.
TEST_P(SelectWithoutSaturdays, SelectedDateShowsItsMonthAndClampsTheDay) {
    const SelectCase &c = GetParam();
    VokObject control = OpenedControl();
    // Today is a Thursday, so switching Saturdays off leaves the selection in place and raises
    // nothing. The single event counted at the end belongs to the Select call.
    SetBool(control, "SaturdayEnabled", false);
    Select(control, c.date.year, c.date.month, c.date.day);
    EXPECT_EQ(ShownYear(control), c.date.year);
    EXPECT_EQ(ShownMonth(control), c.date.month);
    EXPECT_EQ(Cells(control), ExpectedCells(c.date.year, c.date.month, 0));
    EXPECT_EQ(SelectedDay(control), c.selectedDay);
    // Changing the month and then clamping the day still make one announcement, not one for each
    // step.
    EXPECT_EQ(SelectedChangedCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, SelectWithoutSaturdays,
    ::testing::Values(SelectCase{"SaturdayGivesTheSundayAfter", {2005, 4, 16}, 17},
                      // 30 April 2005 is the month's last day: back to Friday the 29th.
                      SelectCase{"LastSaturdayGivesTheFridayBefore", {2005, 4, 30}, 29},
                      SelectCase{"WeekdayStays", {2006, 1, 18}, 18},
                      SelectCase{"SameMonth", {2005, 3, 12}, 13}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- DayName and MonthName ----------------------------------------------------------------------

struct NameCase {
    const char *method;
    int32_t number;
};

class AssignedNames : public CalendarProperties, public ::testing::WithParamInterface<NameCase> {};

// The control keeps the string object it is given, so the getter answers the same pointer and the
// counts can be followed step by step.
TEST_P(AssignedNames, AssignedTextIsTheNameItself) {
    const NameCase &c = GetParam();
    VokObject control = NewControl();
    VokString text = H().NewString("Xy");
    AssignName(control, c.method, c.number, text);
    EXPECT_EQ(H().RefCount(text), 2);
    Value got = H().CallInstanceMethod(control, c.method, {Value::Int(c.number)});
    EXPECT_EQ(got.object, text);
    // Three holders now: the test, the control and the getter's result.
    EXPECT_EQ(H().RefCount(text), 3);
    H().Release(got.object);
    // The same text twice stays alive on the control's one reference.
    AssignName(control, c.method, c.number, text);
    EXPECT_EQ(H().RefCount(text), 2);
    // From here the control's reference is the only one, so the text read next is alive through
    // the control alone.
    H().Release(text);
    EXPECT_EQ(Name(control, c.method, c.number), "Xy");
    // A new text releases the old one.
    VokString other = H().NewString("Zw");
    // Replacing the name drops that last reference, so the old string must be gone straight
    // afterwards.
    AssignName(control, c.method, c.number, other);
    EXPECT_FALSE(H().IsAlive(text));
    EXPECT_EQ(Name(control, c.method, c.number), "Zw");
    H().Release(other);
}

// The first and last number of each range, where a slip by one in the index would show.
INSTANTIATE_TEST_SUITE_P(Names, AssignedNames,
                         ::testing::Values(NameCase{"DayName", 1}, NameCase{"DayName", 7},
                                           NameCase{"MonthName", 1}, NameCase{"MonthName", 12}),
                         [](const auto &info) {
                             return std::string(info.param.method) +
                                    std::to_string(info.param.number);
                         });

// A refused name must leave no trace: the names keep their text and no reference is taken on the
// string.
TEST_F(CalendarProperties, NamesOutsideTheirRangeAreIgnored) {
    VokObject control = NewControl();
    VokString text = H().NewString("Q");
    // The same string is offered at each wrong number, so one count of 1 below covers all six
    // attempts.
    for (int32_t n : {0, 8, -1}) AssignName(control, "DayName", n, text);
    for (int32_t n : {0, 13, -1}) AssignName(control, "MonthName", n, text);
    EXPECT_EQ(H().RefCount(text), 1);
    EXPECT_EQ(DayNames(control), (std::vector<std::string>{"S", "M", "T", "W", "T", "F", "S"}));
    // December sits right below the refused number 13, so a write at a wrongly limited index could
    // show here.
    EXPECT_EQ(Name(control, "MonthName", 12), "Dec");
    EXPECT_EQ(Name(control, "DayName", 8), "<nil>");
    H().Release(text);
}

}  // namespace
}  // namespace vok::test
