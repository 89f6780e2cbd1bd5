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
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "color_store.h"
#include "motion_blur_rows.h"
#include "vok/pixels/cpu_features.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <immintrin.h>
#define VOK_SPIN_AVX2 1
#endif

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
    // False for the step that does not turn (its estimates are whole
    // numbers, never certain but at column or row 0) and for the turns that
    // follow the rule: their samples are left to the rule without estimates.
    bool estimable = false;
};

constexpr double kLargestEstimatedTurn = 1024.0;

// Columns of one tile of the walk.
constexpr int32_t kTileColumns = 16;

// Rows of one band of the walk: three progress intervals, reported in order
// once the band's rows are complete. A tile of a taller band turns into
// patches of the source that are wider across, so fewer of the cache lines
// a band reads lie only partly inside them.
constexpr int32_t kBandRows = 3 * pixels::kProgressRowInterval;

// Rows of a tile whose first chunk of estimates is made, and its samples
// asked for, before the row that takes its samples.
constexpr int32_t kRowsAhead = 1;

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
    turn.estimable = turn.turn != 0.0 && turn.slack != HUGE_VAL;
    return turn;
}

// Step estimates of a tile: for a chunk of steps and up to kTileColumns
// columns of one row, the column and row each sample truncates to where both
// are certain and inside the picture, kOutside in the column where both are
// certain and the sample lies outside, kUncertain in the column otherwise. A coordinate is certain
// when the ends of its interval, estimate -/+ margin, truncate to the same
// integer: truncation is monotonic, so every value between them (the rule's
// among them) truncates to it too. Ends of magnitude 1e9 or more (and the
// infinite margins of turns that follow the rule) are not certain, so the
// integers always fit 32 bits. The expressions are those of the pixel-by-
// pixel estimate, operation for operation, so every lane holds the same
// doubles as the scalar form would.
constexpr int32_t kUncertain = INT32_MIN;
constexpr int32_t kOutside = INT32_MIN + 1;
constexpr int32_t kChunkSteps = 64;
constexpr double kLargestCertainEnd = 1e9;

struct TileEstimates {
    int32_t column[kChunkSteps][kTileColumns];
    int32_t row[kChunkSteps][kTileColumns];
};

// The per-row inputs of the estimates: dy and its products with each
// step's sine and cosine are the same for every column of the row.
struct EstimateRow {
    double dy = 0.0, absDy = 0.0, cx = 0.0, cy = 0.0, centreTerm = 0.0;
    int32_t width = 0, height = 0;
};

inline void EstimateOne(const Turn &turn, const EstimateRow &er, double dx, int32_t *column,
                        int32_t *row) {
    const double reach = std::fabs(dx) + er.absDy + 1.0;
    const double margin = reach * turn.slack + er.centreTerm;
    const double x = dx * turn.cosine - er.dy * turn.sine + er.cx;
    const double y = dx * turn.sine + er.dy * turn.cosine + er.cy;
    const double xl = x - margin, xh = x + margin, yl = y - margin, yh = y + margin;
    const bool inRange = xl > -kLargestCertainEnd && xh < kLargestCertainEnd &&
                         yl > -kLargestCertainEnd && yh < kLargestCertainEnd;
    if (inRange) {
        const auto cl = static_cast<int32_t>(xl), ch = static_cast<int32_t>(xh);
        const auto rl = static_cast<int32_t>(yl), rh = static_cast<int32_t>(yh);
        if (cl == ch && rl == rh) {
            const bool inside = cl >= 0 && cl < er.width && rl >= 0 && rl < er.height;
            *column = inside ? cl : kOutside;
            *row = rl;
            return;
        }
    }
    *column = kUncertain;
    *row = 0;
}

void EstimateTilePlain(const Turn *turns, int32_t count, const EstimateRow &er, double dx0,
                       int32_t columns, TileEstimates *out) {
    for (int32_t k = 0; k < count; ++k)
        for (int32_t j = 0; j < columns; ++j) {
            if (turns[k].estimable)
                EstimateOne(turns[k], er, dx0 + j, &out->column[k][j], &out->row[k][j]);
            else
                out->column[k][j] = kUncertain;
        }
}

