#include "events.h"

#include "calendar_services.h"
#include "calendar_state.h"

namespace vok::calendar {

namespace {
using NoArguments = void (*)(VokControl);
using DayArguments = void (*)(VokControl, int32_t, int32_t, int32_t, int32_t);
using MouseDownEntry = VokBoolean (*)(VokControl, int32_t, int32_t);
using QueryEntry = VokBoolean (*)(VokControl, int32_t, int32_t, int32_t);

template <typename Fn>
Fn Handler(VokControl instance, CalendarEvent event) {
    return reinterpret_cast<Fn>(StateOf(instance).eventHandlers[event]);
}

void RaiseWithoutArguments(VokControl instance, CalendarEvent event) {
    if (auto handler = Handler<NoArguments>(instance, event)) handler(instance);
}
}  // namespace

void LookUpEventHandlers(VokControl instance) {
    CalendarState &s = StateOf(instance);
    for (int i = 0; i < kEventCount; ++i)
        s.eventHandlers[i] = EventHandlerOf(instance, g_calendarEvents[i].eventToken);
}

bool HasHandler(VokControl instance, CalendarEvent event) {
    return StateOf(instance).eventHandlers[event] != nullptr;
}

void RaiseSelectedChanged(VokControl instance) {
    RaiseWithoutArguments(instance, kSelectedChanged);
}
void RaiseYearFieldClicked(VokControl instance) {
    RaiseWithoutArguments(instance, kYearFieldClicked);
}
void RaiseMouseExit(VokControl instance) { RaiseWithoutArguments(instance, kMouseExitEvent); }

void RaiseDayClicked(VokControl instance, int32_t day, int32_t month, int32_t year,
                     int32_t weekDay) {
    if (auto handler = Handler<DayArguments>(instance, kDayClicked))
        handler(instance, day, month, year, weekDay);
}

void RaiseDayDoubleClicked(VokControl instance, int32_t day, int32_t month, int32_t year,
                           int32_t weekDay) {
    if (auto handler = Handler<DayArguments>(instance, kDayDoubleClicked))
        handler(instance, day, month, year, weekDay);
}

bool RaiseMouseDown(VokControl instance, int32_t x, int32_t y) {
    auto handler = Handler<MouseDownEntry>(instance, kMouseDown);
    return handler != nullptr && handler(instance, x, y) != 0;
}

bool RaiseQueryDayEnabled(VokControl instance, int32_t day, int32_t month, int32_t year) {
    auto handler = Handler<QueryEntry>(instance, kQueryDayEnabled);
    return handler == nullptr || handler(instance, day, month, year) != 0;
}

}  // namespace vok::calendar
