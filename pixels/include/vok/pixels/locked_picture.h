// A picture locked in the general form: as a DIB section when the host can
// describe it so (REALLockPictureDescription with 7), else as a packed DIB in
// global memory.
#pragma once

#include "vok/pixels/row_layout.h"
#include "vok/plugin_abi.h"
#include "vok/win32.h"

namespace vok::pixels {

// Filled by LockPicture, given back by UnlockPicture. `header` may point into
// the record itself (`sectionInfo`), so a locked record is neither copied nor
// moved.
struct LockedPicture {
    LockedPicture() = default;
    LockedPicture(const LockedPicture &) = delete;
    LockedPicture &operator=(const LockedPicture &) = delete;

    VokPicture picture = nullptr;        // the picture that was locked (no reference is taken)
    PictureDescription description{};    // as the host described it
    uint8_t *pixelBits = nullptr;        // first pixel byte
    uint8_t *lockedMemory = nullptr;     // GlobalLock's answer for a packed DIB; null for a section
    BITMAPINFOHEADER *header = nullptr;  // in the locked memory, or &sectionInfo.dsBmih
    HBITMAP bitmapHandle = nullptr;      // the DIB section (type 7 only)
    DIBSECTION sectionInfo{};            // what GetObjectA gave for a type-7 picture

    bool IsSection() const { return description.pictureType == VOK_PICTURE_TYPE_SECTION; }
};

// Locks `picture` into `locked`. On true the description lock and, for a
// packed DIB, one global-memory lock are held until UnlockPicture; on false
// nothing is held (every lock taken on the way has been given back). Fails for
// a picture the host does not describe, memory that cannot be locked or does
// not hold a bitmap header, and a section that GetObjectA does not describe.
bool LockPicture(VokPicture picture, LockedPicture *locked);

// Gives back what LockPicture took: the global-memory lock of a packed DIB
// (never one for a section), then the description lock.
void UnlockPicture(LockedPicture *locked);

// The validated rows of a locked picture (see MeasureRows); false when its
// header, description and memory do not describe usable rows.
bool LockedRows(const LockedPicture &locked, RowLayout *rows);

// newPicture (width, height, depth), locked into `result` with its rows
// checked to be exactly width x height of that depth. On true the caller owns
// the picture's one reference and holds its locks; on false nothing is held
// and a picture that was made has been released again.
bool CreateLockedResult(int32_t width, int32_t height, uint32_t depth, LockedPicture *result,
                        RowLayout *rows);

}  // namespace vok::pixels
