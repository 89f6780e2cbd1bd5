// The pixel routines of BilinearScale, StretchHorizontal and StretchVertical:
// bilinear interpolation for enlarging, a box filter for reducing. Plain
// functions over explicit rows; they call no host service except the
// progress sink. Only the three colour bytes of each result pixel are
// written. All arithmetic is in doubles, truncated toward zero at each step.
#pragma once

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

// Shrinks (or copies, at equal width) every source row y into result row y
// with boxes of sW / dW source pixels, the edge pixels of a box weighted by
// the part of them that lies inside it. Reports (y, sH) after every 20th row.
// REQUIRES: one depth, result.height == sH, result.width <= sW.
void BoxShrinkHorizontal(const pixels::RowLayout &source, const pixels::RowLayout &result,
                         const pixels::ProgressSink &sink);

// The same rule down every column x, from stored row 0 to the last; result
// pixel o of a column goes to result row o. Reports (x, sW) after every 20th
// column. REQUIRES: one depth, result.width == sW, result.height <= sH.
void BoxShrinkVertical(const pixels::RowLayout &source, const pixels::RowLayout &result,
                       const pixels::ProgressSink &sink);

}  // namespace vok::effects3
