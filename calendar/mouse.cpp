// Mouse input. Clicks and moves are not acted on yet: a click answers false
// and raises nothing. Leaving the control hides the year arrows and raises
// the control's MouseExit.
#include "mouse.h"

#include "calendar_state.h"
#include "drawing.h"
#include "events.h"

namespace vok::calendar {

VokBoolean CalendarClick(VokControl, int32_t, int32_t) { return 0; }

void CalendarMouseMove(VokControl, int32_t, int32_t) {}

void CalendarMouseExit(VokControl instance) {
    CalendarState &s = StateOf(instance);
    if (s.yearHover == 1) {
        s.yearHover = 0;
        RedrawNow(instance);
    }
    RaiseMouseExit(instance);
}

}  // namespace vok::calendar
