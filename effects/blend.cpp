// Blend: a copy of a source picture over which a fill picture is laid with a
// given opacity, at a given location and size, optionally only where a 1-bit
// mask over the fill is set. Source and fill are only read. Coordinates are
// columns and stored rows in every picture.
#include <algorithm>
#include <cstring>

#include "blend_span.h"
#include "blend_weights.h"
#include "methods.h"
#include "vok/frame/host_version.h"
#include "vok/pixels/locked_picture.h"
#include "vok/pixels/mask_bits.h"
#include "vok/pixels/progress.h"
#include "vok/pixels/result.h"
#include "vok/pixels/streamed_rows.h"

namespace vok::effects {
namespace {

using pixels::LockedPicture;
using pixels::MaskBits;
using pixels::ProgressSink;
using pixels::RowLayout;

struct PointValue {
    int32_t x = 0;
    int32_t y = 0;
};

// A Point's x and y: two signed 32-bit words at ObjectDataOffset from the
// handle. Nil reads as `otherwise`. The object is borrowed.
PointValue ReadPoint(VokObject point, PointValue otherwise) {
    if (point == nullptr) return otherwise;
    const auto *data = reinterpret_cast<const uint8_t *>(point) + frame::ObjectDataOffset();
    PointValue value;
    std::memcpy(&value.x, data, sizeof value.x);
    std::memcpy(&value.y, data + sizeof value.x, sizeof value.y);
    return value;
}

// The covered part of the result and where the fill enters it. Kept in 64
// bits, so that no location or size can overflow the clipping arithmetic.
struct BlendArea {
    int64_t startX = 0, endX = 0;    // result columns startX .. endX - 1
    int64_t startY = 0, endY = 0;    // result stored rows startY .. endY - 1
    int64_t fillX0 = 0, fillY0 = 0;  // fill column and row at (startX, startY)
};

// REQUIRES: 0 <= usedWidth <= fill width, 0 <= usedHeight <= fill height. Then
// every fill column and row reached lies below usedWidth and usedHeight.
BlendArea ClipBlendArea(int64_t lx, int64_t ly, int64_t usedWidth, int64_t usedHeight,
                        int64_t sourceWidth, int64_t sourceHeight) {
    BlendArea area;
    area.endX = std::min(sourceWidth, usedWidth + lx);
    area.endY = std::min(sourceHeight, usedHeight + ly);
    if (lx >= 0)
        area.startX = lx;
    else
        area.fillX0 = -lx;
    if (ly >= 0)
        area.startY = ly;
    else
        area.fillY0 = -ly;
    return area;
}

// sw or sh of a given size: the fill's own extent when the value is larger
// than it or negative.
int64_t UsedExtent(int32_t requested, int32_t fillExtent) {
    return requested > fillExtent || requested < 0 ? fillExtent : requested;
}

// Every stored source row into the result row of the same index: all bytes of
// each pixel, the fourth byte of 32-bit pixels included.
void CopyBase(const RowLayout &source, const RowLayout &result) {
    for (int32_t r = 0; r < source.height; ++r)
        std::memcpy(result.Row(r), source.Row(r), source.rowBytes);
}

// Calls blendRow(y, fy) for each covered row y (fill row fy) and reports (y,
// endY) after each y that is a multiple of 20. No row is walked when the area
// has no rows; its rows are walked (and reported) even when it has no columns.
template <typename BlendRow>
void WalkBlendRows(const BlendArea &area, const ProgressSink &sink, BlendRow &&blendRow) {
    const int32_t endY = static_cast<int32_t>(area.endY);
    for (int64_t y = area.startY; y < area.endY; ++y) {
        blendRow(static_cast<int32_t>(y), static_cast<int32_t>(area.fillY0 + (y - area.startY)));
        pixels::ReportRowProgress(sink, static_cast<int32_t>(y), endY);
    }
}

// Without a mask, over a fill that covers the whole result: every pixel
// becomes (fill x take + source x keep) >> 8 (BlendSpanFor, a row at a time),
// the fourth byte of 32-bit pixels keeping newPicture's value.
void BlendRows(const RowLayout &source, const RowLayout &fill, const RowLayout &result,
               const BlendArea &area, const BlendWeights &weights, const ProgressSink &sink) {
    const size_t bytesPerPixel = source.bytesPerPixel;
    const int64_t columns = area.endX - area.startX;
    const size_t resultX = static_cast<size_t>(area.startX) * bytesPerPixel;
    const size_t fillX = static_cast<size_t>(area.fillX0) * bytesPerPixel;
    const BlendSpanFn span = BlendSpanFor(pixels::ActiveCpuLevel());
    WalkBlendRows(area, sink, [&](int32_t y, int32_t fy) {
        if (columns <= 0) return;
        span(fill.Row(fy) + fillX, source.Row(y) + resultX, result.Row(y) + resultX,
             static_cast<size_t>(columns), bytesPerPixel, weights.take, weights.keep);
    });
}

// Without a mask, where the result starts as a copy of the source: the base
// copy and the blend in one pass over the rows, so no result row is written
// twice. Rows outside the covered area are copied whole; a covered row is
// copied left and right of the area and blended inside it, its blended
// pixels taking the source's fourth byte as the copy would have given them.
// Results of kStreamedBlendBytes or more are written past the cache.
// Reports as BlendRows.
void BlendRowsOverSource(const RowLayout &source, const RowLayout &fill, const RowLayout &result,
                         const BlendArea &area, const BlendWeights &weights,
                         const ProgressSink &sink) {
    const size_t bytesPerPixel = source.bytesPerPixel;
    const int64_t columns = area.endX - area.startX;
    const size_t fillX = static_cast<size_t>(area.fillX0) * bytesPerPixel;
    const size_t width = static_cast<size_t>(source.width);
    const bool streamed =
        static_cast<uint64_t>(result.height) * result.rowBytes >= kStreamedBlendBytes;
    const pixels::CpuLevel level = pixels::ActiveCpuLevel();
    const BlendSpanFn span =
        streamed ? BlendOverSourceStreamedSpanFor(level) : BlendOverSourceSpanFor(level);
    auto copyRows = [&](int64_t from, int64_t to) {
        for (int64_t r = from; r < to; ++r)
            CopySourceRow(source.Row(static_cast<int32_t>(r)), result.Row(static_cast<int32_t>(r)),
                          source.rowBytes, streamed);
    };
    const bool anyRow = area.startY < area.endY;
    const int64_t coveredBegin = anyRow ? area.startY : source.height;
    const int64_t coveredEnd = anyRow ? area.endY : source.height;
    copyRows(0, coveredBegin);
    WalkBlendRows(area, sink, [&](int32_t y, int32_t fy) {
        if (columns <= 0) {
            copyRows(y, y + 1);
            return;
        }
        BlendRowOverSource(span, fill.Row(fy) + fillX, source.Row(y), result.Row(y), width,
                           static_cast<size_t>(area.startX), static_cast<size_t>(columns),
                           bytesPerPixel, weights.take, weights.keep, streamed);
    });
    copyRows(coveredEnd, source.height);
    if (streamed) pixels::FinishStreamedRows();
}

// BlendRows where the mask bit at fill column fx, mask row fy (mask row
// height - 1 - fy for a flipped fill) is set; elsewhere the base copy stays.
// A mask smaller than the used fill area, not 1 bit deep or not lockable
// blends nothing and reports no row.
void BlendMasked(const RowLayout &source, const RowLayout &fill, const RowLayout &result,
                 const BlendArea &area, const BlendWeights &weights, VokPicture mask,
                 int64_t usedWidth, int64_t usedHeight, bool fillFlipped,
                 const ProgressSink &sink) {
    MaskBits bits;
    if (pixels::LockMaskBits(mask, static_cast<int32_t>(usedWidth),
                             static_cast<int32_t>(usedHeight), &bits) == nullptr)
        return;
    const size_t bytesPerPixel = source.bytesPerPixel;
    const int64_t columns = area.endX - area.startX;
    const size_t resultX = static_cast<size_t>(area.startX) * bytesPerPixel;
    const size_t fillX = static_cast<size_t>(area.fillX0) * bytesPerPixel;
    const BlendSpanFn span = BlendSpanFor(pixels::ActiveCpuLevel());
    WalkBlendRows(area, sink, [&](int32_t y, int32_t fy) {
        if (columns <= 0) return;
        const uint8_t *maskRow = bits.Row(fillFlipped ? bits.height - 1 - fy : fy);
        const uint8_t *in = source.Row(y) + resultX;
        const uint8_t *over = fill.Row(fy) + fillX;
        uint8_t *out = result.Row(y) + resultX;
        const size_t firstColumn = static_cast<size_t>(area.fillX0);
        pixels::ForEachMaskRun(maskRow, firstColumn, firstColumn + static_cast<size_t>(columns),
                               [&](bool set, size_t fx, size_t count) {
                                   if (!set) return;
                                   const size_t at = (fx - firstColumn) * bytesPerPixel;
                                   span(over + at, in + at, out + at, count, bytesPerPixel,
                                        weights.take, weights.keep);
                               });
    });
    pixels::ReleaseMaskBits(bits);
}

bool IsBlendableDepth(uint32_t depth) { return depth == 32 || depth == 24; }

}  // namespace

// Nil for a nil source or fill, either not lockable, depths that differ or
// are not 24 or 32 bits, rows that do not fit their memory, or a failed
// newPicture. Holds no lock on return; mask, points and handler are borrowed.
VokPicture Blend(VokPicture src, VokPicture fillPicture, double opacity, VokPicture fillMask,
                 VokObject location, VokObject size, VokObject progress) {
    if (src == nullptr || fillPicture == nullptr) return nullptr;
    const PointValue at = ReadPoint(location, PointValue{});
    const int64_t lx = at.x;
    int64_t ly = at.y;
    const BlendWeights weights = BlendWeightsFor(ClampOpacity(opacity));
    const ProgressSink sink = pixels::ResolveProgressSink(progress);

    LockedPicture source;
    if (!pixels::LockPicture(src, &source)) return nullptr;
    LockedPicture fill;
    if (!pixels::LockPicture(fillPicture, &fill)) {
        pixels::UnlockPicture(&source);
        return nullptr;
    }
    // A bottom-up fill's stored row 0 is its bottom row: the location's row
    // counts the other way.
    const bool fillFlipped = fill.header->biHeight > 0;
    if (fillFlipped) ly = -ly;

    const uint32_t depth = source.header->biBitCount;
    RowLayout sourceRows, fillRows;
    const bool usable = depth == fill.header->biBitCount && IsBlendableDepth(depth) &&
                        pixels::LockedRows(source, &sourceRows) &&
                        pixels::LockedRows(fill, &fillRows);
    // A result that cannot be locked, or whose rows do not match the source,
    // has been released again by CreateLockedResult: nil rather than writes
    // into memory that was never checked.
    LockedPicture result;
    RowLayout resultRows;
    if (!usable || !pixels::CreateLockedResult(sourceRows.width, sourceRows.height, depth, &result,
                                               &resultRows)) {
        pixels::UnlockPicture(&fill);
        pixels::UnlockPicture(&source);
        return nullptr;
    }

    const int64_t sourceWidth = sourceRows.width, sourceHeight = sourceRows.height;
    const PointValue requested = ReadPoint(size, PointValue{fillRows.width, fillRows.height});
    const int64_t usedWidth = UsedExtent(requested.x, fillRows.width);
    const int64_t usedHeight = UsedExtent(requested.y, fillRows.height);

    // Only a fill covering the whole result, unmasked, writes every pixel by
    // itself; otherwise the result starts as a copy of the source (made in
    // the blend's own pass when there is no mask).
    const bool coversAll = lx == 0 && ly == 0 && usedWidth == sourceWidth &&
                           usedHeight == sourceHeight && fillMask == nullptr;
    const BlendArea area = ClipBlendArea(lx, ly, usedWidth, usedHeight, sourceWidth, sourceHeight);
    if (fillMask != nullptr) {
        CopyBase(sourceRows, resultRows);
        BlendMasked(sourceRows, fillRows, resultRows, area, weights, fillMask, usedWidth,
                    usedHeight, fillFlipped, sink);
    } else if (coversAll) {
        BlendRows(sourceRows, fillRows, resultRows, area, weights, sink);
    } else {
        BlendRowsOverSource(sourceRows, fillRows, resultRows, area, weights, sink);
    }

    pixels::UnlockPicture(&fill);
    pixels::UnlockPicture(&source);
    return pixels::FinishLockedResult(&result, sourceRows.height, sink);
}

}  // namespace vok::effects