#if defined(__SSE2__)
// The column lanes of EstimateOne from the truncated ends (cl, ch of the
// column, rl, rh of the row) and the lanes whose ends are in range: cl where
// both coordinates are certain and inside, kOutside where they are certain
// and outside, kUncertain elsewhere. The same for two lanes (SSE2) and four
// (AVX2).
struct PlacingConstants {
    __m128i uncertain, outside, zero, lastColumn, lastRow;
    explicit PlacingConstants(const EstimateRow &er)
        : uncertain(_mm_set1_epi32(kUncertain)),
          outside(_mm_set1_epi32(kOutside)),
          zero(_mm_setzero_si128()),
          lastColumn(_mm_set1_epi32(er.width - 1)),
          lastRow(_mm_set1_epi32(er.height - 1)) {}
};

inline __m128i PlaceColumns(const PlacingConstants &p, __m128i cl, __m128i ch, __m128i rl,
                            __m128i rh, __m128i range) {
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(cl, ch), _mm_cmpeq_epi32(rl, rh));
    const __m128i certain = _mm_and_si128(same, range);
    const __m128i away =
        _mm_or_si128(_mm_or_si128(_mm_cmplt_epi32(cl, p.zero), _mm_cmpgt_epi32(cl, p.lastColumn)),
                     _mm_or_si128(_mm_cmplt_epi32(rl, p.zero), _mm_cmpgt_epi32(rl, p.lastRow)));
    const __m128i placed = _mm_or_si128(_mm_andnot_si128(away, cl), _mm_and_si128(away, p.outside));
    return _mm_or_si128(_mm_and_si128(certain, placed), _mm_andnot_si128(certain, p.uncertain));
}

// Two columns a lane pair: the comparisons and truncations of EstimateOne
// on both lanes at once.
void EstimateTileSse2(const Turn *turns, int32_t count, const EstimateRow &er, double dx0,
                      int32_t columns, TileEstimates *out) {
    const __m128d signMask = _mm_set1_pd(-0.0);
    const __m128d one = _mm_set1_pd(1.0), absDy = _mm_set1_pd(er.absDy);
    const __m128d dyv = _mm_set1_pd(er.dy), cxv = _mm_set1_pd(er.cx), cyv = _mm_set1_pd(er.cy);
    const __m128d centreTerm = _mm_set1_pd(er.centreTerm);
    const __m128d low = _mm_set1_pd(-kLargestCertainEnd), high = _mm_set1_pd(kLargestCertainEnd);
    const PlacingConstants placing(er);
    const int32_t paired = columns & ~1;
    for (int32_t k = 0; k < count; ++k) {
        const Turn &turn = turns[k];
        if (!turn.estimable) {
            for (int32_t j = 0; j < columns; ++j) out->column[k][j] = kUncertain;
            continue;
        }
        const __m128d cosine = _mm_set1_pd(turn.cosine), sine = _mm_set1_pd(turn.sine);
        const __m128d slack = _mm_set1_pd(turn.slack);
        const __m128d dySine = _mm_mul_pd(dyv, sine), dyCosine = _mm_mul_pd(dyv, cosine);
        for (int32_t j = 0; j < paired; j += 2) {
            const __m128d dx = _mm_add_pd(_mm_set1_pd(dx0), _mm_set_pd(j + 1.0, j + 0.0));
            const __m128d reach = _mm_add_pd(_mm_add_pd(_mm_andnot_pd(signMask, dx), absDy), one);
            const __m128d margin = _mm_add_pd(_mm_mul_pd(reach, slack), centreTerm);
            const __m128d x = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(dx, cosine), dySine), cxv);
            const __m128d y = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, sine), dyCosine), cyv);
            const __m128d xl = _mm_sub_pd(x, margin), xh = _mm_add_pd(x, margin);
            const __m128d yl = _mm_sub_pd(y, margin), yh = _mm_add_pd(y, margin);
            const __m128d inRange =
                _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(xl, low), _mm_cmplt_pd(xh, high)),
                           _mm_and_pd(_mm_cmpgt_pd(yl, low), _mm_cmplt_pd(yh, high)));
            // Both lanes' integers in the low 64 bits of each conversion.
            const __m128i cl = _mm_cvttpd_epi32(xl), ch = _mm_cvttpd_epi32(xh);
            const __m128i rl = _mm_cvttpd_epi32(yl), rh = _mm_cvttpd_epi32(yh);
            // The range mask's two 64-bit lanes narrowed to two 32-bit lanes.
            const __m128i range = _mm_shuffle_epi32(_mm_castpd_si128(inRange), 0x08);
            const __m128i column = PlaceColumns(placing, cl, ch, rl, rh, range);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(&out->column[k][j]), column);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(&out->row[k][j]), rl);
        }
        for (int32_t j = paired; j < columns; ++j)
            EstimateOne(turn, er, dx0 + j, &out->column[k][j], &out->row[k][j]);
    }
}
#endif

