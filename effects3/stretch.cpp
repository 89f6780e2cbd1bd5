// StretchHorizontal and StretchVertical: a picture resized along one axis,
// the other kept. A reduction (or an equal size) is box-filtered along that
// axis; an enlargement is interpolated bilinearly. The source is only read.
#include "color_source.h"
#include "methods.h"
#include "scale_rows.h"
#include "vok/pixels/progress.h"
#include "vok/pixels/result.h"

namespace vok::effects3 {
namespace {

enum class Axis { Horizontal, Vertical };

// Holds no lock on return. Nil for a size below 1 (nothing locked, nothing
// reported), for a source that LockColorSource refuses, and when newPicture
// fails or its picture cannot be locked. Both methods close with the report
// (H, H), H being the source height.
VokPicture Stretch(VokPicture src, Axis axis, int32_t size, VokObject progress) {
    if (size < 1) return nullptr;
    const pixels::ProgressSink sink = pixels::ResolveProgressSink(progress);
    pixels::LockedPicture source;
    pixels::RowLayout sourceRows;
    if (!LockColorSource(src, &source, &sourceRows)) return nullptr;

    const bool horizontal = axis == Axis::Horizontal;
    const int32_t width = horizontal ? size : sourceRows.width;
    const int32_t height = horizontal ? sourceRows.height : size;
    pixels::LockedPicture result;
    pixels::RowLayout resultRows;
    // A result that newPicture made but that cannot be locked (or whose rows
    // are not what was asked for) has been released again by
    // CreateLockedResult: the call answers nil, as for an unusable mask.
    if (!pixels::CreateLockedResult(width, height, sourceRows.depth, &result, &resultRows)) {
        pixels::UnlockPicture(&source);
        return nullptr;
    }
    if (horizontal && size <= sourceRows.width)
        BoxShrinkHorizontal(sourceRows, resultRows, sink);
    else if (!horizontal && size <= sourceRows.height)
        BoxShrinkVertical(sourceRows, resultRows, sink);
    else
        BilinearResample(sourceRows, resultRows, sink);

    pixels::UnlockPicture(&source);
    return pixels::FinishLockedResult(&result, sourceRows.height, sink);
}

}  // namespace

VokPicture StretchHorizontal(VokPicture src, int32_t dstWidth, VokObject progress) {
    return Stretch(src, Axis::Horizontal, dstWidth, progress);
}

VokPicture StretchVertical(VokPicture src, int32_t dstHeight, VokObject progress) {
    return Stretch(src, Axis::Vertical, dstHeight, progress);
}

}  // namespace vok::effects3
