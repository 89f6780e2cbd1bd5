// CalendarControl's life cycle, names and own property accessors: the entry
// points the control's records hand to the host.
#pragma once

#include <cstdint>

#include "calendar_state.h"

namespace vok::calendar {

// ---- Life cycle (control_life.cpp) ------------------------------------------
void CalendarInitialise(VokControl instance);  // slot 1
void CalendarFinalise(VokControl instance);    // slot 2
void CalendarOpen(VokControl instance);        // slot 10
void CalendarClose(VokControl instance);       // slot 11
// The design environment's form of the initial settings, run before paints.
void ApplyInitialSettings(CalendarState &s);

// ---- Names (day_month_names.cpp) ----------------------------------------------
// Gives back the nineteen names held and clears them.
void ReleaseNames(CalendarState &s);
// English names built anew; unless firstTime, the nineteen held are released
// first.
void SetDefaultNames(CalendarState &s, bool firstTime);
// Names from the user's locale, each falling back to its English default
// when the locale has none.
void LocalizeNames(CalendarState &s);
VokString DayNameGetter(VokControl instance, int32_t dayNo);
void DayNameSetter(VokControl instance, int32_t dayNo, VokString text);
VokString MonthNameGetter(VokControl instance, int32_t monthNo);
void MonthNameSetter(VokControl instance, int32_t monthNo, VokString text);

// ---- Own property accessors (control_properties.cpp) ----------------------------
// Called as getter(instance, parameter) and setter(instance, parameter,
// value); the parameter is 0 and unread.
void SetFirstDayOfWeek(VokControl instance, int32_t, int32_t value);
void SetAutoLocalize(VokControl instance, int32_t, VokBoolean value);
void SetDrawOutOfBounds(VokControl instance, int32_t, VokBoolean value);
void SetUseBackColor(VokControl instance, int32_t, VokBoolean value);
void SetBackColor(VokControl instance, int32_t, VokColor value);
void SetDrawFrame(VokControl instance, int32_t, VokBoolean value);
VokDate GetMinDate(VokControl instance, int32_t);
void SetMinDate(VokControl instance, int32_t, VokDate value);
VokDate GetMaxDate(VokControl instance, int32_t);
void SetMaxDate(VokControl instance, int32_t, VokDate value);
VokDate GetSelectedDate(VokControl instance, int32_t);
void SetSelectedDate(VokControl instance, int32_t, VokDate value);
VokObject GetSpecialDays(VokControl instance, int32_t);
void SetSpecialDays(VokControl instance, int32_t, VokObject dictionary);
VokObject GetMarkedDays(VokControl instance, int32_t);
void SetMarkedDays(VokControl instance, int32_t, VokObject dictionary);

}  // namespace vok::calendar
