// The control's seven events: the program's handlers are looked up once per
// control and raised synchronously. A missing handler means the event is
// not raised. A handler may change the control (CancelEventAction, MinDate,
// ...) before the control goes on.
#pragma once

#include <cstdint>

#include "vok/plugin_abi.h"

namespace vok::calendar {

// Positions of the event records and of eventHandlers.
enum CalendarEvent : int {
    kSelectedChanged = 0,
    kYearFieldClicked = 1,
    kMouseExitEvent = 2,
    kDayClicked = 3,
    kDayDoubleClicked = 4,
    kMouseDown = 5,
    kQueryDayEnabled = 6,
};

// The event records, in registration order; the host fills their tokens.
extern EventDefinition g_calendarEvents[7];

// LookUpEventHandlers: eventHandlers[i] = GetEventInstance(instance, token i).
void LookUpEventHandlers(VokControl instance);
bool HasHandler(VokControl instance, CalendarEvent event);

void RaiseSelectedChanged(VokControl instance);
void RaiseYearFieldClicked(VokControl instance);
void RaiseMouseExit(VokControl instance);
void RaiseDayClicked(VokControl instance, int32_t day, int32_t month, int32_t year,
                     int32_t weekDay);
void RaiseDayDoubleClicked(VokControl instance, int32_t day, int32_t month, int32_t year,
                           int32_t weekDay);
// The handler's answer read as a truth value; false without a handler. The
// event declares no result; the host's handlers answer false unless the
// program says otherwise, and that answer becomes the click's result.
bool RaiseMouseDown(VokControl instance, int32_t x, int32_t y);
// The handler's answer; true (selectable) without a handler.
bool RaiseQueryDayEnabled(VokControl instance, int32_t day, int32_t month, int32_t year);

}  // namespace vok::calendar
