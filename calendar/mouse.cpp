// Mouse input: the hit zones of the header (month arrows, year field, year
// arrows) and of the day grid, selection, navigation, double clicks, and the
// hover state that shows the year arrows. Every event handler the control
// calls may change the control; the state is read afresh after each.
#include "mouse.h"

#include "calendar_services.h"
#include "calendar_state.h"
#include "dates.h"
#include "drawing.h"
#include "events.h"
#include "month_grid.h"
#include "vok/win32.h"

namespace vok::calendar {

namespace {

// The widths that place the year field: tw of the whole title and mw of the
// month's name. They are measured on the control's graphics at the text size
// the drawing uses (10), so the zone lies over the year as drawn; measured at
// the graphics' own size the zone would drift from the drawn text.
struct TitleWidths {
    int32_t title = 0;
    int32_t month = 0;
};

TitleWidths MeasureTitle(VokControl instance) {
    TitleWidths widths;
    VokGraphics g = ControlGraphics(instance);
    if (g == nullptr) return widths;
    const CalendarState &s = StateOf(instance);
    SetTextSize(g, 10);
    VokString title = MonthYearTitle(s);
    widths.title = StringWidth(g, title);
    UnlockString(title);
    if (s.shownMonth >= 1 && s.shownMonth <= 12)
        widths.month = StringWidth(g, s.monthNames[s.shownMonth - 1]);
    UnlockObject(g);
    return widths;
}

bool InHeaderBand(const CalendarState &s, int32_t y) {
    return s.originY + 1 < y && y < s.originY + 17;
}

bool InHoverZone(const CalendarState &s, const TitleWidths &w, int32_t x) {
    return s.originX + 63 - w.title / 2 + w.month < x && x < s.originX + 102;
}

struct GridHit {
    int32_t column = -1;  // 0 to 6
    int32_t cell = 0;     // 1 to 42; 0: no cell
};

// HitTestGrid: the day cell under (x, y) in control coordinates. Each row's
// band is rowHeight + rowGap pixels high, the bands 18 pixels apart.
GridHit HitTestGrid(const CalendarState &s, int32_t x, int32_t y) {
    GridHit hit;
    const int32_t ox = s.originX, oy = s.originY;
    if (x < ox + 6 || x >= ox + 125 || y < oy + 17) return hit;
    for (int32_t r = 1; r <= 6; ++r) {
        const int32_t top = oy + 32 + 18 * (r - 1);
        if (top <= y && y < top + s.rowHeight + s.rowGap) {
            hit.column = (x - ox - 6) / 17;
            hit.cell = (r - 1) * 7 + hit.column + 1;
            return hit;
        }
    }
    return hit;
}

// The header's zones. Answers true when the click ended there.
bool ClickHeader(VokControl instance, int32_t x, int32_t y) {
    CalendarState &s = StateOf(instance);
    const int32_t ox = s.originX, oy = s.originY;
    if (!InHeaderBand(s, y)) return false;
    if (s.hideYearArrows == 0 && ox + 90 < x && x < ox + 100) {
        if (y > oy + 8) {
            if (!s.prevYearBlocked) StepShownYear(instance, -1);
        } else if (!s.nextYearBlocked) {
            StepShownYear(instance, +1);
        }
        return true;
    }
    const TitleWidths w = MeasureTitle(instance);
    if (y >= oy + 13) return false;
    if (ox < x && x < ox + 10) {
        if (!s.prevMonthBlocked) SetShownMonth(instance, s.shownMonth - 1, true);
        return true;
    }
    if (ox + 123 < x && x < ox + 133) {
        if (!s.nextMonthBlocked) SetShownMonth(instance, s.shownMonth + 1, true);
        return true;
    }
    if (ox + 67 - w.title / 2 + w.month < x && x < ox + 91) {
        RaiseYearFieldClicked(instance);
        if (s.cancelEventAction) return true;
        const bool back = IsContextClick();
        if (back ? s.prevYearBlocked : s.nextYearBlocked) return true;
        StepShownYear(instance, back ? -1 : +1);
        return true;
    }
    return false;
}

// Whether this click is the second of a double click on `cell`; updates the
// last click's time unless it is a contextual-menu click.
bool IsDoubleClick(CalendarState &s, int32_t cell) {
    if (IsContextClick()) return false;
    const uint32_t elapsed = GetTickCount() - s.lastClickTicks;  // wraps like the tick count
    const bool isDouble = elapsed <= g_doubleClickTime && cell == s.selectedCell;
    s.lastClickTicks = GetTickCount();
    return isDouble;
}

void ClickShownMonthDay(VokControl instance, int32_t cell, int32_t d, int w, bool isDouble) {
    CalendarState &s = StateOf(instance);
    const int32_t month = s.shownMonth, year = s.shownYear;
    const bool answer = RaiseQueryDayEnabled(instance, d, month, year);
    if (IsBeforeDate(year, month, d, s.minDate) || IsAfterDate(year, month, d, s.maxDate) ||
        !s.dayEnabled[w] || !answer)
        return;
    if (isDouble && HasHandler(instance, kDayDoubleClicked)) {
        RaiseDayDoubleClicked(instance, d, month, year, w);
        return;
    }
    RaiseDayClicked(instance, d, month, year, w);
    if (s.cancelEventAction || cell == s.selectedCell) return;
    s.selectedCell = cell;
    RedrawNow(instance);
    RaiseSelectedChanged(instance);
}

// A day of a neighbouring month: taken without asking QueryDayEnabled or
// testing its range or weekday; the rebuilt grid's clamping moves the
// selection where those forbid it.
void ClickNeighbourDay(VokControl instance, int32_t cell, int32_t n, int w, bool isDouble) {
    CalendarState &s = StateOf(instance);
    if (!s.clickableOutOfBounds || !s.drawOutOfBounds) return;
    const bool next = cell > 21;
    if (next ? s.nextMonthBlocked : s.prevMonthBlocked) return;
    int32_t year, month;
    NeighbourMonth(s, next, year, month);
    if (isDouble && HasHandler(instance, kDayDoubleClicked)) {
        RaiseDayDoubleClicked(instance, n, month, year, w);
        return;
    }
    RaiseDayClicked(instance, n, month, year, w);
    if (s.cancelEventAction || cell == s.selectedCell) return;
    SetShownMonth(instance, s.shownMonth + (next ? 1 : -1), false);
    BuildMonthGrid(s, n);
    RedrawNow(instance);
    RaiseSelectedChanged(instance);
}

}  // namespace

VokBoolean CalendarClick(VokControl instance, int32_t x, int32_t y) {
    if (!ControlEnabled(instance)) return 0;
    VokHostRect bounds;
    ControlBounds(instance, bounds);
    x = WrappingAdd(x, -bounds.left);
    y = WrappingAdd(y, -bounds.top);
    CalendarState &s = StateOf(instance);
    s.cancelEventAction = 0;
    const VokBoolean result = RaiseMouseDown(instance, x, y) ? 1 : 0;
    if (s.cancelEventAction) return result;
    if (ClickHeader(instance, x, y)) return result;

    const GridHit hit = HitTestGrid(s, x, y);
    if (hit.cell == 0) return result;
    const int w = ColumnWeekday(s, hit.column);
    const bool isDouble = IsDoubleClick(s, hit.cell);
    const int32_t d = CellDay(s, hit.cell);
    if (d > 0)
        ClickShownMonthDay(instance, hit.cell, d, w, isDouble);
    else if (d < 0)
        ClickNeighbourDay(instance, hit.cell, -d, w, isDouble);
    return result;
}

void CalendarMouseMove(VokControl instance, int32_t x, int32_t y) {
    if (!ControlEnabled(instance)) return;
    CalendarState &s = StateOf(instance);
    if (InHeaderBand(s, y) && s.hideYearArrows == 0) {
        const bool inside = InHoverZone(s, MeasureTitle(instance), x);
        if (inside && s.yearHover == 0) {
            s.yearHover = 1;
            RedrawNow(instance);
        } else if (!inside && s.yearHover == 1) {
            s.yearHover = 0;
            RedrawNow(instance);
        }
    } else if (s.yearHover == 1) {
        s.yearHover = 0;
        RedrawNow(instance);
    }
}

void CalendarMouseExit(VokControl instance) {
    CalendarState &s = StateOf(instance);
    if (s.yearHover == 1) {
        s.yearHover = 0;
        RedrawNow(instance);
    }
    RaiseMouseExit(instance);
}

}  // namespace vok::calendar
