// Row routines of the turns, on plain memory: each writes one stored result
// row of 32-bit pixels from a 32-bit source reached through its own stride.
// Pixels are 4 bytes: blue, green, red, fourth byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "general_turn.h"

namespace vok::rotation {

// A 32-bit source picture in storage order. REQUIRES: width and height
// positive, rowStride >= 4 x width, and height rows of rowStride bytes
// readable from firstRow.
struct SourcePixels {
    const uint8_t *firstRow = nullptr;
    size_t rowStride = 0;
    int32_t width = 0;
    int32_t height = 0;

    // P(x, y). REQUIRES: 0 <= x < width, 0 <= y < height.
    const uint8_t *Pixel(int32_t x, int32_t y) const {
        return firstRow + static_cast<size_t>(y) * rowStride + static_cast<size_t>(x) * 4;
    }
};

constexpr size_t kTurnPixelBytes = 4;

// The pixel of uncovered result pixels: blue, green and red from bits 0-7,
// 8-15 and 16-23 of the Color value, fourth byte 0.
struct FillPixel {
    uint8_t bytes[4];
};
FillPixel FillPixelFromColor(uint32_t backColor);

// Exact turns: stored result row i (H pixels for the quarter turns, W for the
// half turn) as whole 4-byte copies of source pixels.
//   quarter:        R(i, j) = P(i, H - 1 - j),         i < W, j < H
//   half:           R(i, j) = P(W - 1 - j, H - 1 - i), i < H, j < W
//   three-quarter:  R(i, j) = P(W - 1 - i, j),         i < W, j < H
void QuarterTurnRow(const SourcePixels &source, int32_t i, uint8_t *resultRow);
void HalfTurnRowPlain(const SourcePixels &source, int32_t i, uint8_t *resultRow);
void ThreeQuarterTurnRow(const SourcePixels &source, int32_t i, uint8_t *resultRow);

// Sampling at source position (sx, sy), written to `out` (4 bytes).
// Nearest: indices truncated toward zero (so -0.5 takes index 0); the whole
// source pixel when both lie inside, else the fill pixel.
void SampleNearest(const SourcePixels &source, double sx, double sy, const FillPixel &fill,
                   uint8_t *out);
// Bilinear with 8-bit weights: taps at x0 = trunc(sx) (minus 1 when sx < 0),
// x0 + 1 and likewise in y, the fill pixel for taps outside the source; the
// colour bytes blended with shifts that drop the fraction, the fourth byte
// taken from the (x0, y0) tap.
void SampleBilinear(const SourcePixels &source, double sx, double sy, const FillPixel &fill,
                    uint8_t *out);

// General turns: stored result row y (turn.width pixels) by inverse mapping,
// pixel by pixel (the reference for NearestTurnRow and BilinearTurnRow).
void NearestTurnRowPlain(const SourcePixels &source, const GeneralTurn &turn, const FillPixel &fill,
                         int32_t y, uint8_t *resultRow);
void BilinearTurnRowPlain(const SourcePixels &source, const GeneralTurn &turn,
                          const FillPixel &fill, int32_t y, uint8_t *resultRow);

// ---- Fast forms: the same bytes as the plain routines above, SSE2, and for
// the general turns AVX2 where the processor has it (pixels::CpuHas). ----

// Where turned rows go: result row i starts at base + i x stride. The stride
// is negative for a result stored in the other row order.
struct ResultRows {
    uint8_t *base = nullptr;
    ptrdiff_t stride = 0;
    uint8_t *Row(int32_t i) const { return base + static_cast<ptrdiff_t>(i) * stride; }
};

// Result rows [first, first + count) of a quarter or three-quarter turn at
// once, as QuarterTurnRow and ThreeQuarterTurnRow write them one by one:
// 16 x 16 pixel tiles of 4 x 4 transposes, which read each cache line of
// the source and write each of the result once. A band of kTurnBandRows rows
// (512 bytes of every source row) is the intended size. REQUIRES: 0 <=
// first, first + count <= source width.
//
// Turns whose result holds kStreamedTurnBytes or more write their tile rows
// that fill whole 64-byte lines with SSE2 streaming stores, past the cache.
// Why 8 MiB: a band writes into 128 result rows at once, and with ordinary
// stores every line is first read in; from this size on the result lines
// are no longer in the nearer caches and those reads, over so many rows at
// once, cost more than the result's place in the cache is worth (a turn of
// a picture of 4 MiB runs as fast either way, one of 1 MiB slower
// streamed).
constexpr int32_t kTurnBandRows = 128;
constexpr uint64_t kStreamedTurnBytes = uint64_t{8} << 20;
void QuarterTurnBand(const SourcePixels &source, int32_t first, int32_t count,
                     const ResultRows &result);
void ThreeQuarterTurnBand(const SourcePixels &source, int32_t first, int32_t count,
                          const ResultRows &result);
// HalfTurnRowPlain, four pixels reversed per shuffle.
void HalfTurnRow(const SourcePixels &source, int32_t i, uint8_t *resultRow);

// The result columns [begin, end) of row y whose source position (as
// PositionInRow computes it) lies inside lowX < sx < highX and lowY < sy <
// highY, each bound strict or not as `strictLow` says (the upper bounds are
// always strict). Why one run is enough: every step of PositionInRow (x +
// xmin, the product, the sum) is a correctly rounded operation and so
// monotone in x, so each bound holds on one interval of x, found by binary
// search over the exact positions; their intersection is one interval.
struct ColumnRun {
    int32_t begin;
    int32_t end;
};
struct SourceWindow {
    double lowX, highX, lowY, highY;
    bool strictLow;
};
ColumnRun RunInside(const GeneralTurn &turn, const TurnRowTerms &terms, const SourceWindow &window);

// NearestTurnRowPlain and BilinearTurnRowPlain: fill outside the run of columns whose
// taps can reach the source, and inside it the same per-pixel formula with
// the bounds checks dropped where every tap is known to lie in the source.
// Where they do, four pixels at a time in vectors: the positions (and the
// bilinear weights) by the very double operations of PositionInRow and
// TapsAt, the taps gathered and, for the bilinear turn, blended in 16-bit
// lanes (eight pixels a step at AVX2), each pixel's source line asked for
// 64 pixels ahead.
void NearestTurnRow(const SourcePixels &source, const GeneralTurn &turn, const FillPixel &fill,
                    int32_t y, uint8_t *resultRow);
void BilinearTurnRow(const SourcePixels &source, const GeneralTurn &turn, const FillPixel &fill,
                     int32_t y, uint8_t *resultRow);

}  // namespace vok::rotation
