// Where the selection lands when the grid is rebuilt: enabled weekdays,
// MinDate and MaxDate, and the four navigation flags at their boundaries.
// March 2005 begins on a Tuesday: its Saturdays are the 5th, 12th, 19th and
// 26th, its Sundays the 6th, 13th, 20th and 27th.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

// Index 0 is Sunday and index 6 Saturday, the same order as the control's enabled bytes, where
// kDayEnabled + 3 is Wednesday.
constexpr std::array<bool, 7> kWeekendsOnly = {true, false, false, false, false, false, true};
// With no weekday enabled neither search pass can find a day, which is a different case from a
// limit that excludes the whole month.
constexpr std::array<bool, 7> kNoWeekday = {false, false, false, false, false, false, false};

class SelectionClamping : public CalendarTest {
protected:
    // Fixing today's date keeps the results independent of the day on which the tests run.
    void SetUp() override { StartCalendar(Today(2005, 3, 15)); }
};

struct WeekendCase {
    int32_t day;       // selected in March 2005
    int32_t expected;  // where the selection ends
};

class WeekendsOnly : public SelectionClamping, public ::testing::WithParamInterface<WeekendCase> {};

// Forward to the next Saturday or Sunday of the month; with none left,
// back to the last one before.
TEST_P(WeekendsOnly, SelectionMovesToTheNearestWeekendDay) {
    VokObject control = NewControl();
    // The flags go in before the selection because they are read when the grid is rebuilt. Set
    // after Select, they would leave the chosen day where it is until something else rebuilds the
    // grid.
    EnableWeekdays(control, kWeekendsOnly);
    Select(control, 2005, 3, GetParam().day);
    EXPECT_EQ(ShownMonth(control), 3);
    EXPECT_EQ(SelectedDay(control), GetParam().expected);
    // The cell has to follow the day. The 1st, a Tuesday, is in cell 3 when weeks begin on Sunday,
    // so day 19 must be reported as cell 21.
    EXPECT_EQ(SelectedCell(control), ExpectedCellOf(2005, 3, 0, GetParam().expected));
}

// Wednesday the 16th goes forward to Saturday the 19th, Tuesday the 1st to the 5th and Monday the
// 7th to the 12th. The 5th and 27th are enabled already and stay. After the 27th the month has no
// weekend day left, so the 30th and 31st fall back to it.
INSTANTIATE_TEST_SUITE_P(
    March2005, WeekendsOnly,
    ::testing::Values(WeekendCase{16, 19}, WeekendCase{1, 5}, WeekendCase{7, 12}, WeekendCase{5, 5},
                      WeekendCase{27, 27}, WeekendCase{30, 27}, WeekendCase{31, 27}),
    [](const auto &info) {
        // GoogleTest needs unique, alphanumeric names within a suite; the first case becomes
        // Day16To19.
        return "Day" + std::to_string(info.param.day) + "To" + std::to_string(info.param.expected);
    });

TEST_F(SelectionClamping, WeekdayFlagsApplyAtTheNextRebuild) {
    VokObject control = NewControl();
    Select(control, 2005, 3, 16);  // a Wednesday
    SetBool(control, "WednesdayEnabled", false);
    // The flag is stored at once, yet the selection stays on the day just disabled, since setting
    // a weekday flag does not rebuild the grid.
    EXPECT_EQ(Byte(control, at::kDayEnabled + 3), 0);
    EXPECT_EQ(SelectedDay(control), 16);
    // Changing the first weekday rebuilds the grid, and only then does the forward pass leave the
    // disabled Wednesday for Thursday the 17th.
    SetInt(control, "FirstDayOfWeek", 1);  // rebuilds
    EXPECT_EQ(SelectedDay(control), 17);
}

TEST_F(SelectionClamping, MonthEntirelyAfterMaxDateHasNoSelection) {
    VokObject control = OpenedControl();
    Select(control, 2005, 3, 15);
    // Clearing here drops the events of opening and of Select, so the counts below start with the
    // change of MaxDate.
    H().ClearRaisedEvents();
    // The last allowed day lies before 1 March, so the backward pass finds nothing to select
    // either. Cell 0 stands for no selection, and the loss of the 15th raises one event.
    SetObject(control, "MaxDate", Date(2005, 2, 28));
    EXPECT_EQ(SelectedCell(control), 0);
    EXPECT_EQ(SelectedDate(control).year, 0);  // nil
    EXPECT_EQ(SelectedChangedCount(), 1);
    EXPECT_EQ(BlockedFlags(control), (Blocked{false, true, false, true}));
    // Without the limit the forward pass starts from no selection: the 1st.
    SetObject(control, "MaxDate", nullptr);
    // The former 15th is not remembered: the search starts at cell 0 and stops at the first
    // enabled day. This is a second change of selection and raises a second event.
    EXPECT_EQ(SelectedDay(control), 1);
    EXPECT_EQ(SelectedChangedCount(), 2);
    EXPECT_EQ(BlockedFlags(control), Blocked{});
}

