// The pixel pass of MotionBlur: angle reduction, sample paths, averages along
// a path and the row routine.
#include "motion_blur_rows.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <new>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace vok::effects3 {

bool BlurKindFor(int32_t blurType, BlurKind *kind) {
    if (blurType >= 3) return false;
    *kind = blurType == 1 ? BlurKind::Spin : blurType == 2 ? BlurKind::Zoom : BlurKind::Linear;
    return true;
}

int32_t EffectiveDistance(BlurKind kind, int32_t distance) {
    // An odd int32_t is never INT32_MIN, so the subtraction cannot overflow.
    if (kind == BlurKind::Spin && distance % 2 != 0) return distance - 1;
    return distance;
}

// ---- Angle reduction ---------------------------------------------------------

double ReduceAngleByRepeatedSteps(double angle, bool bottomUp) {
    if (bottomUp) {
        angle = -(angle + 180.0);
        while (angle < 0.0) angle += 360.0;
    }
    while (angle > 360.0) angle -= 360.0;
    return angle;
}

// The loops above end on the one value congruent to the angle modulo 360 in
// [0, 360) (adding) or (0, 360] (subtracting). fmod gives the congruent value
// of the angle's sign exactly, so only the ends of the ranges need care: a
// multiple of 360 reached by adding is +0, reached by subtracting is 360.
double ReduceAngleByRemainder(double angle, bool bottomUp) {
    if (bottomUp) {
        angle = -(angle + 180.0);
        if (angle < 0.0) {
            const double remainder = std::fmod(angle, 360.0);  // in (-360, 0]
            angle = remainder < 0.0 ? remainder + 360.0 : 0.0;
        }
    }
    if (angle > 360.0) {
        const double remainder = std::fmod(angle, 360.0);  // in [0, 360)
        angle = remainder > 0.0 ? remainder : 360.0;
    }
    return angle;
}

// Small angles go through the steps themselves; beyond 65536 turns, where
// the steps would take long (and never end once 360 no longer changes the
// angle), the remainder gives the value that exact steps would reach. An
// infinite or NaN angle is refused: the caller answers nil.
bool ReduceBlurAngle(double angle, bool bottomUp, double *reduced) {
    if (!std::isfinite(angle)) return false;
    *reduced = std::fabs(angle) <= kStepwiseAngleLimit ? ReduceAngleByRepeatedSteps(angle, bottomUp)
                                                       : ReduceAngleByRemainder(angle, bottomUp);
    return true;
}

// ---- Sample paths ------------------------------------------------------------

namespace {
constexpr double kRadiansPerDegree = 0.017453292519943295;  // pi / 180
// One tenth of pi to 12 decimals: a spin step of d turns by d / this radians.
constexpr double kSpinStepDivisor = 0.314159265359;

// The spin's radius and angle of a pixel at (dx, dy) from the centre. The
// squares are summed in 64 bits: a picture 100000 pixels wide already
// overflows 32. StartPixelPath and UnturnedSpinPositions both compute them
// here, so both run the same operations.
inline void SpinPolar(int32_t dx, int32_t dy, double *radius, double *angle) {
    const int64_t squared = int64_t{dx} * dx + int64_t{dy} * dy;
    *radius = std::sqrt(static_cast<double>(squared));
    *angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
}

// The spin's coordinates at `angle` on the circle of `radius`, before
// truncation; shared by SamplePosition and UnturnedSpinPositions.
// Answers the product sine x radius that the row is made from. (The cosine
// and sine of one angle, side by side, are one sincos call wherever the
// compiler has it.)
inline double SpinCoordinates(const BlurPath &path, double angle, double radius, double *column,
                              double *row) {
    const double along = std::sin(angle) * radius;
    *column = std::cos(angle) * radius + path.centreX;
    *row = along + path.centreY;
    return along;
}
}  // namespace

BlurPath MakeBlurPath(BlurKind kind, int32_t repetitions, double reducedAngle, int32_t distance,
                      int32_t width, int32_t height) {
    BlurPath path;
    path.kind = kind;
    path.repetitions = repetitions;
    path.distance = EffectiveDistance(kind, distance);
    path.width = width;
    path.height = height;
    if (kind == BlurKind::Linear) {
        const double radians = reducedAngle * kRadiansPerDegree;
        path.stepX = std::sin(radians) * path.distance;
        path.stepY = std::cos(radians) * path.distance;
    } else {
        path.centreX = width / 2;
        path.centreY = height / 2;
        path.half = repetitions / 2;
        path.zoomStep = path.distance / 100.0;
    }
    return path;
}

