// The month grid of a control against the tests' own calendar, for every
// first day of the week, over whole years and a long sweep of months.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar_fixture.h"

namespace vok::test {
namespace {

class MonthGrid : public CalendarTest {
protected:
    void SetUp() override { StartCalendar(); }

    // Shows (year, month) with `day` selected, then checks the grid, the
    // selection and the flags for every first day of the week.
    void ExpectEveryFirstDay(VokObject control, int32_t year, int32_t month, int32_t day) {
        Select(control, year, month, day);
        for (int32_t first = 0; first <= 6; ++first) {
            SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month) + " first day " +
                         std::to_string(first));
            SetInt(control, "FirstDayOfWeek", first);
            EXPECT_EQ(Word(control, at::kFirstDayOfWeek), first);
            EXPECT_EQ(ShownYear(control), year);
            EXPECT_EQ(ShownMonth(control), month);
            EXPECT_EQ(Cells(control), ExpectedCells(year, month, first));
            EXPECT_EQ(SelectedCell(control), ExpectedCellOf(year, month, first, day));
            EXPECT_EQ(BlockedFlags(control), Blocked{});
        }
        H().ClearServiceCalls();
    }
};

TEST_F(MonthGrid, EveryMonthOfCenturyAndLeapYearsForEveryFirstDay) {
    VokObject control = NewControl();
    for (int32_t year : {1900, 2000, 2004, 2005, 2100})
        for (int32_t month = 1; month <= 12; ++month)
            ExpectEveryFirstDay(control, year, month, month == 2 ? 28 : 1 + month);
}

TEST_F(MonthGrid, SweepOfTwoCenturiesForEveryFirstDay) {
    VokObject control = NewControl();
    for (int32_t year = 1899; year <= 2101; ++year)
        for (int32_t month = 1; month <= 12; ++month)
            ExpectEveryFirstDay(control, year, month, 1 + (year + month) % 28);
}

// The shapes of grid that matter: no days of the previous month, six of
// them, and a February that fills exactly four rows.
struct GridShape {
    const char *label;
    int32_t year, month, firstDay;
    std::vector<int32_t> firstCells;  // cells 1, 2, ... as far as given
    int32_t lastDayCell;              // the cell of the month's last day
    int32_t cell42;
};

class GridShapes : public MonthGrid, public ::testing::WithParamInterface<GridShape> {};

TEST_P(GridShapes, CellsHoldNeighbouringDaysAsNegativeNumbers) {
    const GridShape &g = GetParam();
    VokObject control = NewControl();
    Select(control, g.year, g.month, 1);
    SetInt(control, "FirstDayOfWeek", g.firstDay);
    const MonthCells cells = Cells(control);
    for (size_t k = 0; k < g.firstCells.size(); ++k) EXPECT_EQ(cells[k], g.firstCells[k]) << k + 1;
    EXPECT_EQ(cells[g.lastDayCell - 1], DaysInMonth(g.year, g.month));
    EXPECT_EQ(cells[g.lastDayCell], -1);
    EXPECT_EQ(cells[41], g.cell42);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, GridShapes,
    ::testing::Values(
        // 1 February 2015 was a Sunday: cells 1 to 28 hold 1 to 28, 29 to 42 hold -1 to -14.
        GridShape{"FebruaryOfFourRows", 2015, 2, 0, {1, 2, 3}, 28, -14},
        // 1 June 2014 was a Sunday; May has 31 days, so a Monday week starts with -26.
        GridShape{"SundayFirstInMondayWeek", 2014, 6, 1, {-26, -27, -28, -29, -30, -31, 1}, 36, -6},
        // 1 July 2018 was a Sunday; June before it has 30 days.
        GridShape{
            "PreviousMonthOfThirtyDays", 2018, 7, 1, {-25, -26, -27, -28, -29, -30, 1}, 37, -5},
        // 1 March 2004 was a Monday; February 2004 had 29 days.
        GridShape{"AfterLeapFebruary", 2004, 3, 0, {-29, 1}, 32, -10}),
    [](const auto &info) { return std::string(info.param.label); });

// Today decides the month of a new control, and its day is selected.
struct TodayCase {
    const char *label;
    host::CalendarDate today;
};

class TodayGrids : public CalendarTest, public ::testing::WithParamInterface<TodayCase> {};

TEST_P(TodayGrids, NewControlShowsTodaysMonthWithTodaySelected) {
    const host::CalendarDate t = GetParam().today;
    StartCalendar(Today(t.year, t.month, t.day));
    VokObject control = NewControl();
    EXPECT_EQ(ShownYear(control), t.year);
    EXPECT_EQ(ShownMonth(control), t.month);
    EXPECT_EQ(Cells(control), ExpectedCells(t.year, t.month, 0));
    EXPECT_EQ(SelectedCell(control), ExpectedCellOf(t.year, t.month, 0, t.day));
    EXPECT_EQ(SelectedDay(control), t.day);
    EXPECT_EQ(BlockedFlags(control), Blocked{});
}

INSTANTIATE_TEST_SUITE_P(Days, TodayGrids,
                         ::testing::Values(TodayCase{"EndOfMarch2005", {2005, 3, 31}},
                                           TodayCase{"LeapDay2004", {2004, 2, 29}},
                                           TodayCase{"FirstOf1900", {1900, 1, 1}},
                                           TodayCase{"LastOf2100", {2100, 12, 31}},
                                           TodayCase{"February2100", {2100, 2, 28}}),
                         [](const auto &info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vok::test
