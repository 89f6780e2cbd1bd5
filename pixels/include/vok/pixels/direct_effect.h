// The shape of an effect in the direct picture form whose result has the
// source's size and depth: lock the source, check its depth and rows, make
// and lock the result, run the row routine, unlock the source, finish the
// result (closing report (H, H)).
#pragma once

#include <cstdint>

#include "vok/pixels/direct_lock.h"
#include "vok/pixels/progress.h"
#include "vok/pixels/result.h"

namespace vok::pixels {

// Runs routine(sourceRows, resultRows, depth, sink) on `source` when
// acceptsDepth(depth). Holds no lock on return; the source and the handler
// are borrowed. Answers the finished result with its one reference, or nil
// for a nil or unlockable source, a refused depth, rows that do not fit the
// picture's memory (a description height or biSizeImage of 0 among them), or
// a result the host cannot make or that cannot be locked (it is released
// again); nothing is reported then.
template <typename AcceptsDepth, typename Routine>
VokPicture RunDirectEffect(VokPicture source, VokObject progress, AcceptsDepth &&acceptsDepth,
                           Routine &&routine) {
    if (source == nullptr) return nullptr;
    const ProgressSink sink = ResolveProgressSink(progress);

    PictureDescription sourceDescription;
    BITMAPINFOHEADER *sourceHeader = LockDirect(source, &sourceDescription);
    if (sourceHeader == nullptr) return nullptr;
    const uint32_t depth = sourceHeader->biBitCount;
    RowLayout sourceRows;
    if (!acceptsDepth(depth) || !DirectRows(sourceHeader, sourceDescription, &sourceRows)) {
        UnlockDirect(source, sourceDescription);
        return nullptr;
    }

    DirectResult result;
    if (!CreateDirectResult(sourceRows.width, sourceRows.height, depth, &result)) {
        UnlockDirect(source, sourceDescription);
        return nullptr;
    }
    routine(static_cast<const RowLayout &>(sourceRows), static_cast<const RowLayout &>(result.rows),
            depth, sink);

    UnlockDirect(source, sourceDescription);
    return FinishDirectResult(result.picture, result.header, result.description, sourceRows.height,
                              sink);
}

}  // namespace vok::pixels
