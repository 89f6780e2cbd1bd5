// Finishing a result picture: unlock it, make the closing report and hand
// back the picture, by the variant chosen at registration.
#pragma once

#include <cstdint>

#include "vok/pixels/direct_lock.h"
#include "vok/pixels/locked_picture.h"
#include "vok/pixels/pixel_access.h"
#include "vok/pixels/progress.h"

namespace vok::pixels {

// The variant of FinishDirectResult; RegisterPluginContent chooses it once.
void ChooseDirectResultVariant(ResultVariant variant);
// The variant of FinishLockedResult; PreparePixelAccess chooses it once.
void ChooseLockedResultVariant(ResultVariant variant);

// Finishes a result locked with LockPicture, whose one reference the caller
// owns: gives back its locks, reports (total, total) and answers the picture
// that now carries the caller's reference, or nil (the working picture is
// then released). Dispatches to the chosen variant.
VokPicture FinishLockedResult(LockedPicture *result, int32_t total, const ProgressSink &sink);
// Building: REALBuildPictureFromDIB of the locked packed DIB, unlock, report,
// release the working picture, answer the built one (nil when none was built).
VokPicture FinishLockedResultByBuilding(LockedPicture *result, int32_t total,
                                        const ProgressSink &sink);
// Returning: unlock, report, answer the working picture.
VokPicture FinishLockedResultByReturning(LockedPicture *result, int32_t total,
                                         const ProgressSink &sink);

// The same for a result locked with LockDirect (header and description as
// LockDirect gave them).
VokPicture FinishDirectResult(VokPicture result, BITMAPINFOHEADER *header,
                              const PictureDescription &description, int32_t total,
                              const ProgressSink &sink);
VokPicture FinishDirectResultByBuilding(VokPicture result, BITMAPINFOHEADER *header,
                                        const PictureDescription &description, int32_t total,
                                        const ProgressSink &sink);
VokPicture FinishDirectResultByReturning(VokPicture result, BITMAPINFOHEADER *header,
                                         const PictureDescription &description, int32_t total,
                                         const ProgressSink &sink);

}  // namespace vok::pixels