#if defined(VOK_SPIN_AVX2)
// Four columns a vector.
__attribute__((target("avx2"))) void EstimateTileAvx2(const Turn *turns, int32_t count,
                                                      const EstimateRow &er, double dx0,
                                                      int32_t columns, TileEstimates *out) {
    const __m256d signMask = _mm256_set1_pd(-0.0);
    const __m256d one = _mm256_set1_pd(1.0), absDy = _mm256_set1_pd(er.absDy);
    const __m256d dyv = _mm256_set1_pd(er.dy), cxv = _mm256_set1_pd(er.cx);
    const __m256d cyv = _mm256_set1_pd(er.cy), centreTerm = _mm256_set1_pd(er.centreTerm);
    const __m256d low = _mm256_set1_pd(-kLargestCertainEnd);
    const __m256d high = _mm256_set1_pd(kLargestCertainEnd);
    const PlacingConstants placing(er);
    const __m256d offsets = _mm256_set_pd(3.0, 2.0, 1.0, 0.0);
    const int32_t quads = columns & ~3;
    for (int32_t k = 0; k < count; ++k) {
        const Turn &turn = turns[k];
        if (!turn.estimable) {
            for (int32_t j = 0; j < columns; ++j) out->column[k][j] = kUncertain;
            continue;
        }
        const __m256d cosine = _mm256_set1_pd(turn.cosine), sine = _mm256_set1_pd(turn.sine);
        const __m256d slack = _mm256_set1_pd(turn.slack);
        const __m256d dySine = _mm256_mul_pd(dyv, sine), dyCosine = _mm256_mul_pd(dyv, cosine);
        for (int32_t j = 0; j < quads; j += 4) {
            const __m256d dx = _mm256_add_pd(_mm256_set1_pd(dx0 + j), offsets);
            const __m256d reach =
                _mm256_add_pd(_mm256_add_pd(_mm256_andnot_pd(signMask, dx), absDy), one);
            const __m256d margin = _mm256_add_pd(_mm256_mul_pd(reach, slack), centreTerm);
            const __m256d x = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(dx, cosine), dySine), cxv);
            const __m256d y = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, sine), dyCosine), cyv);
            const __m256d xl = _mm256_sub_pd(x, margin), xh = _mm256_add_pd(x, margin);
            const __m256d yl = _mm256_sub_pd(y, margin), yh = _mm256_add_pd(y, margin);
            const __m256d inRange =
                _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(xl, low, _CMP_GT_OQ),
                                            _mm256_cmp_pd(xh, high, _CMP_LT_OQ)),
                              _mm256_and_pd(_mm256_cmp_pd(yl, low, _CMP_GT_OQ),
                                            _mm256_cmp_pd(yh, high, _CMP_LT_OQ)));
            const __m128i cl = _mm256_cvttpd_epi32(xl), ch = _mm256_cvttpd_epi32(xh);
            const __m128i rl = _mm256_cvttpd_epi32(yl), rh = _mm256_cvttpd_epi32(yh);
            // The range mask's four 64-bit lanes narrowed to 32-bit lanes.
            const __m256i wideRange = _mm256_permutevar8x32_epi32(
                _mm256_castpd_si256(inRange), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
            const __m128i column =
                PlaceColumns(placing, cl, ch, rl, rh, _mm256_castsi256_si128(wideRange));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(&out->column[k][j]), column);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(&out->row[k][j]), rl);
        }
        for (int32_t j = quads; j < columns; ++j)
            EstimateOne(turn, er, dx0 + j, &out->column[k][j], &out->row[k][j]);
    }
}
#endif

enum class EstimateLevel { None, Plain, Sse2, Avx2 };

