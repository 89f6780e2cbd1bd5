// How the control reaches the screen.
#pragma once

#include "vok/plugin_abi.h"

namespace vok::calendar {

// Slot 3: a full paint with frame, on the host's graphics.
void CalendarPaint(VokControl instance, VokGraphics g);
// Slot 13: a paint into an off-screen graphics, without frame.
void CalendarPaintOffscreen(VokControl instance, VokGraphics g);
// The immediate repaint after a change; nothing until the host has painted
// the control once.
void RedrawNow(VokControl instance);

}  // namespace vok::calendar
