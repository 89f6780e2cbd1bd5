// The AVX2 forms of the scaling routines, for processors that have it
// (the caller asks pixels::CpuHas(CpuLevel::Avx2) first). Each computes
// exactly what the plain rule computes, with the same double operations or
// with integer operations proven equal to them over their whole domain when
// the call is set up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vok/pixels/progress.h"
#include "vok/pixels/row_layout.h"

namespace vok::effects3::avx2 {

// Result column x of an enlargement: its two source pixels, as byte offsets
// in a source row, and their weights wx and 1 − wx.
struct ColumnTap {
    size_t offset0, offset1;
    double weight, complement;
};

// The same for rows converted by ConvertColors, in half the memory: the
// taps are read again for every source row, from the second-level cache
// for wide rows, and at 32 bytes a tap they took as much of its bandwidth
// as the interpolated rows (measured on x1.5 enlargements: some 5 %
// faster natively, 8 to 12 % in the 32-bit Windows build, where the
// column taps were 24 bytes). Lane offsets, below 2^32 for every row these
// forms take, and wx alone, 1 − wx being made where it is used (the same
// double as ColumnTap's).
struct LaneTap {
    uint32_t offset0, offset1;
    double weight;
};

// One result row of an enlargement whose every result column lies on its
// source column (result width = source width, so wx = 0): lane i becomes
// Byte(wy × lower[i] + (1 − wy) × upper[i]) for `lanes` lanes. With
// `keepFourth` (32-bit rows) every fourth lane of `out` is left as it is.
void BlendByteRows(const uint8_t *upper, const uint8_t *lower, double wy, size_t lanes,
                   bool keepFourth, uint8_t *out);

// One result row of an enlargement that lies on a source row (wy = 0): pixel
// x becomes Byte(wx × p1 + (1 − wx) × p0) per colour byte, p0 and p1 the
// source pixels of taps[x] in `row`, whose pixel bytes end at `rowBytes`.
// Only colour bytes of `out` are written.
void InterpolateRowToBytes(const uint8_t *row, size_t rowBytes, const ColumnTap *taps,
                           int32_t count, size_t bytesPerPixel, uint8_t *out);

// The bytes of a row as doubles, `lanes` of them.
void ConvertRow(const uint8_t *row, size_t lanes, double *out);

// The colour bytes of the first `count` pixels of a row as doubles, three
// lanes a pixel at both depths (a row of colour lanes): `out` holds
// 3 × count.
void ConvertColors(const uint8_t *row, size_t bytesPerPixel, size_t count, double *out);

// The same interpolation to bytes from a row converted by ConvertColors,
// the offsets then counting its lanes; four lanes are read from each offset
// (the fourth is the next pixel's first), so the row holds four lanes past
// its pixels.
void InterpolateConvertedToBytes(const double *row, const LaneTap *taps, int32_t count,
                                 size_t bytesPerPixel, uint8_t *out);
// The same for two converted rows at once, `first` into `firstOut` and
// `second` into `secondOut`, each tap read once for both.
void InterpolateConvertedPairToBytes(const double *first, const double *second, const LaneTap *taps,
                                     int32_t count, size_t bytesPerPixel, uint8_t *firstOut,
                                     uint8_t *secondOut);

// Rows of colour lanes: three doubles a pixel at both depths (the fourth
// bytes of 32-bit pixels are never converted or interpolated), so that
// blending two rows costs the same per colour byte at 32 bits as at 24.
//
// InterpolateConvertedColors: lanes 3x .. 3x + 2 of `colors` become
// wx × p1 + (1 − wx) × p0 of the colour bytes of taps[x], from a row
// converted by ConvertColors (four lanes read from each offset, as for
// InterpolateConvertedToBytes); `colors` holds 3 × count + 1 lanes.
void InterpolateConvertedColors(const double *row, const LaneTap *taps, int32_t count,
                                double *colors);
// Pixel x of `out` becomes Byte(wy × lower + (1 − wy) × upper) of lanes
// 3x .. 3x + 2, or with ColorRowToBytes Byte(colors) of them (a row on the
// source grid, wy = 0). Only colour bytes of `out` are written.
void BlendColorRows(const double *upper, const double *lower, double wy, int32_t count,
                    size_t bytesPerPixel, uint8_t *out);
void ColorRowToBytes(const double *colors, int32_t count, size_t bytesPerPixel, uint8_t *out);

// The colour bytes of `count` pixels of `in` into `out` (a result row on a
// source row at equal widths), the fourth bytes of 32-bit pixels of `out`
// kept.
void CopyColorBytes(const uint8_t *in, int32_t count, size_t bytesPerPixel, uint8_t *out);

// The 16-bit multiplier W that the box filters use for a weight w
// (0 <= w <= 1): floor(v × W / 2^16) == trunc(v × w), the product in
// doubles, for every byte v (65536 standing for v itself), or -1 when no
// multiplier near w × 2^16 gives them all. Proven when it is made; the tests
// hold it against the products of every byte.
int32_t FitBoxWeight(double w);

// The box shrinks of scale_rows.h. False, with nothing written or reported,
// when a call is outside what these forms prove equal to the rule (boxes of
// 255 pixels or more, quotients that no 16-bit multiplier and shift
// reproduce for every sum); the caller then takes another form.
// REQUIRES: the layouts meet the routines' contracts in scale_rows.h.
bool BoxShrinkHorizontal(const pixels::RowLayout &source, const pixels::RowLayout &result,
                         const pixels::ProgressSink &sink);
bool BoxShrinkVertical(const pixels::RowLayout &source, const pixels::RowLayout &result,
                       const pixels::ProgressSink &sink);

}  // namespace vok::effects3::avx2
