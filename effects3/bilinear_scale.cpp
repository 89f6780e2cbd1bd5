// BilinearScale: a picture resized to dstWidth x dstHeight. Enlarging along
// at least one axis interpolates bilinearly along both; a pure reduction (or
// the same size) is box-filtered, first across the rows, then down the
// columns. The source is only read.
#include "color_source.h"
#include "methods.h"
#include "scale_rows.h"
#include "vok/pixels/host_access.h"
#include "vok/pixels/progress.h"
#include "vok/pixels/result.h"

namespace vok::effects3 {

// Holds no lock on return. Nil for a size below 1 (nothing locked, nothing
// reported), for a source that LockColorSource refuses, when a result cannot
// be made or locked, and when either pass of a reduction fails. A reduction
// reports only from its vertical pass; the intermediate picture of the
// horizontal pass is released before returning.
VokPicture BilinearScale(VokPicture src, int32_t dstWidth, int32_t dstHeight, VokObject progress) {
    if (dstWidth < 1 || dstHeight < 1) return nullptr;
    pixels::LockedPicture source;
    pixels::RowLayout sourceRows;
    if (!LockColorSource(src, &source, &sourceRows)) return nullptr;

    if (dstWidth <= sourceRows.width && dstHeight <= sourceRows.height) {
        pixels::UnlockPicture(&source);
        VokPicture narrowed = StretchHorizontal(src, dstWidth, nullptr);
        if (narrowed == nullptr) return nullptr;
        VokPicture scaled = StretchVertical(narrowed, dstHeight, progress);
        pixels::UnlockObject(narrowed);
        return scaled;
    }

    const pixels::ProgressSink sink = pixels::ResolveProgressSink(progress);
    pixels::LockedPicture result;
    pixels::RowLayout resultRows;
    // A result that newPicture made but that cannot be locked (or whose rows
    // are not what was asked for) has been released again by
    // CreateLockedResult: the call answers nil, as for an unusable mask.
    if (!pixels::CreateLockedResult(dstWidth, dstHeight, sourceRows.depth, &result, &resultRows)) {
        pixels::UnlockPicture(&source);
        return nullptr;
    }
    BilinearResample(sourceRows, resultRows, sink);
    pixels::UnlockPicture(&source);
    return pixels::FinishLockedResult(&result, dstHeight, sink);
}

}  // namespace vok::effects3
