// The pixel pass of MotionBlur: the reduced angle, the sample path of each
// kind of blur, the average along a path and the row routine. Plain functions
// over explicit rows; they call no host service except the progress sink.
#pragma once

#include <cstdint>

#include "vok/pixels/mask_bits.h"
#include "vok/pixels/progress.h"
#include "vok/pixels/row_layout.h"

namespace vok::effects3 {

enum class BlurKind { Linear, Spin, Zoom };

// blurType 0 or negative: linear; 1: spin; 2: zoom. False for 3 or more.
bool BlurKindFor(int32_t blurType, BlurKind *kind);

// The spin blur turns by whole steps of an even distance: an odd distance
// loses one (5 becomes 4, -3 becomes -4). Other kinds keep the distance.
int32_t EffectiveDistance(BlurKind kind, int32_t distance);

// ---- Angle reduction ---------------------------------------------------------
//
// The rule: for a bottom-up picture angle <- -(angle + 180), then 360 is added
// while the angle is below 0; then, for either storage order, 360 is
// subtracted while the angle is above 360.

// The rule as written, one step of 360 at a time. REQUIRES: a finite angle of
// magnitude at most kStepwiseAngleLimit (beyond it the loop may run for ages,
// or for ever once subtracting 360 no longer changes the angle).
double ReduceAngleByRepeatedSteps(double angle, bool bottomUp);
// The same result from one exact floating remainder (fmod is exact), for any
// finite angle. Equal to the repeated steps, bit for bit, wherever those are
// exact: every step of 360 is exact below 2^56.
double ReduceAngleByRemainder(double angle, bool bottomUp);

// Angles up to this magnitude are reduced step by step (at most 65536 steps);
// larger ones by the remainder.
constexpr double kStepwiseAngleLimit = 360.0 * 65536.0;

// The reduced angle in `reduced`; false, with `reduced` untouched, for an
// infinite or NaN angle, which has no direction.
bool ReduceBlurAngle(double angle, bool bottomUp, double *reduced);

// ---- Sample paths ------------------------------------------------------------

// What one call needs to place the samples of any pixel: the per-call
// constants of its kind. Made by MakeBlurPath.
struct BlurPath {
    BlurKind kind = BlurKind::Linear;
    int32_t repetitions = 0;  // steps k = 1 .. repetitions - 1 are sampled
    int32_t distance = 0;     // after EffectiveDistance
    int32_t width = 0;        // of the source, W
    int32_t height = 0;       // H
    double stepX = 0.0;       // linear: sin(a) x distance
    double stepY = 0.0;       // linear: cos(a) x distance
    int32_t centreX = 0;      // spin and zoom: W div 2
    int32_t centreY = 0;      // H div 2
    int32_t half = 0;         // spin: repetitions div 2
    double zoomStep = 0.0;    // zoom: distance / 100.0
};

// `reducedAngle` (degrees, from ReduceBlurAngle) is read by the linear kind
// only. `distance` is the caller's; the spin rule is applied here.
BlurPath MakeBlurPath(BlurKind kind, int32_t repetitions, double reducedAngle, int32_t distance,
                      int32_t width, int32_t height);

// The position of step k for one pixel, truncated toward zero but still a
// double, so that a position far outside the picture is never converted to
// an integer it does not fit.
struct SamplePoint {
    double column = 0.0;
    double row = 0.0;
};

// The per-pixel part of a path, computed once per pixel: its offset from the
// centre and, for the spin, its radius and angle around the centre.
struct PixelPath {
    int32_t r = 0;        // stored row
    int32_t c = 0;        // column
    int32_t dx = 0;       // c - centreX (spin and zoom)
    int32_t dy = 0;       // r - centreY
    double radius = 0.0;  // spin: sqrt(dx^2 + dy^2), the squares summed as integers
    double angle = 0.0;   // spin: atan2(dy, dx)
};

PixelPath StartPixelPath(const BlurPath &path, int32_t r, int32_t c);

// Step k of the pixel's path.
SamplePoint SamplePosition(const BlurPath &path, const PixelPath &pixel, int32_t k);

// The positions, as SamplePosition places them, of a spin step that does not
// turn ((k - half) x distance = 0: every step of a spin of distance 0, and
// step `half` of every other) for the pixels (r, c0) .. (r, c0 + count - 1):
// column and row of each pixel whose sample lies inside, kUnturnedOutside in
// `columns` (its row left alone) where it lies outside, or where `maskRow`
// (null for none) holds the pixel back. Computed without the per-pixel
// records of StartPixelPath, by the same operations.
// REQUIRES: a spin path, 0 <= r < H, 0 <= c0 <= c0 + count <= W.
constexpr int32_t kUnturnedOutside = -1;
void UnturnedSpinPositions(const BlurPath &path, int32_t r, int32_t c0, int32_t count,
                           const uint8_t *maskRow, int32_t *columns, int32_t *rows);
// The same for the pixels j (0 <= j < count) with wanted[j] set; the others
// get kUnturnedOutside, as masked pixels do.
void UnturnedSpinPositionsOf(const BlurPath &path, int32_t r, int32_t c0, int32_t count,
                             const bool *wanted, int32_t *columns, int32_t *rows);

// UnturnedSpinPositions for row r and, at once, for its mirror row
// m = 2 centreY - r (the pixels at the same dx and the opposite dy), whose
// mask row is `mirrorMaskRow` (null for none): one arc tangent and one
// cosine and sine a column for both rows.
// REQUIRES: SpinMirrorsExact(), a spin path, 0 <= r < centreY, m < H,
// 0 <= c0 <= c0 + count <= W.
void UnturnedSpinPositionsMirrored(const BlurPath &path, int32_t r, int32_t c0, int32_t count,
                                   const uint8_t *maskRow, const uint8_t *mirrorMaskRow,
                                   int32_t *columns, int32_t *rows, int32_t *mirrorColumns,
                                   int32_t *mirrorRows);

// The same for the pixels j (0 <= j < count) with wanted[j] set, in both
// rows; the others get kUnturnedOutside in both.
void UnturnedSpinPositionsMirroredOf(const BlurPath &path, int32_t r, int32_t c0, int32_t count,
                                     const bool *wanted, int32_t *columns, int32_t *rows,
                                     int32_t *mirrorColumns, int32_t *mirrorRows);

// True when the mirrored placement gives the rule's positions: the C
// library's atan2(-y, x) is -atan2(y, x), cos(-a) is cos(a) and sin(-a) is
// -sin(a), bit for bit. The libraries this suite is built with (glibc; the
// x87 instructions that mingw-w64's atan2 and sincos are) work on
// magnitudes and restore the sign, which the tests check over every pair of
// offsets up to 2048; that holds while they round to nearest, so this
// answers false under any other rounding mode, and the callers place every
// pixel on its own.
bool SpinMirrorsExact();

// The library values a spin pixel at (dx, dy) takes its step that does not
// turn from, made as StartPixelPath and SamplePosition make them: the angle
// atan2(dy, dx), and the cosine and sine of that angle plus the turn +0.0.
struct UnturnedSpinValues {
    double angle = 0.0, cosine = 0.0, sine = 0.0;
};
UnturnedSpinValues UnturnedSpinValuesOf(int32_t dx, int32_t dy);

// True when the point lies in the picture. A coordinate between -1 and 0 has
// been truncated to (-)0 and counts as inside; NaN counts as outside.
bool IsInside(const BlurPath &path, const SamplePoint &point);

// Channel sums of the samples taken for one pixel and their count. 64 bits:
// two thousand million samples of 255 fit.
struct ChannelSums {
    int64_t blue = 0;
    int64_t green = 0;
    int64_t red = 0;
    int64_t count = 0;

