// Picture-to-picture drawing with depth conversion.
#pragma once

#include "state.h"

namespace vok::host {

// Draws `source` into `target` at `rect` (top, left, bottom, right), scaling
// to the rectangle and converting depths. Both must be live pictures.
void DrawPictureInto(ObjectRecord &target, const ObjectRecord &source, const VokHostRect &rect);

}  // namespace vok::host