void EstimateTile(EstimateLevel level, const Turn *turns, int32_t count, const EstimateRow &er,
                  double dx0, int32_t columns, TileEstimates *out) {
    switch (level) {
        case EstimateLevel::None:
            for (int32_t k = 0; k < count; ++k)
                for (int32_t j = 0; j < columns; ++j) out->column[k][j] = kUncertain;
            return;
#if defined(VOK_SPIN_AVX2)
        case EstimateLevel::Avx2:
            return EstimateTileAvx2(turns, count, er, dx0, columns, out);
#endif
#if defined(__SSE2__)
        case EstimateLevel::Sse2:
            return EstimateTileSse2(turns, count, er, dx0, columns, out);
#endif
        default:
            return EstimateTilePlain(turns, count, er, dx0, columns, out);
    }
}

// Asks for the source bytes of every certain sample inside the picture.
inline void PrefetchSamples(const TileEstimates &tile, int32_t count, int32_t columns,
                            const pixels::RowLayout &source) {
    for (int32_t k = 0; k < count; ++k)
        for (int32_t j = 0; j < columns; ++j) {
            const int32_t column = tile.column[k][j];
            if (column < 0) continue;  // kUncertain, kOutside
            __builtin_prefetch(source.Row(tile.row[k][j]) +
                               static_cast<size_t>(column) * source.bytesPerPixel);
        }
}

// sum / n for the sums of n bytes: the multiplier where it is exact, the
// integer division otherwise.
inline uint8_t AverageOf(int32_t sum, int32_t n, const std::vector<SampleDivisor> &divisors) {
    if (n < static_cast<int32_t>(divisors.size()) && divisors[n].exact)
        return static_cast<uint8_t>(DivideByMultiplier(sum, divisors[n]));
    return static_cast<uint8_t>(sum / n);
}

// The rows placed with their mirror rows: each row r above the centre whose
// mirror m = 2 centreY - r lies in the picture (m = centreY + 1 .. last)
// where `enabled` and SpinMirrorsExact hold; none otherwise.
struct MirrorRows {
    int32_t centre = 0, last = 0;
    MirrorRows(const BlurPath &path, bool enabled) : centre(path.centreY), last(path.centreY) {
        // 2 centreY <= H fits, as centreY = H div 2.
        if (enabled && SpinMirrorsExact()) last = std::min(path.height - 1, 2 * path.centreY);
    }
    // Row r is placed with its mirror row MirrorOf(r).
    bool PlacesMirror(int32_t r) const { return r < centre && MirrorOf(r) <= last; }
    int32_t MirrorOf(int32_t r) const { return 2 * centre - r; }
    // Row r was placed with the row it mirrors.
    bool IsMirror(int32_t r) const { return r > centre && r <= last; }
};

// The positions of the step that does not turn of the mirror rows, made
// with those of the rows they mirror (UnturnedSpinPositionsMirrored) and
// kept until the mirror row's turn, one byte a pixel, a sixth of the
// picture's bytes at most. The unturned sample of pixel (m, c) lies where
// the rounded cosine and sine put (dx, dy) from the centre, so its column is
// c or c - 1 and its row m or m - 1: two bits. A position that is not that
// (none has been seen: it would take an error of a whole pixel), and a pixel
// whose mirror was not placed, is placed again at row m.
class MirrorPositions {
public:
    // No mirror rows where the memory cannot be had.
    MirrorPositions(const BlurPath &path, bool enabled)
        : width_(static_cast<size_t>(path.width)), rows_(path, enabled) {
        try {
            codes_.assign(static_cast<size_t>(rows_.last - rows_.centre) * width_, kUnknown);
        } catch (const std::bad_alloc &) {
            rows_.last = rows_.centre;
        }
    }

    const MirrorRows &rows() const { return rows_; }

    // Keeps mirror row m's positions of columns c0 .. c0 + count - 1 (from
    // UnturnedSpinPositionsMirrored), those with placed[j].
    void Keep(int32_t m, int32_t c0, int32_t count, const bool *placed, const int32_t *columns,
              const int32_t *rows) {
        uint8_t *codes = Codes(m) + c0;
        for (int32_t j = 0; j < count; ++j) {
            const int32_t left = c0 + j - columns[j], up = m - rows[j];
            codes[j] = !placed[j]                       ? kUnknown
                       : columns[j] == kUnturnedOutside ? kOutside
                       : (left == 0 || left == 1) && (up == 0 || up == 1)
                           ? static_cast<uint8_t>(left | up << 1)
                           : kUnknown;
        }
    }

