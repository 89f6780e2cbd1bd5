// MotionBlurRows for the spin kind without a sine and a cosine per sample.
//
// Step k of pixel (dx, dy) around the centre lies at
//   trunc(cos(th + t) x rad + cx), trunc(sin(th + t) x rad + cy)
// with th = atan2(dy, dx), rad = sqrt(dx^2 + dy^2) and t the step's turn,
// which is the same double for every pixel. Exactly, rad x cos(th + t) is
// dx cos t - dy sin t (and rad x sin(th + t) is dx sin t + dy cos t), so
// with cos t and sin t made once per call each coordinate is estimated by
// two products. The estimate and the rule's value differ by no more than the
// rounding errors of both (bounded below); where the estimate lies farther
// than that bound from every whole number, both truncate to the same
// integer. Only the other samples, and the step that does not turn (t = 0,
// whose estimate is a whole number), are computed by the rule itself.
#include <algorithm>
#include <cmath>
#include <vector>

#include "color_store.h"
#include "motion_blur_rows.h"

namespace vok::effects3 {
namespace {

// One tenth of pi to 12 decimals, as in the rule.
constexpr double kSpinStepDivisor = 0.314159265359;

// Steps beyond which the plain rule runs (the per-call tables of the turns).
constexpr int32_t kLargestSpinSteps = 1 << 20;

// The turn of one step, its cosine and sine, and the error bound of the
// estimates of that step per unit of radius.
struct Turn {
    double turn = 0.0;
    double cosine = 0.0, sine = 0.0;
    double slack = 0.0;
};

constexpr double kLargestEstimatedTurn = 1024.0;

// Columns of one tile of the walk.
constexpr int32_t kTileColumns = 16;

// Relative rounding error bounds: one unit in the last place of 1 is 2^-52.
constexpr double kUnit = 2.220446049250313e-16;

Turn MakeTurn(const BlurPath &path, int32_t k) {
    Turn turn;
    const int64_t turnSteps = int64_t{k - path.half} * path.distance;
    turn.turn = static_cast<double>(turnSteps) / kSpinStepDivisor;
    turn.cosine = std::cos(turn.turn);
    turn.sine = std::sin(turn.turn);
    // The rule's angle th + t carries th's error (atan2, a few units of
    // |th| <= pi) and its own rounding (half a unit of |th + t|); its
    // cosine and sine a few units more; the products and sums of both
    // sides a few units of the radius each. Every term is taken at four
    // times its size.
    const double angleError = kUnit * (4.0 * 4.0 + 4.0 * (std::fabs(turn.turn) + 4.0));
    turn.slack = angleError + 64.0 * kUnit;
    // Beyond a thousand radians a library's cosine of the turn need not be
    // within a few units of the true one: such steps follow the rule.
    if (!(std::fabs(turn.turn) <= kLargestEstimatedTurn)) turn.slack = HUGE_VAL;
    return turn;
}

// The integer a coordinate truncates to when it is certain: true with
// `*value` set when every number within `margin` of `estimate` truncates
// to the same integer; false otherwise (or when it is too large to matter).
inline bool CertainTruncation(double estimate, double margin, int64_t *value) {
    if (!(margin < 0.25) || !(std::fabs(estimate) < 1e9)) return false;
    const double low = estimate - margin, high = estimate + margin;
    // floor(low) without a library call: truncation, one less below zero.
    int32_t below = static_cast<int32_t>(low);
    if (static_cast<double>(below) > low) --below;
    if (!(low > below) || !(high < below + 1.0)) return false;
    // Everything lies strictly between below and below + 1: trunc gives
    // below for a non-negative below, below + 1 for a negative one.
    *value = below >= 0 ? below : below + 1;
    return true;
}

}  // namespace

bool FitsSpinEstimates(const BlurPath &path) {
    return path.kind == BlurKind::Spin && path.distance != 0 &&
           path.repetitions - 1 <= kLargestSpinSteps;
}

void MotionBlurRowsSpin(const BlurPath &path, const pixels::RowLayout &source,
                        const pixels::RowLayout &result, const pixels::MaskBits *mask,
                        const pixels::ProgressSink &sink, SpinSampling sampling) {
    const size_t bytesPerPixel = source.bytesPerPixel;
    const int32_t W = source.width;
    const int32_t steps = path.repetitions > 1 ? path.repetitions - 1 : 0;
    std::vector<Turn> turns(steps);
    for (int32_t k = 1; k <= steps; ++k) turns[k - 1] = MakeTurn(path, k);
    const bool estimate = sampling == SpinSampling::Estimated;
    const double cx = path.centreX, cy = path.centreY;

    // The colour bytes of pixel (r, c) into `color`.
    auto blur = [&](int32_t r, int32_t c, const uint8_t *maskRow, uint8_t *color) {
        const uint8_t *own = source.Row(r) + static_cast<size_t>(c) * bytesPerPixel;
        color[0] = own[0];
        color[1] = own[1];
        color[2] = own[2];
        if (maskRow != nullptr && !pixels::MaskBitSet(maskRow, static_cast<size_t>(c))) return;
        const double dx = static_cast<double>(c) - cx;  // c - centreX, exactly
        const double dy = static_cast<double>(r) - cy;
        // |dx| + |dy| is at least the radius; the bound of every estimate is
        // taken from it and from the centre.
        const double reach = std::fabs(dx) + std::fabs(dy) + 1.0;
        const double centreTerm = 8.0 * kUnit * (cx + cy + 1.0);
        PixelPath pixel;
        bool started = false;  // the rule's radius and angle, made when first needed
        int64_t blue = 0, green = 0, red = 0, n = 0;
        for (int32_t k = 1; k <= steps; ++k) {
            const Turn &turn = turns[k - 1];
            int64_t column = 0, row = 0;
            const double margin = reach * turn.slack + centreTerm;
            const bool certain =
                estimate &&
                CertainTruncation(dx * turn.cosine - dy * turn.sine + cx, margin, &column) &&
                CertainTruncation(dx * turn.sine + dy * turn.cosine + cy, margin, &row);
            if (certain) {
                if (column < 0 || column >= W || row < 0 || row >= path.height) break;
            } else {
                if (!started) {
                    pixel = StartPixelPath(path, r, c);
                    started = true;
                }
                const SamplePoint point = SamplePosition(path, pixel, k);
                if (!IsInside(path, point)) break;
                column = static_cast<int64_t>(point.column);
                row = static_cast<int64_t>(point.row);
            }
            const uint8_t *sample =
                source.Row(static_cast<int32_t>(row)) + static_cast<size_t>(column) * bytesPerPixel;
            blue += sample[0];
            green += sample[1];
            red += sample[2];
            ++n;
        }
        if (n == 0) return;
        color[0] = static_cast<uint8_t>(blue / n);
        color[1] = static_cast<uint8_t>(green / n);
        color[2] = static_cast<uint8_t>(red / n);
    };

    // Bands of 20 rows (one report each, after the band), walked in tiles
    // of a few columns: the samples of neighbouring pixels lie near each
    // other, so a tile reads a few source rows at a time instead of one
    // row per sample.
    //
    // The band buffer holds the rows of one band only, at most the whole
    // picture's colour bytes: so its size never exceeds what the result
    // already holds, and cannot overflow. (Twenty rows of a one-row picture
    // would be twenty times the picture, and for rows of more than 2^32 / 20
    // bytes their count wraps around in a 32-bit size_t.)
    const int32_t H = source.height;
    const int32_t bandRows = std::min(H, pixels::kProgressRowInterval);
    const size_t rowLanes = static_cast<size_t>(W) * bytesPerPixel;
    std::vector<uint8_t> colors(rowLanes * static_cast<size_t>(bandRows));
    std::vector<const uint8_t *> maskRows(static_cast<size_t>(bandRows));
    for (int32_t r0 = 0; r0 < H; r0 += pixels::kProgressRowInterval) {
        const int32_t rows = std::min(H - r0, pixels::kProgressRowInterval);
        for (int32_t i = 0; i < rows; ++i) {
            const int32_t r = r0 + i;
            maskRows[i] =
                mask == nullptr ? nullptr : mask->Row(source.bottomUp ? mask->height - 1 - r : r);
        }
        for (int32_t c0 = 0; c0 < W; c0 += kTileColumns) {
            const int32_t end = std::min(W, c0 + kTileColumns);
            for (int32_t i = 0; i < rows; ++i)
                for (int32_t c = c0; c < end; ++c)
                    blur(r0 + i, c, maskRows[i],
                         colors.data() + i * rowLanes + static_cast<size_t>(c) * bytesPerPixel);
        }
        for (int32_t i = 0; i < rows; ++i)
            StoreColorBytes(colors.data() + i * rowLanes, result.Row(r0 + i),
                            static_cast<size_t>(W), bytesPerPixel);
        pixels::ReportRowProgress(sink, r0, H);
    }
}

}  // namespace vok::effects3
