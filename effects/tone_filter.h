// What the four tone filters (GrayScale, Brightness, Contrast, ColorFilter)
// share: the method skeleton around their row routines, and the two row
// walks, plain and masked, that apply a per-pixel formula.
#pragma once

#include <cstddef>
#include <cstdint>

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

inline void CopyColourBytes(const uint8_t *in, uint8_t *out) {
    out[2] = in[2];
    out[1] = in[1];
    out[0] = in[0];
}

// Calls pixel(in, out) for every pixel of every stored row, reporting (r, H)
// after each row r that is a multiple of 20. REQUIRES: both layouts of one
// size and depth (24 or 32 bits).
template <typename Pixel>
void TransformRows(const pixels::RowLayout &source, const pixels::RowLayout &result,
                   const pixels::ProgressSink &sink, Pixel &&pixel) {
    const size_t bytesPerPixel = source.bytesPerPixel;
    pixels::WalkRows(source.height, sink, source.height, [&](int32_t r) {
        const uint8_t *in = source.Row(r);
        uint8_t *out = result.Row(r);
        for (int32_t x = 0; x < source.width; ++x, in += bytesPerPixel, out += bytesPerPixel)
            pixel(in, out);
    });
}

// TransformRows where the mask bit is set; a pixel whose bit is clear gets
// the source's colour bytes. The mask rows run against the source's screen
// order: a bottom-up source's stored row r uses mask row (mask height - 1 - r),
// a top-down source's row r mask row r. A mask that LockMaskBits refuses
// (smaller than the source, not 1 bit deep, not lockable) leaves the result
// unwritten and reports no row. The mask is locked only while it is read.
template <typename Pixel>
void TransformMasked(const pixels::RowLayout &source, const pixels::RowLayout &result,
                     VokPicture mask, const pixels::ProgressSink &sink, Pixel &&pixel) {
    pixels::MaskBits bits;
    if (pixels::LockMaskBits(mask, source.width, source.height, &bits) == nullptr) return;
    const size_t bytesPerPixel = source.bytesPerPixel;
    const size_t width = static_cast<size_t>(source.width);
    pixels::WalkRows(source.height, sink, source.height, [&](int32_t r) {
        const uint8_t *in = source.Row(r);
        uint8_t *out = result.Row(r);
        const uint8_t *maskRow = bits.Row(source.bottomUp ? bits.height - 1 - r : r);
        for (size_t x = 0; x < width; ++x, in += bytesPerPixel, out += bytesPerPixel) {
            if (pixels::MaskBitSet(maskRow, x))
                pixel(in, out);
            else
                CopyColourBytes(in, out);
        }
    });
    pixels::ReleaseMaskBits(bits);
}

}  // namespace vok::effects