    bool operator==(const ChannelSums &o) const {
        return blue == o.blue && green == o.green && red == o.red && count == o.count;
    }
};

// The plain rule: steps k = 1 .. repetitions - 1 in order, each adding the
// source's blue, green and red at its position, until the first step that
// falls outside; the remaining steps are not taken.
ChannelSums SampleAlongPath(const BlurPath &path, const pixels::RowLayout &source, int32_t r,
                            int32_t c);

// True when the position of the pixel's samples cannot change from step to
// step: a linear or zoom blur with distance 0, a spin with distance 0 (1
// before the even rule), and the centre pixel of a spin or zoom, whose offset
// from the centre is zero.
bool IsStationary(const BlurPath &path, int32_t r, int32_t c);

// SampleAlongPath for a stationary pixel, without walking the steps: the one
// position is computed once (as step 1) and counted repetitions - 1 times.
// REQUIRES: IsStationary(path, r, c).
ChannelSums SampleStationary(const BlurPath &path, const pixels::RowLayout &source, int32_t r,
                             int32_t c);

// ---- The row routine -----------------------------------------------------------

// Writes every pixel of `result` from `source` (stored rows 0 .. H - 1, in
// storage order): the average of the pixel's samples where there is at least
// one and the mask (if any) lets it through, the source's colour bytes
// otherwise. Only the three colour bytes of each result pixel are written.
// Reports (r, H) after every 20th row. `mask` is null for none; otherwise the
// mask row serving stored row r is (mask height - 1 - r) for a bottom-up
// source and r for a top-down one.
// REQUIRES: `result` of the source's size and depth (3 or 4 bytes a pixel),
// and a mask at least W x H.
//
// MotionBlurRows takes the sample tables below where they fit and the plain
// pixel-by-pixel rule otherwise; MotionBlurRowsPlain is that rule, the
// oracle of the tests.
void MotionBlurRows(const BlurPath &path, const pixels::RowLayout &source,
                    const pixels::RowLayout &result, const pixels::MaskBits *mask,
                    const pixels::ProgressSink &sink);
void MotionBlurRowsPlain(const BlurPath &path, const pixels::RowLayout &source,
                         const pixels::RowLayout &result, const pixels::MaskBits *mask,
                         const pixels::ProgressSink &sink);

// ---- Sample tables (linear and zoom) ---------------------------------------------
//
// For the linear and the zoom kinds the column of step k depends only on the
// pixel's column and the row only on its row, so both are computed once per
// call (with SamplePosition itself) into tables: the steps a pixel takes are
// then the leading steps whose column and whose row are both inside, and its
// sums add the source bytes the tables point at. Sums of at most
// kLargestTableSteps samples of 255 fit 16 bits.
constexpr int32_t kLargestTableSteps = 256;

// True for a linear or zoom path of at most kLargestTableSteps steps whose
// tables stay small.
bool FitsSampleTables(const BlurPath &path);

// How the tables are read: `Shifted` adds whole row spans where every step
// moves all columns by one offset (checked per call, else it gathers);
// `Gather` reads every sample through the column table.
enum class TableReading { Shifted, Gather };

// MotionBlurRows through the tables. REQUIRES: FitsSampleTables(path), and
// the contract of MotionBlurRows.
void MotionBlurRowsByTables(const BlurPath &path, const pixels::RowLayout &source,
                            const pixels::RowLayout &result, const pixels::MaskBits *mask,
                            const pixels::ProgressSink &sink, TableReading reading);

// ---- Spin estimates ----------------------------------------------------------------
//
// The spin kind places each sample by estimating its coordinates from the
// step's turn (its cosine and sine made once per call) and falls back to
// SamplePosition wherever the estimate cannot tell the truncated coordinate
// for certain (motion_blur_spin.cpp bounds the errors).

// True for a spin path of at most 2^20 steps. Where the distance is 0 every
// pixel is stationary: its one position is the rule's, counted for every step.
bool FitsSpinEstimates(const BlurPath &path);

// `Estimated` takes every certain estimate; `Exact` follows SamplePosition
// for every sample (the fallback alone, for the tests).
enum class SpinSampling { Estimated, Exact };

// MotionBlurRows for the spin kind. REQUIRES: FitsSpinEstimates(path), and
// the contract of MotionBlurRows.
void MotionBlurRowsSpin(const BlurPath &path, const pixels::RowLayout &source,
                        const pixels::RowLayout &result, const pixels::MaskBits *mask,
                        const pixels::ProgressSink &sink, SpinSampling sampling);

// sum / count for the sums of `count` bytes as a 16-bit multiply-high and a
// shift: (sum x multiplier) >> shift, shift >= 16. With multiplier =
// ceil(2^shift / count) and e = multiplier x count - 2^shift (0 <= e < count),
// sum x multiplier / 2^shift = sum / count + sum x e / (count x 2^shift); for
// sum = q x count + rest the excess (rest + sum x e / 2^shift) / count stays
// below 1 whenever sum x e < 2^shift, which 255 x count x e < 2^shift grants
// for every sum up to 255 x count. `exact` is false for the counts where no
// 16-bit multiplier passes that test (1, and some counts above 185): those
// divide otherwise.
struct SampleDivisor {
    uint32_t multiplier = 0;
    int32_t shift = 16;
    bool exact = false;
};
SampleDivisor MakeSampleDivisor(int32_t count);

inline int32_t DivideByMultiplier(int32_t sum, const SampleDivisor &divisor) {
    return static_cast<int32_t>((static_cast<uint32_t>(sum) * divisor.multiplier) >> divisor.shift);
}

// sum / count, truncated, as the tables' averages compute it: a float
// division, which is exact for 0 <= sum < 2^24 and count >= 1.
inline int32_t DivideSamples(int32_t sum, int32_t count) {
    return static_cast<int32_t>(static_cast<float>(sum) / static_cast<float>(count));
}

// The same quotient from the float reciprocal 1.0f / count:
// trunc((sum + 0.5) x reciprocal) in floats, which equals sum / count for
// every 0 <= sum <= 255 x count and 1 <= count <= kLargestTableSteps (the
// tests check each pair).
inline int32_t DivideByReciprocal(int32_t sum, float reciprocal) {
    return static_cast<int32_t>((static_cast<float>(sum) + 0.5f) * reciprocal);
}

}  // namespace vok::effects3
