// Host services of the pixel layer that need more than a plain slot call:
// the eager slots filled at registration (REALLockObject, REALUnlockObject,
// REALLockPictureDescription) and description locks that say whether a lock
// was really taken, so that only taken locks are ever given back.
#pragma once

#include "vok/plugin_abi.h"

namespace vok::pixels {

// One resolver lookup each for REALLockObject, REALUnlockObject and
// REALLockPictureDescription, kept (null included) for the library's life.
void FillEagerPixelSlots();

// Adds one reference to `object` (REALLockObject). A host without the
// service is skipped rather than called through a null entry point.
void LockObject(VokObject object);
// Gives back one reference to `object` (REALUnlockObject); skipped likewise.
void UnlockObject(VokObject object);

// lockPictureDescription (picture, description) after clearing `description`.
// True when the host offers the service and so holds a description lock that
// UnlockDescription must give back; false when nothing was locked.
bool DescribePicture(VokPicture picture, PictureDescription *description);
// REALLockPictureDescription (picture, description, 7), asking for a DIB-section
// description. True when the host filled it (a lock is then held); false when
// the host lacks the service or answered false (nothing is held).
bool DescribePictureAsSection(VokPicture picture, PictureDescription *description);
// unlockPictureDescription (picture): gives back one description lock.
void UnlockDescription(VokPicture picture);

}  // namespace vok::pixels