    // Mirror row r's kept position of column c into *column and *row
    // (kUnturnedOutside in *column where it lies outside); false where it
    // was not kept and has to be placed.
    bool Take(int32_t r, int32_t c, int32_t *column, int32_t *row) {
        const uint8_t code = Codes(r)[c];
        if (code == kUnknown) return false;
        if (code == kOutside) {
            *column = kUnturnedOutside;
        } else {
            *column = c - (code & 1);
            *row = r - (code >> 1);
        }
        return true;
    }

private:
    static constexpr uint8_t kOutside = 4, kUnknown = 8;
    uint8_t *Codes(int32_t m) {
        return codes_.data() + static_cast<size_t>(m - rows_.centre - 1) * width_;
    }

    size_t width_;
    MirrorRows rows_;
    std::vector<uint8_t> codes_;
};

// A spin of distance 0, all of whose pixels are stationary: each takes the
// one position of every step (none of which turns) `steps` times, so its
// average is the source pixel there; a row at a time. Where the sampling is
// Estimated (Exact places every row on its own) a row above the centre is
// placed with its mirror row, and both are written at once: the mirror
// row's turn then only reports its progress, which no host can tell apart
// from writing it then. With no step at all every pixel keeps its source
// bytes.
void StillSpinRows(const BlurPath &path, const pixels::RowLayout &source,
                   const pixels::RowLayout &result, const pixels::MaskBits *mask,
                   const pixels::ProgressSink &sink, SpinSampling sampling) {
    const size_t bytesPerPixel = source.bytesPerPixel;
    const int32_t H = source.height;
    const bool steps = path.repetitions > 1;
    const size_t width = static_cast<size_t>(source.width);
    const size_t rowLanes = width * bytesPerPixel;
    std::vector<uint8_t> rowColors(rowLanes);
    std::vector<int32_t> columns(width), rows(width), mirrorColumns(width), mirrorRows(width);
    const MirrorRows mirrors(path, steps && sampling == SpinSampling::Estimated);
    auto maskRowOf = [&](int32_t r) -> const uint8_t * {
        return mask == nullptr ? nullptr : mask->Row(source.bottomUp ? mask->height - 1 - r : r);
    };
    // Row r from its source bytes and the positions of its samples.
    auto write = [&](int32_t r, const int32_t *sampleColumns, const int32_t *sampleRows) {
        std::memcpy(rowColors.data(), source.Row(r), rowLanes);
        for (size_t c = 0; steps && c < width; ++c) {
            const int32_t column = sampleColumns[c];
            if (column == kUnturnedOutside) continue;
            const uint8_t *sample =
                source.Row(sampleRows[c]) + static_cast<size_t>(column) * bytesPerPixel;
            uint8_t *color = rowColors.data() + c * bytesPerPixel;
            color[0] = sample[0];
            color[1] = sample[1];
            color[2] = sample[2];
        }
        StoreColorBytes(rowColors.data(), result.Row(r), width, bytesPerPixel);
    };

    pixels::WalkRows(H, sink, H, [&](int32_t r) {
        if (mirrors.IsMirror(r)) return;  // written with the row it mirrors
        const uint8_t *maskRow = maskRowOf(r);
        if (mirrors.PlacesMirror(r)) {
            const int32_t m = mirrors.MirrorOf(r);
            UnturnedSpinPositionsMirrored(path, r, 0, source.width, maskRow, maskRowOf(m),
                                          columns.data(), rows.data(), mirrorColumns.data(),
                                          mirrorRows.data());
            write(m, mirrorColumns.data(), mirrorRows.data());
        } else if (steps) {
            UnturnedSpinPositions(path, r, 0, source.width, maskRow, columns.data(), rows.data());
        }
        write(r, columns.data(), rows.data());
    });
}

}  // namespace

bool FitsSpinEstimates(const BlurPath &path) {
    return path.kind == BlurKind::Spin && path.repetitions - 1 <= kLargestSpinSteps;
}