PixelPath StartPixelPath(const BlurPath &path, int32_t r, int32_t c) {
    PixelPath pixel;
    pixel.r = r;
    pixel.c = c;
    if (path.kind == BlurKind::Linear) return pixel;
    pixel.dx = c - path.centreX;
    pixel.dy = r - path.centreY;
    if (path.kind == BlurKind::Spin) SpinPolar(pixel.dx, pixel.dy, &pixel.radius, &pixel.angle);
    return pixel;
}

SamplePoint SamplePosition(const BlurPath &path, const PixelPath &pixel, int32_t k) {
    SamplePoint point;
    switch (path.kind) {
        case BlurKind::Linear:
            point.column = std::trunc(k * path.stepX + pixel.c);
            point.row = std::trunc(k * path.stepY + pixel.r);
            break;
        case BlurKind::Zoom: {
            const double scale = 1.0 - k * path.zoomStep;
            point.column = std::trunc(pixel.dx * scale + path.centreX);
            point.row = std::trunc(pixel.dy * scale + path.centreY);
            break;
        }
        case BlurKind::Spin: {
            // (k - half) x distance is an integer product; in 64 bits, because
            // huge repetitions times a large distance overflow 32.
            const int64_t turnSteps = int64_t{k - path.half} * path.distance;
            const double angle = pixel.angle + static_cast<double>(turnSteps) / kSpinStepDivisor;
            SpinCoordinates(path, angle, pixel.radius, &point.column, &point.row);
            point.column = std::trunc(point.column);
            point.row = std::trunc(point.row);
            break;
        }
    }
    return point;
}

namespace {
// Pixels of one block of PlaceUnturned.
constexpr int32_t kUnturnedBlock = 32;

// What PlaceUnturned places for pixel j of a run: its own row's sample, the
// sample of the pixel at the same column of the mirror row, or both.
constexpr unsigned kPlaceRow = 1, kPlaceMirror = 2;

// UnturnedSpinPositions for the pixels whose `placed(j)` holds kPlaceRow, and,
// where `mirrorColumns` is not null, the same for the pixels of mirror row
// 2 centreY - r whose `placed(j)` holds kPlaceMirror (which `placed` gives
// only then); every other pixel gets kUnturnedOutside. A block's radii and arc tangents are all
// made before any of its cosines and sines: no call depends on another pixel's, so the processor
// runs the calls of neighbouring pixels side by side instead of waiting for each pixel's arc
// tangent before its cosine and sine. Each pixel's operations are those of StartPixelPath and
// SamplePosition, in their order; a double kept in memory in between keeps its value.
//
// The mirror pixel (dx, -dy) has the same squares, so the same radius; with
// SpinMirrorsExact its angle atan2(-dy, dx) is the negated angle, the step's
// +0.0 keeps it (dy is not 0, so neither is the angle), its cosine is the
// same double and its sine the negated one. So its column is the pixel's own
// column, and its row sums the negated product sine x radius (negation is
// exact) with the centre: one arc tangent and one cosine and sine for both.
template <typename Placed>
inline void PlaceUnturned(const BlurPath &path, int32_t r, int32_t c0, int32_t count,
                          Placed &&placed, int32_t *columns, int32_t *rows, int32_t *mirrorColumns,
                          int32_t *mirrorRows) {
    const int32_t dy = r - path.centreY;
    const double width = path.width, height = path.height;
    unsigned taken[kUnturnedBlock];
    double radii[kUnturnedBlock], angles[kUnturnedBlock];
    // trunc(x) lies in [0, W) exactly when x lies in (-1, W), as W is a whole
    // number; NaN lies in neither. The conversion truncates too.
    auto inside = [](double at, double end) { return at > -1.0 && at < end; };
    for (int32_t b0 = 0; b0 < count; b0 += kUnturnedBlock) {
        const int32_t n = std::min(count - b0, kUnturnedBlock);
        for (int32_t i = 0; i < n; ++i) {
            taken[i] = placed(b0 + i);
            if (taken[i] != 0) SpinPolar(c0 + b0 + i - path.centreX, dy, &radii[i], &angles[i]);
        }
        for (int32_t i = 0; i < n; ++i) {
            const int32_t j = b0 + i;
            columns[j] = kUnturnedOutside;
            if (mirrorColumns != nullptr) mirrorColumns[j] = kUnturnedOutside;
            if (taken[i] == 0) continue;
            double x, y;
            // The step's turn, (k - half) x distance / divisor, is +0.0, added
            // as SamplePosition adds it.
            const double along = SpinCoordinates(path, angles[i] + 0.0, radii[i], &x, &y);
            if (!inside(x, width)) continue;
            if ((taken[i] & kPlaceRow) != 0 && inside(y, height)) {
                columns[j] = static_cast<int32_t>(x);
                rows[j] = static_cast<int32_t>(y);
            }
            if ((taken[i] & kPlaceMirror) != 0) {
                const double mirrorY = -along + path.centreY;
                if (inside(mirrorY, height)) {
                    mirrorColumns[j] = static_cast<int32_t>(x);
                    mirrorRows[j] = static_cast<int32_t>(mirrorY);
                }
            }
        }
    }
}

inline unsigned MaskPlacement(const uint8_t *maskRow, int32_t c, unsigned placement) {
    return maskRow == nullptr || pixels::MaskBitSet(maskRow, static_cast<size_t>(c)) ? placement
                                                                                     : 0u;
}
}  // namespace

