// MotionBlur: a picture of the source's size and depth in which every pixel
// is the average of source pixels taken along a path: a straight line
// (linear), a circle around the centre (spin) or a line towards the centre
// (zoom), optionally only where a 1-bit mask is set. The pixel pass is in
// motion_blur_rows.cpp; the source is only read.
#include <cmath>

#include "color_source.h"
#include "methods.h"
#include "motion_blur_rows.h"
#include "vok/pixels/host_access.h"
#include "vok/pixels/mask_bits.h"
#include "vok/pixels/progress.h"
#include "vok/pixels/result.h"

namespace vok::effects3 {

// Holds no lock on return. Nil for blurType 3 or more and, for the linear
// kind, for an infinite or NaN angle (nothing locked, nothing reported); for
// a source that LockColorSource refuses; when newPicture fails or its
// picture cannot be locked; and for a mask that LockMaskBits refuses, after
// the result made for the call has been released. The spin and zoom kinds do
// not read the angle, so any angle is accepted for them.
VokPicture MotionBlur(VokPicture src, int32_t repetitions, double angle, int32_t distance,
                      int32_t blurType, VokPicture mask, VokObject progress) {
    BlurKind kind;
    if (!BlurKindFor(blurType, &kind)) return nullptr;
    // An infinite or NaN angle has no direction: such a call is refused
    // before anything is locked rather than blurred along NaN steps.
    if (kind == BlurKind::Linear && !std::isfinite(angle)) return nullptr;
    const pixels::ProgressSink sink = pixels::ResolveProgressSink(progress);

    pixels::LockedPicture source;
    pixels::RowLayout sourceRows;
    if (!LockColorSource(src, &source, &sourceRows)) return nullptr;

    double reducedAngle = 0.0;
    if (kind == BlurKind::Linear) ReduceBlurAngle(angle, sourceRows.bottomUp, &reducedAngle);
    const BlurPath path = MakeBlurPath(kind, repetitions, reducedAngle, distance, sourceRows.width,
                                       sourceRows.height);

    pixels::LockedPicture result;
    pixels::RowLayout resultRows;
    // A result that newPicture made but that cannot be locked (or whose rows
    // are not what was asked for) has been released again by
    // CreateLockedResult: the call answers nil, as for an unusable mask.
    if (!pixels::CreateLockedResult(sourceRows.width, sourceRows.height, sourceRows.depth, &result,
                                    &resultRows)) {
        pixels::UnlockPicture(&source);
        return nullptr;
    }

    pixels::MaskBits maskBits;
    if (mask != nullptr &&
        pixels::LockMaskBits(mask, sourceRows.width, sourceRows.height, &maskBits) == nullptr) {
        pixels::UnlockPicture(&result);
        pixels::UnlockObject(result.picture);
        pixels::UnlockPicture(&source);
        return nullptr;
    }

    MotionBlurRows(path, sourceRows, resultRows, mask != nullptr ? &maskBits : nullptr, sink);
    if (mask != nullptr) pixels::ReleaseMaskBits(maskBits);

    pixels::UnlockPicture(&source);
    return pixels::FinishLockedResult(&result, sourceRows.height, sink);
}

}  // namespace vok::effects3
