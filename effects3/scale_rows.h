// The pixel routines of BilinearScale, StretchHorizontal and StretchVertical:
// bilinear interpolation for enlarging, a box filter for reducing. Plain
// functions over explicit rows; they call no host service except the
// progress sink. Only the three colour bytes of each result pixel are
// written. All arithmetic is in doubles, truncated toward zero at each step.
//
// Each routine comes twice: the fast one that the methods call, and the
// plain one that follows the rule pixel by pixel. Both write the same bytes
// and make the same reports; the tests compare them. The fast ones take
// AVX2 forms where pixels::ActiveCpuLevel() has AVX2, SSE2 forms otherwise.
#pragma once

#include <cmath>
#include <cstdint>

#include "vok/pixels/progress.h"
#include "vok/pixels/row_layout.h"

namespace vok::effects3 {

// Maps every result pixel (x, y) onto the source at (x × sW / dW, y × sH / dH)
// (no half-pixel offset) and interpolates between the four neighbours, the
// last source column and row standing in for their missing right and lower
// neighbours. Reports (y, dH) after every 20th result row.
// REQUIRES: both layouts 24 or 32 bits of one depth.
void BilinearResample(const pixels::RowLayout &source, const pixels::RowLayout &result,
                      const pixels::ProgressSink &sink);
void BilinearResamplePlain(const pixels::RowLayout &source, const pixels::RowLayout &result,
                           const pixels::ProgressSink &sink);

// Shrinks (or copies, at equal width) every source row y into result row y
// with boxes of sW / dW source pixels, the edge pixels of a box weighted by
// the part of them that lies inside it. Reports (y, sH) after every 20th row.
// REQUIRES: one depth, result.height == sH, result.width <= sW.
void BoxShrinkHorizontal(const pixels::RowLayout &source, const pixels::RowLayout &result,
                         const pixels::ProgressSink &sink);
void BoxShrinkHorizontalPlain(const pixels::RowLayout &source, const pixels::RowLayout &result,
                              const pixels::ProgressSink &sink);

// The same rule down every column x, from stored row 0 to the last; result
// pixel o of a column goes to result row o. Reports (x, sW) after every 20th
// column. REQUIRES: one depth, result.width == sW, result.height <= sH.
void BoxShrinkVertical(const pixels::RowLayout &source, const pixels::RowLayout &result,
                       const pixels::ProgressSink &sink);
void BoxShrinkVerticalPlain(const pixels::RowLayout &source, const pixels::RowLayout &result,
                            const pixels::ProgressSink &sink);

// ---- Shared by both forms ----------------------------------------------------------

// A truncated channel value as a byte. The formulas never leave 0..255; the
// clamp only keeps a byte a byte.
inline uint8_t ChannelByte(double value) {
    const double truncated = std::trunc(value);
    return static_cast<uint8_t>(truncated < 0.0 ? 0.0 : truncated > 255.0 ? 255.0 : truncated);
}

// Layouts that the routines accept: one colour depth, both non-empty.
inline bool IsColorPair(const pixels::RowLayout &source, const pixels::RowLayout &result) {
    return (source.bytesPerPixel == 3 || source.bytesPerPixel == 4) &&
           result.bytesPerPixel == source.bytesPerPixel && source.width > 0 && source.height > 0 &&
           result.width > 0 && result.height > 0;
}

}  // namespace vok::effects3
