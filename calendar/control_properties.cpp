// The accessors of CalendarControl's own: setters that rebuild the grid or
// redraw, the limit and selection dates, and the special and marked days.
// Properties with standard accessors are read and written by the host itself.
#include "calendar_services.h"
#include "control.h"
#include "date_dictionary.h"
#include "date_table.h"
#include "dates.h"
#include "drawing.h"
#include "events.h"
#include "month_grid.h"

namespace vok::calendar {

void SetFirstDayOfWeek(VokControl instance, int32_t, int32_t value) {
    if (value < 0 || value > 6) return;
    CalendarState &s = StateOf(instance);
    s.firstDayOfWeek = value;
    BuildMonthGrid(s, SelectedDayNumber(s));
    RedrawNow(instance);
}

void SetAutoLocalize(VokControl instance, int32_t, VokBoolean value) {
    CalendarState &s = StateOf(instance);
    const uint8_t wanted = value != 0 ? 1 : 0;
    if (wanted == s.autoLocalize) return;
    s.autoLocalize = wanted;
    if (wanted)
        LocalizeNames(s);
    else
        SetDefaultNames(s, false);
    RedrawNow(instance);
}

void SetDrawOutOfBounds(VokControl instance, int32_t, VokBoolean value) {
    CalendarState &s = StateOf(instance);
    s.drawOutOfBounds = value != 0 ? 1 : 0;
    BuildMonthGrid(s, SelectedDayNumber(s));
    RedrawNow(instance);
}

void SetUseBackColor(VokControl instance, int32_t, VokBoolean value) {
    StateOf(instance).useBackColor = value != 0 ? 1 : 0;
    RedrawNow(instance);
}

void SetBackColor(VokControl instance, int32_t, VokColor value) {
    StateOf(instance).backColor = value;
    RedrawNow(instance);
}

void SetDrawFrame(VokControl instance, int32_t, VokBoolean value) {
    CalendarState &s = StateOf(instance);
    s.drawFrame = value != 0 ? 1 : 0;
    s.originX = s.originY = s.drawFrame ? 1 : 0;
    RedrawNow(instance);
}

// ---- Limits ---------------------------------------------------------------------

namespace {

// The stored limit itself (not a copy) with one reference added for the
// caller; nil when there is none.
VokDate ShareLimit(VokDate limit) {
    if (!CanHoldObjects()) return nullptr;
    LockObject(limit);
    return limit;
}

// Stores `value` as the limit (one reference taken; nil removes the limit),
// rebuilds, redraws, and raises SelectedChanged when the selection moved.
void ApplyLimit(VokControl instance, VokDate value, bool maximum) {
    if (value != nullptr && !CanHoldObjects()) return;  // it could not be held
    CalendarState &s = StateOf(instance);
    LockObject(value);  // first, in case the value is the limit held already
    if (maximum) {
        UnlockObject(s.maxDate);
        s.maxDate = value;
    } else {
        UnlockObject(s.minDate);
        s.minDate = value;
    }
    const int32_t before = s.selectedCell;
    BuildMonthGrid(s, SelectedDayNumber(s));
    RedrawNow(instance);
    if (StateOf(instance).selectedCell != before) RaiseSelectedChanged(instance);
}

}  // namespace

VokDate GetMinDate(VokControl instance, int32_t) { return ShareLimit(StateOf(instance).minDate); }
void SetMinDate(VokControl instance, int32_t, VokDate value) { ApplyLimit(instance, value, false); }
VokDate GetMaxDate(VokControl instance, int32_t) { return ShareLimit(StateOf(instance).maxDate); }
void SetMaxDate(VokControl instance, int32_t, VokDate value) { ApplyLimit(instance, value, true); }

// ---- Selection ----------------------------------------------------------------------

// A new Date of the selected day, owned by the caller. With no day selected
// there is no date to give: nil (a Date of day 0 would name the last day of
// the previous month, a day the control does not show as selected).
VokDate GetSelectedDate(VokControl instance, int32_t) {
    const CalendarState &s = StateOf(instance);
    const int32_t day = SelectedDayNumber(s);
    if (day <= 0) return nullptr;
    return NewDateValue(s.shownYear, s.shownMonth, day);
}

// Shows the given date's month and selects its day, clamped to the limits
// and enabled weekdays. A date outside MinDate to MaxDate is ignored; so is
// nil, which names no day, and a date whose fields the host cannot read.
void SetSelectedDate(VokControl instance, int32_t, VokDate value) {
    if (value == nullptr || !HasDateFields()) return;
    const int32_t y = DateField(value, kYearField);
    const int32_t m = DateField(value, kMonthField);
    const int32_t d = DateField(value, kDayField);
    CalendarState &s = StateOf(instance);
    if (IsBeforeDate(y, m, d, s.minDate) || IsAfterDate(y, m, d, s.maxDate)) return;
    s.shownMonth = m;
    s.shownYear = y;
    BuildMonthGrid(s, d);
    RedrawNow(instance);
    RaiseSelectedChanged(instance);
}

// ---- Special and marked days ----------------------------------------------------------
// The getters wrap the control's table into a new DateDictionary that shares
// it (owned by the caller). Before the control opens and after it closes the
// control holds no table, and there is nothing to share: nil.
// The setters give back the control's table and take the given dictionary's.
// Nil, or a dictionary without a table, leaves the control's days as they
// are: there would be no table to take, and dropping the days silently would
// lose them.

VokObject GetSpecialDays(VokControl instance, int32_t) {
    return WrapDateTable(StateOf(instance).specialDays);
}

VokObject GetMarkedDays(VokControl instance, int32_t) {
    return WrapDateTable(StateOf(instance).markedDays);
}

namespace {

// Makes the dictionary's table the control's special days (marked days with
// `marked`), giving back the table held before. Reached by direct member
// access: the block may lie only 4-byte aligned.
void TakeTable(VokControl instance, VokObject dictionary, bool marked) {
    DateTable *table = TableOf(dictionary);
    if (table == nullptr) return;
    CalendarState &s = StateOf(instance);
    table->AddRef();  // first, in case it is the table held already
    DateTable *old = marked ? s.markedDays : s.specialDays;
    if (old != nullptr) old->Release();
    if (marked)
        s.markedDays = table;
    else
        s.specialDays = table;
}

}  // namespace

void SetSpecialDays(VokControl instance, int32_t, VokObject dictionary) {
    TakeTable(instance, dictionary, false);
}

void SetMarkedDays(VokControl instance, int32_t, VokObject dictionary) {
    TakeTable(instance, dictionary, true);
}

}  // namespace vok::calendar
