// A calendar of the tests' own, written apart from the host's date type:
// leap years and month lengths by the Gregorian rules, weekdays by Zeller's
// congruence, and the month grid a CalendarControl should show.
#pragma once

#include <array>
#include <cstdint>

namespace vok::test {

inline int32_t FloorMod(int64_t a, int64_t b) {
    const int64_t r = a % b;
    return static_cast<int32_t>(r < 0 ? r + b : r);
}
inline int64_t FloorDiv(int64_t a, int64_t b) { return (a - FloorMod(a, b)) / b; }

inline bool IsLeapYear(int32_t year) {
    return FloorMod(year, 4) == 0 && (FloorMod(year, 100) != 0 || FloorMod(year, 400) == 0);
}

inline int32_t DaysInMonth(int32_t year, int32_t month) {
    static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Weekday index of a date, 0 = Sunday ... 6 = Saturday. Zeller counts
// January and February as months 13 and 14 of the year before and answers
// 0 for Saturday.
inline int32_t WeekdayOf(int32_t year, int32_t month, int32_t day) {
    int64_t m = month, y = year;
    if (m < 3) {
        m += 12;
        y -= 1;
    }
    const int64_t k = FloorMod(y, 100);
    const int64_t j = FloorDiv(y, 100);
    const int64_t h = day + (13 * (m + 1)) / 5 + k + k / 4 + FloorDiv(j, 4) + 5 * j;
    return FloorMod(h + 6, 7);  // Saturday 0 becomes 6, Sunday 1 becomes 0
}

struct YearMonth {
    int32_t year;
    int32_t month;
};
inline YearMonth PreviousMonth(YearMonth ym) {
    return ym.month == 1 ? YearMonth{ym.year - 1, 12} : YearMonth{ym.year, ym.month - 1};
}
inline YearMonth NextMonth(YearMonth ym) {
    return ym.month == 12 ? YearMonth{ym.year + 1, 1} : YearMonth{ym.year, ym.month + 1};
}

using MonthCells = std::array<int32_t, 42>;

// The 42 cells of a month as the control shows it with `firstDayOfWeek` in
// column 1: days of the previous month counted back from its last day as
// negative numbers, the month's days, then -1, -2, ... of the next month.
inline MonthCells ExpectedCells(int32_t year, int32_t month, int32_t firstDayOfWeek) {
    MonthCells cells{};
    const int32_t lead = FloorMod(WeekdayOf(year, month, 1) - firstDayOfWeek, 7);
    const YearMonth before = PreviousMonth({year, month});
    const int32_t previousLength = DaysInMonth(before.year, before.month);
    for (int32_t i = 0; i < lead; ++i) cells[lead - 1 - i] = -(previousLength - i);
    const int32_t length = DaysInMonth(year, month);
    for (int32_t d = 1; d <= length; ++d) cells[lead + d - 1] = d;
    for (int32_t i = lead + length, next = 1; i < 42; ++i, ++next) cells[i] = -next;
    return cells;
}

// The cell number (1 to 42) that shows day `day` of the month.
inline int32_t ExpectedCellOf(int32_t year, int32_t month, int32_t firstDayOfWeek, int32_t day) {
    return FloorMod(WeekdayOf(year, month, 1) - firstDayOfWeek, 7) + day;
}

}  // namespace vok::test