struct BeforeMinCase {
    const char *label;
    std::array<bool, 7> enabled;
    int32_t expected;
};

class MonthBeforeMinDate : public SelectionClamping,
                           public ::testing::WithParamInterface<BeforeMinCase> {};

// Every day fails from below, so the forward pass ends on cell 41 and the
// backward pass brings the selection to the month's last enabled day.
TEST_P(MonthBeforeMinDate, SelectionEndsOnTheLastEnabledDayOfTheMonth) {
    // A MinDate after the whole month is not the mirror image of a MaxDate before it: here a day
    // stays selected although it is below the limit, while the MaxDate case ends with no
    // selection.
    VokObject control = NewControl();
    EnableWeekdays(control, GetParam().enabled);
    Select(control, 2005, 3, 15);
    // The limit comes after Select, so the rebuild it causes starts from the 15th with the weekday
    // flags already in place. The shown month must stay March; the control does not jump to April,
    // the first allowed month.
    SetObject(control, "MinDate", Date(2005, 4, 1));
    EXPECT_EQ(ShownMonth(control), 3);
    EXPECT_EQ(SelectedDay(control), GetParam().expected);
    EXPECT_EQ(BlockedFlags(control), (Blocked{true, false, true, false}));
}

// 31 March is a Thursday, so it is the result only when each weekday is enabled. The last Sunday
// is the 27th and the last Monday the 28th.
INSTANTIATE_TEST_SUITE_P(
    March2005, MonthBeforeMinDate,
    ::testing::Values(BeforeMinCase{"EveryDay", {true, true, true, true, true, true, true}, 31},
                      BeforeMinCase{"WeekendsOnly", kWeekendsOnly, 27},
                      BeforeMinCase{
                          "MondaysOnly", {false, true, false, false, false, false, false}, 28}),
    [](const auto &info) { return std::string(info.param.label); });

struct FlagCase {
    const char *label;
    int32_t shownYear, shownMonth;
    bool maximum;  // the limit set: MaxDate, else MinDate
    host::CalendarDate limit;
    Blocked expected;
};

class NavigationFlags : public SelectionClamping, public ::testing::WithParamInterface<FlagCase> {};

// A step back is blocked when MinDate is later than the last day of the target month, a step
// forward when MaxDate is earlier than its first day. Seen from March 2005, a MinDate of 31 March
// 2004 leaves the previous year open and 1 April 2004 blocks it. The target month's own length
// counts: from February 2005, 29 February 2004 still leaves the year step open.
TEST_P(NavigationFlags, FlagsFollowTheLimitsAtTheirBoundaries) {
    const FlagCase &c = GetParam();
    VokObject control = NewControl();
    Select(control, c.shownYear, c.shownMonth, 15);
    SetObject(control, c.maximum ? "MaxDate" : "MinDate",
              Date(c.limit.year, c.limit.month, c.limit.day));
    // Setting a limit may move the selection, but it must not change the month on display, even
    // when the flags block every step in one direction.
    EXPECT_EQ(ShownYear(control), c.shownYear);
    EXPECT_EQ(ShownMonth(control), c.shownMonth);
    EXPECT_EQ(BlockedFlags(control), c.expected);
}