void UnturnedSpinPositions(const BlurPath &path, int32_t r, int32_t c0, int32_t count,
                           const uint8_t *maskRow, int32_t *columns, int32_t *rows) {
    PlaceUnturned(
        path, r, c0, count, [&](int32_t j) { return MaskPlacement(maskRow, c0 + j, kPlaceRow); },
        columns, rows, nullptr, nullptr);
}

void UnturnedSpinPositionsOf(const BlurPath &path, int32_t r, int32_t c0, int32_t count,
                             const bool *wanted, int32_t *columns, int32_t *rows) {
    PlaceUnturned(
        path, r, c0, count, [&](int32_t j) { return wanted[j] ? kPlaceRow : 0u; }, columns, rows,
        nullptr, nullptr);
}

void UnturnedSpinPositionsMirrored(const BlurPath &path, int32_t r, int32_t c0, int32_t count,
                                   const uint8_t *maskRow, const uint8_t *mirrorMaskRow,
                                   int32_t *columns, int32_t *rows, int32_t *mirrorColumns,
                                   int32_t *mirrorRows) {
    PlaceUnturned(
        path, r, c0, count,
        [&](int32_t j) {
            return MaskPlacement(maskRow, c0 + j, kPlaceRow) |
                   MaskPlacement(mirrorMaskRow, c0 + j, kPlaceMirror);
        },
        columns, rows, mirrorColumns, mirrorRows);
}

void UnturnedSpinPositionsMirroredOf(const BlurPath &path, int32_t r, int32_t c0, int32_t count,
                                     const bool *wanted, int32_t *columns, int32_t *rows,
                                     int32_t *mirrorColumns, int32_t *mirrorRows) {
    PlaceUnturned(
        path, r, c0, count, [&](int32_t j) { return wanted[j] ? kPlaceRow | kPlaceMirror : 0u; },
        columns, rows, mirrorColumns, mirrorRows);
}

// The mirror relies on the libraries' symmetry in the Windows DLLs as well
// as natively: mingw-w64's atan2 is the x87 FPATAN and its sincos FSINCOS,
// which take the magnitudes of their operands and give the sign back (the
// tests prove it for every offset pair up to 2048 under wine, on the
// processor they run on), so the DLLs halve their slowest calls like the
// native libraries. What a host can change is the rounding mode, both the
// SSE one (the arithmetic, glibc's functions) and the x87 one (mingw's
// functions): rounding upward or downward is not symmetric, so only the
// default rounding to nearest mirrors.
bool SpinMirrorsExact() {
#if defined(__SSE2__)
    if ((_mm_getcsr() & 0x6000u) != 0) return false;  // MXCSR rounding control
#endif
    return std::fegetround() == FE_TONEAREST;
}

UnturnedSpinValues UnturnedSpinValuesOf(int32_t dx, int32_t dy) {
    UnturnedSpinValues values;
    double radius;
    SpinPolar(dx, dy, &radius, &values.angle);
    const double angle = values.angle + 0.0;
    values.cosine = std::cos(angle);
    values.sine = std::sin(angle);
    return values;
}

bool IsInside(const BlurPath &path, const SamplePoint &point) {
    return point.column >= 0.0 && point.column < path.width && point.row >= 0.0 &&
           point.row < path.height;
}

