// TrimPicture: cuts a uniform border away. It finds the smallest box holding
// every pixel whose colour differs from the trim colour, widens it by a
// margin on every side (clamped to the picture), and answers a new picture
// holding the source pixels inside that box. Box and copy work in stored
// rows, so bottom-up and top-down pictures are trimmed alike. The source is
// only read.
#include <algorithm>
#include <cstring>

#include "methods.h"
#include "trim_scan.h"
#include "vok/pixels/locked_picture.h"
#include "vok/pixels/progress.h"
#include "vok/pixels/result.h"

namespace vok::vmfilters {
namespace {

using pixels::LockedPicture;
using pixels::ProgressSink;
using pixels::RowLayout;

// Rows between two reports of the scan and of the copy: rows 0, 100, 200, ...
constexpr int32_t kTrimProgressRowInterval = 100;

TrimColor SplitTrimColor(VokColor trimColor) {
    return {static_cast<uint8_t>((trimColor >> 16) & 0xFF),
            static_cast<uint8_t>((trimColor >> 8) & 0xFF), static_cast<uint8_t>(trimColor & 0xFF)};
}

// The smallest box holding every pixel that differs from `trim`; with no such
// pixel the box is (W, H, 0, 0), empty. Reports (y div 2, total) after every
// stored row y that is a multiple of 100: the scan fills the first half of
// the method's progress scale. Each row is scanned as AddRowPlain would, but
// only where the box can still change (RowScanner).
ContentBox FindContentBox(const RowLayout &source, TrimColor trim, const ProgressSink &sink,
                          int32_t total) {
    ContentBox box{source.width, source.height, 0, 0};
    const RowScanner scanner(source.bytesPerPixel, trim);
    for (int32_t y = 0; y < source.height; ++y) {
        scanner.AddRow(source.Row(y), source.width, y, &box);
        if (y % kTrimProgressRowInterval == 0) pixels::ReportProgress(sink, y / 2, total);
    }
    return box;
}

// The box widened by `margin` on every side (narrowed for a negative margin)
// and clamped to width x height. The sums are formed in 64 bits, so no margin
// from INT32_MIN to INT32_MAX overflows; each side is then clamped into
// [0, width] or [0, height], which keeps a box that a large negative margin
// turns inside out empty (left >= right or top >= bottom) once narrowed back
// to 32 bits.
ContentBox WidenContentBox(const ContentBox &box, int32_t margin, int32_t width, int32_t height) {
    const int64_t e = margin;
    auto clampTo = [](int64_t v, int32_t limit) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, 0, limit));
    };
    return {clampTo(box.left - e, width), clampTo(box.top - e, height),
            clampTo(box.right + e, width), clampTo(box.bottom + e, height)};
}

// Copies the box's whole pixels, the fourth byte of 32-bit pixels included,
// from stored source row (top + j) to stored result row j, one block per row.
// Reports (total div 2 + j div 2, total) after every result row j that is a
// multiple of 100. REQUIRES: `box` inside the source, `result` exactly the
// box's size at the source's depth.
void CopyContentBox(const RowLayout &source, const RowLayout &result, const ContentBox &box,
                    const ProgressSink &sink, int32_t total) {
    const size_t bytesPerPixel = source.bytesPerPixel;
    const size_t columnOffset = static_cast<size_t>(box.left) * bytesPerPixel;
    const size_t copyBytes = static_cast<size_t>(result.width) * bytesPerPixel;
    for (int32_t j = 0; j < result.height; ++j) {
        std::memcpy(result.Row(j), source.Row(box.top + j) + columnOffset, copyBytes);
        if (j % kTrimProgressRowInterval == 0)
            pixels::ReportProgress(sink, total / 2 + j / 2, total);
    }
}

bool IsTrimmedDepth(uint32_t depth) { return depth == 24 || depth == 32; }

}  // namespace

// Holds no lock on return. Nil for a nil or unlockable source, a depth other
// than 24 or 32, rows that do not fit the picture's memory (a width, a
// description height or a biSizeImage of 0 among them), an empty widened box,
// and a result that the host cannot make or that cannot be locked (it is
// released again).
VokPicture TrimPicture(VokPicture src, VokColor trimColor, int32_t edgePixelCount,
                       VokObject progress) {
    const TrimColor trim = SplitTrimColor(trimColor);
    const ProgressSink sink = pixels::ResolveProgressSink(progress);

    LockedPicture locked;
    if (!pixels::LockPicture(src, &locked)) return nullptr;
    // A description height of 0 or a biSizeImage of 0 gives no row stride to
    // walk by: such a source is refused like any whose rows do not fit its
    // memory, before anything is scanned or reported.
    RowLayout source;
    if (!IsTrimmedDepth(locked.header->biBitCount) || !pixels::LockedRows(locked, &source)) {
        pixels::UnlockPicture(&locked);
        return nullptr;
    }

    const int32_t total = source.height;
    const ContentBox box = WidenContentBox(FindContentBox(source, trim, sink, total),
                                           edgePixelCount, source.width, source.height);
    if (box.empty()) {
        pixels::UnlockPicture(&locked);
        return nullptr;
    }

    // A result that cannot be locked, or whose rows are not the box's size,
    // is never written: CreateLockedResult releases it and the call answers
    // nil.
    LockedPicture result;
    RowLayout resultRows;
    if (!pixels::CreateLockedResult(box.right - box.left, box.bottom - box.top, source.depth,
                                    &result, &resultRows)) {
        pixels::UnlockPicture(&locked);
        return nullptr;
    }
    CopyContentBox(source, resultRows, box, sink, total);

    pixels::UnlockPicture(&locked);
    return pixels::FinishLockedResult(&result, total, sink);
}

}  // namespace vok::vmfilters
