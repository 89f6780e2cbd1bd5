// Painting. The control composes nothing yet: a paint leaves the host's
// graphics as it is and does not count as a first paint, so RedrawNow stays
// idle, as for a control the host never painted.
#include "drawing.h"

#include "calendar_state.h"

namespace vok::calendar {

void CalendarPaint(VokControl, VokGraphics) {}

void CalendarPaintOffscreen(VokControl, VokGraphics) {}

void RedrawNow(VokControl instance) {
    if (StateOf(instance).painted == 0) return;
}

}  // namespace vok::calendar