void MotionBlurRowsSpin(const BlurPath &path, const pixels::RowLayout &source,
                        const pixels::RowLayout &result, const pixels::MaskBits *mask,
                        const pixels::ProgressSink &sink, SpinSampling sampling) {
    if (path.distance == 0) return StillSpinRows(path, source, result, mask, sink, sampling);
    const size_t bytesPerPixel = source.bytesPerPixel;
    const int32_t W = source.width;
    const int32_t H = source.height;
    const int32_t steps = path.repetitions > 1 ? path.repetitions - 1 : 0;
    std::vector<Turn> turns(steps);
    for (int32_t k = 1; k <= steps; ++k) turns[k - 1] = MakeTurn(path, k);
    std::vector<SampleDivisor> divisors(std::min(steps, kLargestTableSteps) + 1);
    for (int32_t n = 1; n < static_cast<int32_t>(divisors.size()); ++n)
        divisors[n] = MakeSampleDivisor(n);
    EstimateLevel level = EstimateLevel::None;
    if (sampling == SpinSampling::Estimated) {
#if defined(__SSE2__)
        level = pixels::CpuHas(pixels::CpuLevel::Avx2) ? EstimateLevel::Avx2 : EstimateLevel::Sse2;
#else
        level = EstimateLevel::Plain;
#endif
    }
    EstimateRow er;
    er.cx = path.centreX;
    er.cy = path.centreY;
    er.width = W;
    er.height = H;
    // |dx| + |dy| is at least the radius; the bound of every estimate is
    // taken from it and from the centre.
    er.centreTerm = 8.0 * kUnit * (er.cx + er.cy + 1.0);

    // The colour bytes of a pixel whose samples all lie at one place (the
    // distance 0 of every step, or the centre pixel, IsStationary): the
    // rule's position of step 1, counted `steps` times, so its average is
    // that source pixel's bytes.
    auto stationary = [&](int32_t r, int32_t c, uint8_t *color) {
        if (steps == 0) return;
        const SamplePoint point = SamplePosition(path, StartPixelPath(path, r, c), 1);
        if (!IsInside(path, point)) return;
        const uint8_t *sample = source.Row(static_cast<int32_t>(point.row)) +
                                static_cast<size_t>(point.column) * bytesPerPixel;
        color[0] = sample[0];
        color[1] = sample[1];
        color[2] = sample[2];
    };

    // Bands of kBandRows rows (their reports, in order, after the band),
    // walked in tiles of a few columns: the samples of neighbouring pixels
    // lie near each other, so a tile reads a few source rows at a time
    // instead of one row per sample. Within a tile, one row's estimates are
    // made for a chunk of steps at a time, vectors of columns at once, and
    // then each pixel takes its steps in order: the certain ones from the
    // estimates, the others from the rule, until the first step outside.
    // The first chunk of the next row is estimated (and its samples asked
    // for) before a row takes its samples.
    //
    // The band buffer holds the rows of one band only, at most the whole
    // picture's colour bytes: so its size never exceeds what the result
    // already holds, and cannot overflow. (Sixty rows of a one-row picture
    // would be sixty times the picture, and for rows of more than 2^32 / 60
    // bytes their count wraps around in a 32-bit size_t.)
    const int32_t bandRows = std::min(H, kBandRows);
    const size_t rowLanes = static_cast<size_t>(W) * bytesPerPixel;
    std::vector<uint8_t> colors(rowLanes * static_cast<size_t>(bandRows));
    std::vector<const uint8_t *> maskRows(static_cast<size_t>(bandRows));

    // The index among the turns of step `half`, whose turn is (half - half) x
    // distance = 0 (1 <= half <= steps whenever there is a step).
    const int32_t unturnedStep = path.half - 1;
    MirrorPositions mirrors(path, level != EstimateLevel::None && steps > 0);

    // One row of a tile on its way: the pixels that are blurred, their sums
    // while they take steps, and the estimates of the chunk of steps they
    // take next.
    struct TileRow {
        bool active[kTileColumns];
        int32_t blue[kTileColumns], green[kTileColumns], red[kTileColumns], taken[kTileColumns];
        PixelPath paths[kTileColumns];
        bool started[kTileColumns];
        int32_t activeCount = 0;
        EstimateRow er;
        TileEstimates tile;
    };
    // Two rows: while one takes its samples, the first chunk of the next is
    // estimated and its samples asked for, so that their reads overlap the
    // sums of the row before.
    std::vector<TileRow> tileRows(kRowsAhead + 1);
    int32_t c0 = 0, columns = 0, r0 = 0;
    double dx0 = 0.0;

    // The estimates of steps k0 + 1 .. k0 + count of tile row i into
    // row.tile, the step that does not turn placed as the rule places it,
    // and their samples asked for.
    auto estimateChunk = [&](TileRow &row, int32_t i, int32_t k0, int32_t count) {
        EstimateTile(level, turns.data() + k0, count, row.er, dx0, columns, &row.tile);
        // The step that does not turn (k = half, never estimated) is placed
        // for the whole row of the tile at once; a pixel that stops before
        // it never reads it.
        if (level != EstimateLevel::None && unturnedStep >= k0 && unturnedStep < k0 + count) {
            // Only the pixels that may reach it: a pixel blurred, none of
            // whose steps of the chunk before it is certainly outside. (A
            // pixel left out keeps kUncertain there, which would follow the
            // rule, but it stops at that step outside, or before.)
            bool wanted[kTileColumns];
            for (int32_t j = 0; j < columns; ++j) {
                bool reaches = row.active[j];
                for (int32_t k = k0; reaches && k < unturnedStep; ++k)
                    reaches = row.tile.column[k - k0][j] != kOutside;
                wanted[j] = reaches;
            }
            const int32_t r = r0 + i;
            int32_t unturnedColumns[kTileColumns], unturnedRows[kTileColumns];
            if (mirrors.rows().PlacesMirror(r)) {
                // The mirror row's pixels in these columns, kept for its turn.
                int32_t mirrorColumns[kTileColumns], mirrorRows[kTileColumns];
                UnturnedSpinPositionsMirroredOf(path, r, c0, columns, wanted, unturnedColumns,
                                                unturnedRows, mirrorColumns, mirrorRows);
                mirrors.Keep(mirrors.rows().MirrorOf(r), c0, columns, wanted, mirrorColumns,
                             mirrorRows);
            } else if (!mirrors.rows().IsMirror(r)) {
                UnturnedSpinPositionsOf(path, r, c0, columns, wanted, unturnedColumns,
                                        unturnedRows);
            } else {
                // Kept positions of the mirror row, the rest placed here.
                bool rest[kTileColumns];
                bool anyRest = false;
                for (int32_t j = 0; j < columns; ++j) {
                    rest[j] = wanted[j] &&
                              !mirrors.Take(r, c0 + j, &unturnedColumns[j], &unturnedRows[j]);
                    anyRest = anyRest || rest[j];
                }
                int32_t restColumns[kTileColumns], restRows[kTileColumns];
                if (anyRest)
                    UnturnedSpinPositionsOf(path, r, c0, columns, rest, restColumns, restRows);
                for (int32_t j = 0; j < columns; ++j)
                    if (rest[j]) {
                        unturnedColumns[j] = restColumns[j];
                        unturnedRows[j] = restRows[j];
                    }
            }
            for (int32_t j = 0; j < columns; ++j) {
                if (!wanted[j]) continue;
                const int32_t column = unturnedColumns[j];
                if (column == kUnturnedOutside) {
                    row.tile.column[unturnedStep - k0][j] = kOutside;
                } else {
                    row.tile.column[unturnedStep - k0][j] = column;
                    row.tile.row[unturnedStep - k0][j] = unturnedRows[j];
                }
            }
        }
        // The samples of a spin lie on arcs across the picture, which the
        // processor's own prefetching does not follow: asking for all of the
        // chunk's at once lets their reads overlap.
        PrefetchSamples(row.tile, count, columns, source);
    };

    // Tile row i's pixels that are blurred (the stationary ones take their
    // one sample at once) and the first chunk of its estimates.
    auto prepareRow = [&](TileRow &row, int32_t i) {
        const int32_t r = r0 + i;
        uint8_t *rowColors = colors.data() + i * rowLanes;
        row.activeCount = 0;
        for (int32_t j = 0; j < columns; ++j) {
            const int32_t c = c0 + j;
            bool active =
                maskRows[i] == nullptr || pixels::MaskBitSet(maskRows[i], static_cast<size_t>(c));
            if (active && IsStationary(path, r, c)) {
                stationary(r, c, rowColors + static_cast<size_t>(c) * bytesPerPixel);
                active = false;
            }
            row.active[j] = active;
            row.blue[j] = row.green[j] = row.red[j] = row.taken[j] = 0;
            row.started[j] = false;
            row.activeCount += active;
        }
        row.er = er;
        row.er.dy = static_cast<double>(r) - er.cy;  // r - centreY, exactly
        row.er.absDy = std::fabs(row.er.dy);
        if (steps > 0 && row.activeCount > 0)
            estimateChunk(row, i, 0, std::min(steps, kChunkSteps));
    };

    // Tile row i's steps in order, chunk by chunk (the first one prepared),
    // the certain ones from the estimates, the others from the rule, until
    // each pixel's first step outside; then its averages.
    auto finishRow = [&](TileRow &row, int32_t i) {
        const int32_t r = r0 + i;
        uint8_t *rowColors = colors.data() + i * rowLanes;
        for (int32_t k0 = 0; k0 < steps && row.activeCount > 0; k0 += kChunkSteps) {
            const int32_t count = std::min(steps - k0, kChunkSteps);
            if (k0 > 0) estimateChunk(row, i, k0, count);
            for (int32_t j = 0; j < columns; ++j) {
                if (!row.active[j]) continue;
                int32_t b = row.blue[j], g = row.green[j], rd = row.red[j], n = row.taken[j];
                bool stopped = false;
                for (int32_t k = 0; k < count; ++k) {
                    int32_t column = row.tile.column[k][j], sampleRow = row.tile.row[k][j];
                    if (column == kOutside) {
                        stopped = true;
                        break;
                    }
                    if (column == kUncertain) {
                        if (!row.started[j]) {
                            row.paths[j] = StartPixelPath(path, r, c0 + j);
                            row.started[j] = true;
                        }
                        const SamplePoint point = SamplePosition(path, row.paths[j], k0 + k + 1);
                        if (!IsInside(path, point)) {
                            stopped = true;
                            break;
                        }
                        column = static_cast<int32_t>(point.column);
                        sampleRow = static_cast<int32_t>(point.row);
                    }
                    const uint8_t *sample =
                        source.Row(sampleRow) + static_cast<size_t>(column) * bytesPerPixel;
                    b += sample[0];
                    g += sample[1];
                    rd += sample[2];
                    ++n;
                }
                row.blue[j] = b;
                row.green[j] = g;
                row.red[j] = rd;
                row.taken[j] = n;
                if (stopped) {
                    row.active[j] = false;
                    --row.activeCount;
                }
            }
        }
        // Sums of at most 2^20 samples of 255 fit 32 bits.
        for (int32_t j = 0; j < columns; ++j) {
            const int32_t n = row.taken[j];
            if (n == 0) continue;
            uint8_t *color = rowColors + static_cast<size_t>(c0 + j) * bytesPerPixel;
            color[0] = AverageOf(row.blue[j], n, divisors);
            color[1] = AverageOf(row.green[j], n, divisors);
            color[2] = AverageOf(row.red[j], n, divisors);
        }
    };

    for (r0 = 0; r0 < H; r0 += kBandRows) {
        const int32_t rows = std::min(H - r0, kBandRows);
        for (int32_t i = 0; i < rows; ++i) {
            const int32_t r = r0 + i;
            maskRows[i] =
                mask == nullptr ? nullptr : mask->Row(source.bottomUp ? mask->height - 1 - r : r);
            // Every pixel starts with its source bytes, which it keeps when
            // the mask holds it back or it takes no sample.
            std::memcpy(colors.data() + i * rowLanes, source.Row(r), rowLanes);
        }
        for (c0 = 0; c0 < W; c0 += kTileColumns) {
            columns = std::min(W - c0, kTileColumns);
            dx0 = static_cast<double>(c0) - er.cx;
            for (int32_t i = 0; i < kRowsAhead && i < rows; ++i)
                prepareRow(tileRows[static_cast<size_t>(i)], i);
            for (int32_t i = 0; i < rows; ++i) {
                if (i + kRowsAhead < rows)
                    prepareRow(tileRows[static_cast<size_t>((i + kRowsAhead) % (kRowsAhead + 1))],
                               i + kRowsAhead);
                finishRow(tileRows[static_cast<size_t>(i % (kRowsAhead + 1))], i);
            }
        }
        for (int32_t i = 0; i < rows; ++i)
            StoreColorBytes(colors.data() + i * rowLanes, result.Row(r0 + i),
                            static_cast<size_t>(W), bytesPerPixel);
        for (int32_t i = 0; i < rows; i += pixels::kProgressRowInterval)
            pixels::ReportRowProgress(sink, r0 + i, H);
    }
}

}  // namespace vok::effects3
