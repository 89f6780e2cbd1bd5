/*
 * Lays one month out over the 42 cells and settles which of them is selected. Changing the shown
 * month alone leaves dayCells stale, so a change has to be followed by BuildMonthGrid, which
 * finishes with UpdateNavigationLimits. A positive entry in dayCells is a day of the shown month,
 * a negative one a day of a neighbour; selectedCell counts from 1, with 0 for none.
 */
#include "month_grid.h"

#include "dates.h"
#include "drawing.h"
#include "events.h"

namespace vok::calendar {

void BuildMonthGrid(CalendarState &s, int32_t selectDay) {
    const int32_t year = s.shownYear, month = s.shownMonth;
    DateFields previousEnd;
    if (!MakeDate(year, month, 0, previousEnd)) return;
    const int32_t previousLength = previousEnd.day;

    ScratchDate walk(year, month, 1);
    if (!walk.ok()) return;
    const int32_t firstWeekday = walk.Field(kWeekdayField);  // 1 = Sunday
    // Columns between the first one shown and the weekday of day 1. With Wednesday (4) and
    // firstDayOfWeek 1 it is (4 - 1 + 6) % 7 = 2, so day 1 lands in cell 3. The 64-bit sum cannot
    // overflow. C++ keeps the sign in %, so a large firstDayOfWeek gives a negative remainder,
    // which the next line lifts into range.
    int64_t shift = (int64_t{firstWeekday} - s.firstDayOfWeek + 6) % 7;
    if (shift < 0) shift += 7;
    const int32_t firstCell = static_cast<int32_t>(shift) + 1;  // 1 to 7

    // With firstCell 3 after a month of 31 days, cells 1 and 2 become -30 and -31.
    for (int32_t k = 1; k < firstCell; ++k)
        s.dayCells[k - 1] = -(previousLength - firstCell + 1 + k);

    // The walk steps the scratch date's day until its month moves on. It is
    // bounded by the grid, so a host whose months never end cannot overrun it.
    int32_t length = 0;
    for (int32_t day = 1; firstCell + day - 1 <= kCellCount; ++day) {
        if (day > 1) walk.SetField(kDayField, day);
        if (walk.Field(kMonthField) != month) break;
        const int32_t cell = firstCell + day - 1;
        s.dayCells[cell - 1] = day;
        if (day == selectDay) s.selectedCell = cell;
        length = day;
    }
    // Day 31 carried into a 30-day month selects day 30 instead; with firstCell 3 that is cell 32.
    if (selectDay > length) s.selectedCell = length > 0 ? firstCell + length - 1 : 0;

    for (int32_t cell = firstCell + length, next = 1; cell <= kCellCount; ++cell, ++next)
        s.dayCells[cell - 1] = -next;

    UpdateNavigationLimits(s);
}

namespace {
bool FailsFromBelow(const CalendarState &s, int32_t k) {
    const int32_t d = CellDay(s, k);
    return k == 0 || d < 0 || IsBeforeDate(s.shownYear, s.shownMonth, d, s.minDate) ||
           !s.dayEnabled[CellWeekday(s, k)];
}

bool FailsFromAbove(const CalendarState &s, int32_t k) {
    const int32_t d = CellDay(s, k);
    return d < 0 || IsAfterDate(s.shownYear, s.shownMonth, d, s.maxDate) ||
           !s.dayEnabled[CellWeekday(s, k)];
}

// Day 0 makes the host's Date answer the last day of the month before `month`. For March 2024,
// month 3 gives 29 February 2024 and month 3 - 11 = -8 gives 31 March 2023, so a step back is
// blocked only when the whole target month lies before the limit.
bool LastDayBefore(int32_t year, int32_t month, VokDate limit) {
    DateFields end;
    MakeDate(year, month, 0, end);
    return IsBeforeDate(end.year, end.month, end.day, limit);
}

bool FirstDayAfter(int32_t year, int32_t month, VokDate limit) {
    DateFields first;
    MakeDate(year, month, 1, first);
    return IsAfterDate(first.year, first.month, first.day, limit);
}
}  // namespace

void UpdateNavigationLimits(CalendarState &s) {
    const int32_t year = s.shownYear, month = s.shownMonth;
    s.prevMonthBlocked = LastDayBefore(year, month, s.minDate);
    s.prevYearBlocked = LastDayBefore(year, month - 11, s.minDate);
    s.nextMonthBlocked = FirstDayAfter(year, month + 1, s.maxDate);
    s.nextYearBlocked = FirstDayAfter(year, month + 12, s.maxDate);

    bool anyEnabled = false;
    for (uint8_t enabled : s.dayEnabled) anyEnabled = anyEnabled || enabled != 0;
    if (!anyEnabled) return;

    // A selection outside 0 to 42 (the host can write anything into the
    // block) starts the passes from "no selection".
    if (s.selectedCell < 0 || s.selectedCell > kCellCount) s.selectedCell = 0;
    // Cell 0 fails by itself, so this pass leaves selectedCell at 1 or more. It can stop at 41
    // because a month starts no later than cell 7 and so ends by cell 37; the second pass walks
    // back from there.
    while (FailsFromBelow(s, s.selectedCell)) {
        if (s.selectedCell + 1 > kCellCount - 1) {
            s.selectedCell = kCellCount - 1;
            break;
        }
        ++s.selectedCell;
    }
    while (FailsFromAbove(s, s.selectedCell)) {
        if (s.selectedCell - 1 < 1) {
            s.selectedCell = 0;
            break;
        }
        --s.selectedCell;
    }
}

void NeighbourMonth(const CalendarState &s, bool next, int32_t &year, int32_t &month) {
    year = s.shownYear;
    month = s.shownMonth + (next ? 1 : -1);
    if (month > 12) {
        month = 1;
        year = WrappingAdd(year, 1);
    } else if (month < 1) {
        month = 12;
        year = WrappingAdd(year, -1);
    }
}

void ShowMonth(CalendarState &s, int32_t year, int32_t month) {
    if (month >= 1 && month <= 12) {
        s.shownYear = year;
        s.shownMonth = month;
        return;
    }
    // Carried into the year as the host's Date carries it, so that the month
    // names and the grid always see a month of 1 to 12.
    DateFields first;
    if (MakeDate(year, month, 1, first)) {
        s.shownYear = first.year;
        s.shownMonth = first.month;
    }
}

void SetShownMonth(VokControl instance, int32_t m, bool announce) {
    CalendarState &s = StateOf(instance);
    // Taken before the month changes, while the selected cell and the grid still describe the same
    // month.
    const int32_t keep = SelectedDayNumber(s);
    if (m > 12) {
        s.shownMonth = 1;
        s.shownYear = WrappingAdd(s.shownYear, 1);
    } else if (m < 1) {
        s.shownMonth = 12;
        s.shownYear = WrappingAdd(s.shownYear, -1);
    } else {
        s.shownMonth = m;
    }
    BuildMonthGrid(s, keep);
    if (announce) {
        RedrawNow(instance);
        RaiseSelectedChanged(instance);
    }
}

void StepShownYear(VokControl instance, int32_t step) {
    CalendarState &s = StateOf(instance);
    const int32_t keep = SelectedDayNumber(s);
    s.shownYear = WrappingAdd(s.shownYear, step);
    BuildMonthGrid(s, keep);
    RedrawNow(instance);
    RaiseSelectedChanged(instance);
}

}  // namespace vok::calendar
