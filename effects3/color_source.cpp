/*
 * Locks a picture and measures its rows, undoing the lock if either check fails.
 */
#include "color_source.h"

namespace vok::effects3 {

bool LockColorSource(VokPicture picture, pixels::LockedPicture *locked, pixels::RowLayout *rows) {
    if (!pixels::LockPicture(picture, locked)) return false;
    const uint32_t depth = locked->header->biBitCount;
    if ((depth != 24 && depth != 32) || !pixels::LockedRows(*locked, rows)) {
        // The lock succeeded above, so this exit must release it.
        pixels::UnlockPicture(locked);
        return false;
    }
    return true;
}

}  // namespace vok::effects3
