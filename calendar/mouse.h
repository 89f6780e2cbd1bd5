// Mouse input: clicks on the header and the day grid, hover over the year
// field, and the pointer leaving the control.
#pragma once

#include <cstdint>

#include "vok/plugin_abi.h"

namespace vok::calendar {

// Slot 4: the mouse button went down at (x, y) in window coordinates; the
// result is handed back to the host.
VokBoolean CalendarClick(VokControl instance, int32_t x, int32_t y);
// The host's "MouseMove" for the control, (x, y) in control coordinates.
void CalendarMouseMove(VokControl instance, int32_t x, int32_t y);
// The host's "MouseExit" for the control.
void CalendarMouseExit(VokControl instance);

}  // namespace vok::calendar
