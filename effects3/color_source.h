// Locking a source picture that the VokEffects3 methods can read: 24 or 32
// bits deep, with rows that fit its memory.
#pragma once

#include "vok/pixels/locked_picture.h"
#include "vok/pixels/row_layout.h"

namespace vok::effects3 {

// Locks `picture` with LockPicture and measures its rows. On true the locks
// are held until UnlockPicture(locked); on false nothing is held: for nil, a
// picture that cannot be locked, a depth other than 24 or 32, and a
// description or header that describes no usable rows (a height or a
// biSizeImage of 0, a stride shorter than a row, rows beyond the memory).
bool LockColorSource(VokPicture picture, pixels::LockedPicture *locked, pixels::RowLayout *rows);

}  // namespace vok::effects3
