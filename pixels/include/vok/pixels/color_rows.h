// The row walks of the effects that change each pixel's colour bytes on its
// own: every pixel, or only where a 1-bit mask is set (a pixel whose bit is
// clear gets the source's colour bytes). Both walk stored rows in order and
// report (r, H) after every row r that is a multiple of 20. The fourth byte
// of a 32-bit result pixel and each row's RowPadding are never written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vok/pixels/mask_bits.h"
#include "vok/pixels/progress.h"
#include "vok/pixels/row_layout.h"

namespace vok::pixels {

// Which stored mask row serves stored source row r: mask row r (Forward), or
// mask row (mask height - 1 - r) (Reversed).
enum class MaskRowOrder { Forward, Reversed };

inline void CopyColorBytes(const uint8_t *in, uint8_t *out) {
    out[2] = in[2];
    out[1] = in[1];
    out[0] = in[0];
}

// Calls pixel(in, out) for every pixel of every stored row.
// REQUIRES: both layouts of one size and depth (24 or 32 bits).
template <typename Pixel>
void TransformColorRows(const RowLayout &source, const RowLayout &result, const ProgressSink &sink,
                        Pixel &&pixel) {
    const size_t bytesPerPixel = source.bytesPerPixel;
    WalkRows(source.height, sink, source.height, [&](int32_t r) {
        const uint8_t *in = source.Row(r);
        uint8_t *out = result.Row(r);
        for (int32_t x = 0; x < source.width; ++x, in += bytesPerPixel, out += bytesPerPixel)
            pixel(in, out);
    });
}

// TransformColorRows where the mask bit is set. A mask that LockMaskBits
// refuses (smaller than the source, not 1 bit deep, not lockable) leaves the
// result unwritten and reports no row. The mask is locked only while its rows
// are read. REQUIRES: as TransformColorRows.
template <typename Pixel>
void TransformColorRowsMasked(const RowLayout &source, const RowLayout &result, VokPicture mask,
                              MaskRowOrder order, const ProgressSink &sink, Pixel &&pixel) {
    MaskBits bits;
    if (LockMaskBits(mask, source.width, source.height, &bits) == nullptr) return;
    const size_t bytesPerPixel = source.bytesPerPixel;
    const size_t width = static_cast<size_t>(source.width);
    WalkRows(source.height, sink, source.height, [&](int32_t r) {
        const uint8_t *in = source.Row(r);
        uint8_t *out = result.Row(r);
        const uint8_t *maskRow =
            bits.Row(order == MaskRowOrder::Reversed ? bits.height - 1 - r : r);
        for (size_t x = 0; x < width; ++x, in += bytesPerPixel, out += bytesPerPixel) {
            if (MaskBitSet(maskRow, x))
                pixel(in, out);
            else
                CopyColorBytes(in, out);
        }
    });
    ReleaseMaskBits(bits);
}

// Calls span(in, out, pixels) once for every stored row, over its whole
// width. REQUIRES: as TransformColorRows; span writes only colour bytes.
template <typename Span>
void TransformColorSpans(const RowLayout &source, const RowLayout &result, const ProgressSink &sink,
                         Span &&span) {
    const size_t width = static_cast<size_t>(source.width);
    WalkRows(source.height, sink, source.height,
             [&](int32_t r) { span(source.Row(r), result.Row(r), width); });
}

// TransformColorRowsMasked by runs of mask bits: span(in, out, pixels) over
// each run of set bits, copy(in, out, pixels) (the source's colour bytes)
// over each run of clear bits. Refuses masks as TransformColorRowsMasked.
template <typename Span, typename Copy>
void TransformColorSpansMasked(const RowLayout &source, const RowLayout &result, VokPicture mask,
                               MaskRowOrder order, const ProgressSink &sink, Span &&span,
                               Copy &&copy) {
    MaskBits bits;
    if (LockMaskBits(mask, source.width, source.height, &bits) == nullptr) return;
    const size_t bytesPerPixel = source.bytesPerPixel;
    const size_t width = static_cast<size_t>(source.width);
    WalkRows(source.height, sink, source.height, [&](int32_t r) {
        const uint8_t *in = source.Row(r);
        uint8_t *out = result.Row(r);
        const uint8_t *maskRow =
            bits.Row(order == MaskRowOrder::Reversed ? bits.height - 1 - r : r);
        ForEachMaskRun(maskRow, 0, width, [&](bool set, size_t x, size_t count) {
            const size_t at = x * bytesPerPixel;
            if (set)
                span(in + at, out + at, count);
            else
                copy(in + at, out + at, count);
        });
    });
    ReleaseMaskBits(bits);
}

}  // namespace vok::pixels
