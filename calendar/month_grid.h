// The month grid of a control and the navigation built on it: which day
// each of the 42 cells shows, where the selection lands, and when stepping
// back or forward is blocked by the date limits.
#pragma once

#include <cstdint>

#include "calendar_state.h"

namespace vok::calendar {

// Rewrites dayCells for shownYear/shownMonth, selects `selectDay` (cut to
// the month's length; below 1 the selection stays where it was), then
// UpdateNavigationLimits. Without a usable host Date nothing changes.
void BuildMonthGrid(CalendarState &s, int32_t selectDay);

// Sets the four blocked flags from minDate and maxDate, then moves the
// selection forward past cells before MinDate, of other months or on
// disabled weekdays, and back past cells after MaxDate or on disabled
// weekdays (to 0 when none is left). With every weekday disabled the
// selection is not moved.
void UpdateNavigationLimits(CalendarState &s);

// Shows month m (13 is January of the next year, 0 December of the previous
// one) keeping the selected day number; with `announce`, redraws and raises
// SelectedChanged. The caller tests the blocked flags.
void SetShownMonth(VokControl instance, int32_t m, bool announce);

// Shows the same month `step` (+1 or -1) years on, keeping the selected day
// number; redraws and raises SelectedChanged. The caller tests the flags.
void StepShownYear(VokControl instance, int32_t step);

// The month after (`next`) or before the shown one, the year carried across
// December and January.
void NeighbourMonth(const CalendarState &s, bool next, int32_t &year, int32_t &month);

// Shows (year, month); a month outside 1 to 12 is carried into the year by
// the host's Date (and ignored without a usable Date).
void ShowMonth(CalendarState &s, int32_t year, int32_t month);

}  // namespace vok::calendar
