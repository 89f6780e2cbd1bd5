// A picture locked in the direct form: its description through
// lockPictureDescription and its packed DIB through GlobalLock. This form
// never asks for a DIB section.
#pragma once

#include "vok/pixels/row_layout.h"
#include "vok/plugin_abi.h"
#include "vok/win32.h"

namespace vok::pixels {

// Describes `picture` into `description` and locks its packed DIB. Answers the
// header address (pixels 40 bytes after it, 48 for 1 bit) with the
// description lock and one global-memory lock held until UnlockDirect; or
// null, with nothing held, when the host does not describe the picture, the
// description is a section (type 7), the memory cannot be locked, or it is too
// small to hold a header.
BITMAPINFOHEADER *LockDirect(VokPicture picture, PictureDescription *description);

// Gives back what LockDirect took: GlobalUnlock of pictureData, then the
// description lock.
void UnlockDirect(VokPicture picture, const PictureDescription &description);

// The validated rows behind a header from LockDirect: the memory checked is
// the whole global block (GlobalSize must cover header, colour table and
// stride x height).
bool DirectRows(BITMAPINFOHEADER *header, const PictureDescription &description, RowLayout *rows);

// A result picture made by newPicture and locked in the direct form.
struct DirectResult {
    VokPicture picture = nullptr;  // one reference, owned by the caller
    PictureDescription description{};
    BITMAPINFOHEADER *header = nullptr;
    RowLayout rows;
};

// newPicture (width, height, depth), locked with LockDirect and its rows
// checked to be exactly width x height of that depth. On true the caller owns
// the picture and holds its locks (FinishDirectResult gives both back); on
// false nothing is held and a picture that was made has been released again.
bool CreateDirectResult(int32_t width, int32_t height, uint32_t depth, DirectResult *result);

}  // namespace vok::pixels
