/*
 * Ends the work on a locked result picture and answers the picture to hand on. Two module-wide
 * settings choose between building a fresh picture from the finished DIB and returning the working
 * one, separately for results held as a LockedPicture and for those held as a header and
 * description. Every path unlocks before it reports full progress, so the old pixel pointers must
 * not be used afterwards.
 */
#include "vok/pixels/result.h"

#include "vok/frame/host_services.h"
#include "vok/pixels/host_access.h"

namespace vok::pixels {
namespace {
// Both start as Returning, which holds until a Choose call replaces it.
ResultVariant g_directResultVariant = ResultVariant::Returning;
ResultVariant g_lockedResultVariant = ResultVariant::Returning;
}  // namespace

void ChooseDirectResultVariant(ResultVariant variant) { g_directResultVariant = variant; }
void ChooseLockedResultVariant(ResultVariant variant) { g_lockedResultVariant = variant; }

VokPicture FinishLockedResult(LockedPicture *result, int32_t total, const ProgressSink &sink) {
    return g_lockedResultVariant == ResultVariant::Building
               ? FinishLockedResultByBuilding(result, total, sink)
               : FinishLockedResultByReturning(result, total, sink);
}

VokPicture FinishLockedResultByBuilding(LockedPicture *result, int32_t total,
                                        const ProgressSink &sink) {
    VokPicture working = result->picture;
    if (result->IsSection()) {
        // A result locked as a DIB section has no packed DIB to build from,
        // and needs none: its pixels were written in the picture's own
        // section, so the working picture is handed back as it is.
        return FinishLockedResultByReturning(result, total, sink);
    }
    // The DIB is read through the locked pointer, so building has to come before the unlock.
    VokPicture built = frame::BuildPictureFromDIB(result->lockedMemory);
    UnlockPicture(result);
    // The handler runs only after the locks are given back, and sees value equal to total.
    ReportProgress(sink, total, total);
    // The working picture is released even when built is null, and that null is passed on.
    UnlockObject(working);
    return built;
}

VokPicture FinishLockedResultByReturning(LockedPicture *result, int32_t total,
                                         const ProgressSink &sink) {
    VokPicture working = result->picture;
    UnlockPicture(result);
    ReportProgress(sink, total, total);
    return working;
}

VokPicture FinishDirectResult(VokPicture result, BITMAPINFOHEADER *header,
                              const PictureDescription &description, int32_t total,
                              const ProgressSink &sink) {
    return g_directResultVariant == ResultVariant::Building
               ? FinishDirectResultByBuilding(result, header, description, total, sink)
               : FinishDirectResultByReturning(result, header, description, total, sink);
}

VokPicture FinishDirectResultByBuilding(VokPicture result, BITMAPINFOHEADER *header,
                                        const PictureDescription &description, int32_t total,
                                        const ProgressSink &sink) {
    // The header lies in the locked block, so it is used before UnlockDirect.
    VokPicture built = frame::BuildPictureFromDIB(header);
    UnlockDirect(result, description);
    ReportProgress(sink, total, total);
    UnlockObject(result);
    return built;
}

VokPicture FinishDirectResultByReturning(VokPicture result, BITMAPINFOHEADER *,
                                         const PictureDescription &description, int32_t total,
                                         const ProgressSink &sink) {
    UnlockDirect(result, description);
    ReportProgress(sink, total, total);
    return result;
}

}  // namespace vok::pixels
