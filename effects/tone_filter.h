// What the four tone filters (GrayScale, Brightness, Contrast, ColorFilter)
// share: the method skeleton around their row routines, and the two row
// walks, plain and masked, that apply a per-pixel formula.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vok/pixels/color_rows.h"
#include "vok/pixels/locked_picture.h"
#include "vok/pixels/mask_bits.h"
#include "vok/pixels/progress.h"
#include "vok/pixels/row_layout.h"

namespace vok::effects {

// The source and the result of a tone filter while its rows are written.
struct ToneFilterPictures {
    pixels::LockedPicture source;
    pixels::RowLayout sourceRows;
    pixels::LockedPicture result;  // owns the result's one reference
    pixels::RowLayout resultRows;
};

// Locks `src` (a 32- or 24-bit picture whose rows fit its memory) and creates
// and locks a result of its size and depth. On true both pictures are locked
// until FinishToneFilter; on false nothing is held and nil is the answer.
bool BeginToneFilter(VokPicture src, ToneFilterPictures *pictures);

// Unlocks the source and finishes the result (closing report (H, H)).
// Answers the result with its one reference, or nil.
VokPicture FinishToneFilter(ToneFilterPictures *pictures, const pixels::ProgressSink &sink);

// The skeleton: sink, locks, routine(sourceRows, resultRows, sink), finish.
// The caller has checked its parameters already. The mask and the handler
// are borrowed.
template <typename RowRoutine>
VokPicture RunToneFilter(VokPicture src, VokObject progress, RowRoutine &&routine) {
    const pixels::ProgressSink sink = pixels::ResolveProgressSink(progress);
    ToneFilterPictures pictures;
    if (!BeginToneFilter(src, &pictures)) return nullptr;
    routine(static_cast<const pixels::RowLayout &>(pictures.sourceRows),
            static_cast<const pixels::RowLayout &>(pictures.resultRows), sink);
    return FinishToneFilter(&pictures, sink);
}

// Calls pixel(in, out) for every pixel of every stored row.
template <typename Pixel>
void TransformRows(const pixels::RowLayout &source, const pixels::RowLayout &result,
                   const pixels::ProgressSink &sink, Pixel &&pixel) {
    pixels::TransformColorRows(source, result, sink, pixel);
}

// The mask rows run against the source's screen order: a bottom-up source's
// stored row r uses mask row (mask height - 1 - r), a top-down source's row r
// mask row r.
inline pixels::MaskRowOrder MaskOrderFor(const pixels::RowLayout &source) {
    return source.bottomUp ? pixels::MaskRowOrder::Reversed : pixels::MaskRowOrder::Forward;
}

// TransformRows where the mask bit is set (rows by MaskOrderFor).
template <typename Pixel>
void TransformMasked(const pixels::RowLayout &source, const pixels::RowLayout &result,
                     VokPicture mask, const pixels::ProgressSink &sink, Pixel &&pixel) {
    pixels::TransformColorRowsMasked(source, result, mask, MaskOrderFor(source), sink, pixel);
}

}  // namespace vok::effects