// Blocked {prevMonth, nextMonth, prevYear, nextYear}.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, NavigationFlags,
    ::testing::Values(
        FlagCase{"MinOnLastDayOfPreviousMonth", 2005, 3, false, {2005, 2, 28}, {0, 0, 1, 0}},
        FlagCase{"MinOnFirstOfShownMonth", 2005, 3, false, {2005, 3, 1}, {1, 0, 1, 0}},
        FlagCase{"MinInsideShownMonth", 2005, 3, false, {2005, 3, 15}, {1, 0, 1, 0}},
        FlagCase{"MinOnShownMonthsLastDayAYearBack", 2005, 3, false, {2004, 3, 31}, {0, 0, 0, 0}},
        FlagCase{"MinTheDayAfterAYearBack", 2005, 3, false, {2004, 4, 1}, {0, 0, 1, 0}},
        FlagCase{"MaxOnLastDayOfShownMonth", 2005, 3, true, {2005, 3, 31}, {0, 1, 0, 1}},
        FlagCase{"MaxOnFirstOfNextMonth", 2005, 3, true, {2005, 4, 1}, {0, 0, 0, 1}},
        FlagCase{"MaxOnFirstOfShownMonthAYearOn", 2005, 3, true, {2006, 3, 1}, {0, 0, 0, 0}},
        FlagCase{"MaxTheDayBeforeAYearOn", 2005, 3, true, {2006, 2, 28}, {0, 0, 0, 1}},
        FlagCase{"MinOnLastDayOfPreviousYear", 2005, 1, false, {2004, 12, 31}, {0, 0, 1, 0}},
        FlagCase{"MinOnFirstOfJanuary", 2005, 1, false, {2005, 1, 1}, {1, 0, 1, 0}},
        FlagCase{"MaxOnLastDayOfDecember", 2005, 12, true, {2005, 12, 31}, {0, 1, 0, 1}},
        FlagCase{"MaxOnFirstOfNextYear", 2005, 12, true, {2006, 1, 1}, {0, 0, 0, 1}},
        FlagCase{"MinOnLeapDayAYearBack", 2005, 2, false, {2004, 2, 29}, {0, 0, 0, 0}},
        FlagCase{"MinAfterLeapDayAYearBack", 2005, 2, false, {2004, 3, 1}, {0, 0, 1, 0}}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(SelectionClamping, AllWeekdaysDisabledNeverMovesTheSelection) {
    VokObject control = OpenedControl();
    Select(control, 2005, 3, 15);
    EnableWeekdays(control, kNoWeekday);
    H().ClearRaisedEvents();
    // The 15th is now below MinDate and its weekday is disabled, but with no enabled day to move
    // to, the selection stays. The navigation flags do not depend on weekdays and still follow the
    // limit.
    SetObject(control, "MinDate", Date(2005, 3, 20));
    EXPECT_EQ(SelectedDay(control), 15);
    EXPECT_EQ(BlockedFlags(control), (Blocked{true, false, true, false}));
    // MinDate is removed before MaxDate is set, so that each limit is tried alone.
    SetObject(control, "MinDate", nullptr);
    SetObject(control, "MaxDate", Date(2005, 3, 10));
    EXPECT_EQ(SelectedDay(control), 15);
    // The count covers setting and clearing MinDate as well as setting MaxDate: three changes of
    // limits without one event.
    EXPECT_EQ(SelectedChangedCount(), 0);
    SetObject(control, "MaxDate", nullptr);
    Select(control, 2005, 4, 16);  // a Saturday: selected as it is
    EXPECT_EQ(ShownMonth(control), 4);
    EXPECT_EQ(SelectedDay(control), 16);
}

struct InitialSelectionCase {
    int32_t year, month, day;
    int32_t expectedDay;
};

class InitialSelection : public SelectionClamping,
                         public ::testing::WithParamInterface<InitialSelectionCase> {};

// A day beyond the month's end selects its last day.
TEST_P(InitialSelection, OpeningShowsTheInitialMonthWithTheDayCutToItsLength) {
    const InitialSelectionCase &c = GetParam();
    // The control is made but not opened, because the three properties are to take effect when
    // OpenControl builds the first month.
    VokObject control = NewControl();
    SetInt(control, "InitSelectedMonth", c.month);
    SetInt(control, "InitSelectedDay", c.day);
    SetInt(control, "InitSelectedYear", c.year);
    H().OpenControl(control);
    EXPECT_EQ(ShownYear(control), c.year);
    EXPECT_EQ(ShownMonth(control), c.month);
    EXPECT_EQ(Cells(control), ExpectedCells(c.year, c.month, 0));
    EXPECT_EQ(SelectedDay(control), c.expectedDay);
    // The date object is checked beside the day number, so that both agree after the day has been
    // cut.
    const host::CalendarDate selected = SelectedDate(control);
    EXPECT_EQ(selected.year, c.year);
    EXPECT_EQ(selected.month, c.month);
    EXPECT_EQ(selected.day, c.expectedDay);
}

// February has 29 days in 2004 but 28 in 2005, and also 28 in 1900, since a century year is a leap
// year only when divisible by 400. The 3rd of April checks that a day within the month is left
// alone.
INSTANTIATE_TEST_SUITE_P(Days, InitialSelection,
                         ::testing::Values(InitialSelectionCase{2004, 2, 30, 29},
                                           InitialSelectionCase{2005, 2, 31, 28},
                                           InitialSelectionCase{2005, 4, 31, 30},
                                           InitialSelectionCase{2005, 4, 3, 3},
                                           InitialSelectionCase{1900, 2, 29, 28}),
                         [](const auto &info) {
                             return std::to_string(info.param.year) + "_" +
                                    std::to_string(info.param.month) + "_" +
                                    std::to_string(info.param.day);
                         });

}  // namespace
}  // namespace vok::test
