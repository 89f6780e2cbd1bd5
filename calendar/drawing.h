// How the control reaches the screen: a header picture (title bar, month
// arrows, month and year, year arrows on hover, day names) and a day-grid
// picture, each composed off-screen through its own graphics and copied onto
// the control's graphics.
#pragma once

#include "calendar_state.h"
#include "vok/plugin_abi.h"

namespace vok::calendar {

// Slot 3: the host's paint, with frame.
void CalendarPaint(VokControl instance, VokGraphics g);
// Slot 13: a paint into an off-screen graphics, its origin moved by the
// control's bounds, without frame.
void CalendarPaintOffscreen(VokControl instance, VokGraphics g);
// The immediate repaint of header and grid after a change, once the host has
// painted the control; before that, nothing.
void RedrawNow(VokControl instance);
// Header, then grid, onto g.
void DrawCalendar(VokControl instance, VokGraphics g);

// MonthYearTitle: "Mar 2005", a new string owned by the caller (null when the
// host cannot build strings).
VokString MonthYearTitle(const CalendarState &s);

}  // namespace vok::calendar