namespace {
// The source pixel at an inside point. REQUIRES: IsInside(path, point).
const uint8_t *PixelAt(const pixels::RowLayout &source, const SamplePoint &point) {
    const auto row = static_cast<int32_t>(point.row);
    const auto column = static_cast<size_t>(point.column);
    return source.Row(row) + column * source.bytesPerPixel;
}
}  // namespace

ChannelSums SampleAlongPath(const BlurPath &path, const pixels::RowLayout &source, int32_t r,
                            int32_t c) {
    ChannelSums sums;
    const PixelPath pixel = StartPixelPath(path, r, c);
    for (int32_t k = 1; k < path.repetitions; ++k) {
        const SamplePoint point = SamplePosition(path, pixel, k);
        if (!IsInside(path, point)) break;
        const uint8_t *sample = PixelAt(source, point);
        sums.blue += sample[0];
        sums.green += sample[1];
        sums.red += sample[2];
        ++sums.count;
    }
    return sums;
}

bool IsStationary(const BlurPath &path, int32_t r, int32_t c) {
    if (path.distance == 0) return true;
    if (path.kind == BlurKind::Linear) return false;
    return c == path.centreX && r == path.centreY;
}

ChannelSums SampleStationary(const BlurPath &path, const pixels::RowLayout &source, int32_t r,
                             int32_t c) {
    ChannelSums sums;
    if (path.repetitions <= 1) return sums;
    const SamplePoint point = SamplePosition(path, StartPixelPath(path, r, c), 1);
    if (!IsInside(path, point)) return sums;
    const uint8_t *sample = PixelAt(source, point);
    sums.count = int64_t{path.repetitions} - 1;
    sums.blue = sample[0] * sums.count;
    sums.green = sample[1] * sums.count;
    sums.red = sample[2] * sums.count;
    return sums;
}

// ---- The row routine -----------------------------------------------------------

namespace {

inline uint8_t Average(int64_t sum, int64_t count) {
    const int64_t quotient = sum / count;
    return static_cast<uint8_t>(quotient < 0 ? 0 : quotient > 255 ? 255 : quotient);
}

inline void CopyColorBytes(const uint8_t *in, uint8_t *out) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

}  // namespace

void MotionBlurRows(const BlurPath &path, const pixels::RowLayout &source,
                    const pixels::RowLayout &result, const pixels::MaskBits *mask,
                    const pixels::ProgressSink &sink) {
    // The table and spin forms take all their working memory before they
    // write or report anything; when it cannot be had, the plain rule, which
    // needs none, does the work.
    try {
        if (FitsSampleTables(path))
            return MotionBlurRowsByTables(path, source, result, mask, sink, TableReading::Shifted);
        if (FitsSpinEstimates(path))
            return MotionBlurRowsSpin(path, source, result, mask, sink, SpinSampling::Estimated);
    } catch (const std::bad_alloc &) {
    }
    MotionBlurRowsPlain(path, source, result, mask, sink);
}

void MotionBlurRowsPlain(const BlurPath &path, const pixels::RowLayout &source,
                         const pixels::RowLayout &result, const pixels::MaskBits *mask,
                         const pixels::ProgressSink &sink) {
    const size_t bytesPerPixel = source.bytesPerPixel;
    pixels::WalkRows(source.height, sink, source.height, [&](int32_t r) {
        const uint8_t *in = source.Row(r);
        uint8_t *out = result.Row(r);
        const uint8_t *maskRow = nullptr;
        if (mask != nullptr) maskRow = mask->Row(source.bottomUp ? mask->height - 1 - r : r);
        for (int32_t c = 0; c < source.width; ++c, in += bytesPerPixel, out += bytesPerPixel) {
            if (maskRow != nullptr && !pixels::MaskBitSet(maskRow, static_cast<size_t>(c))) {
                CopyColorBytes(in, out);
                continue;
            }
            const ChannelSums sums = IsStationary(path, r, c) ? SampleStationary(path, source, r, c)
                                                              : SampleAlongPath(path, source, r, c);
            if (sums.count == 0) {
                CopyColorBytes(in, out);
                continue;
            }
            out[0] = Average(sums.blue, sums.count);
            out[1] = Average(sums.green, sums.count);
            out[2] = Average(sums.red, sums.count);
        }
    });
}

}  // namespace vok::effects3
