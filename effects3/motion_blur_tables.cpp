// MotionBlurRows through sample tables, for the linear and the zoom kinds.
// The positions come from SamplePosition itself, once per column and once
// per row instead of once per sample; the sums are integer sums of the same
// bytes (in any order, as integer addition is exact) and the averages are
// DivideSamples, which equals the integer division of the rule.
#include <algorithm>
#include <cstring>
#include <vector>

#include "color_store.h"
#include "motion_blur_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vok::effects3 {
namespace {

// Table entries (steps x (width + height)) beyond which the plain rule runs.
constexpr int64_t kLargestTableEntries = int64_t{1} << 22;

int32_t StepCount(const BlurPath &path) { return path.repetitions > 1 ? path.repetitions - 1 : 0; }

inline bool ColumnInside(const BlurPath &path, double column) {
    return column >= 0.0 && column < path.width;
}
inline bool RowInside(const BlurPath &path, double row) { return row >= 0.0 && row < path.height; }

struct SampleTables {
    int32_t steps = 0;  // K: steps k = 1 .. K
    // Per column c: the leading steps whose column is inside, and for those
    // the byte offset of step k's column at [c x K + k - 1].
    std::vector<int32_t> leadingColumns;
    std::vector<int32_t> unsampledColumns;  // the columns whose first step is outside
    std::vector<int32_t> columnOffset;
    // Per row r: the leading steps whose row is inside, and their rows at
    // [r x K + k - 1].
    std::vector<int32_t> leadingRows;
    std::vector<int32_t> rowIndex;
    // Shifted reading: step k moves every column by shift[k - 1], and the
    // columns that take step k (all steps 1 .. k inside) are spanStart[k - 1]
    // up to spanEnd[k - 1].
    bool shifted = false;
    std::vector<int32_t> shift, spanStart, spanEnd;
};

SampleTables MakeTables(const BlurPath &path, size_t bytesPerPixel, TableReading reading) {
    SampleTables t;
    const int32_t K = StepCount(path), W = path.width, H = path.height;
    t.steps = K;
    // Step k's column of every column c, -1 outside; step-major.
    std::vector<int32_t> column(static_cast<size_t>(K) * W, -1);
    for (int32_t c = 0; c < W; ++c) {
        const PixelPath pixel = StartPixelPath(path, 0, c);
        for (int32_t k = 1; k <= K; ++k) {
            const double at = SamplePosition(path, pixel, k).column;
            if (ColumnInside(path, at))
                column[static_cast<size_t>(k - 1) * W + c] = static_cast<int32_t>(at);
        }
    }
    t.leadingColumns.assign(W, 0);
    t.columnOffset.assign(static_cast<size_t>(K) * W, 0);
    for (int32_t c = 0; c < W; ++c) {
        int32_t n = 0;
        while (n < K && column[static_cast<size_t>(n) * W + c] >= 0) {
            t.columnOffset[static_cast<size_t>(c) * K + n] =
                column[static_cast<size_t>(n) * W + c] * static_cast<int32_t>(bytesPerPixel);
            ++n;
        }
        t.leadingColumns[c] = n;
        if (n == 0) t.unsampledColumns.push_back(c);
    }
    t.leadingRows.assign(H, 0);
    t.rowIndex.assign(static_cast<size_t>(K) * H, 0);
    for (int32_t r = 0; r < H; ++r) {
        const PixelPath pixel = StartPixelPath(path, r, 0);
        int32_t n = 0;
        while (n < K) {
            const double at = SamplePosition(path, pixel, n + 1).row;
            if (!RowInside(path, at)) break;
            t.rowIndex[static_cast<size_t>(r) * K + n] = static_cast<int32_t>(at);
            ++n;
        }
        t.leadingRows[r] = n;
    }
    if (reading != TableReading::Shifted) return t;

    // Shifted when, for every step, every column c samples c + shift exactly
    // where that is inside, and nothing elsewhere.
    t.shift.assign(K, 0);
    t.spanStart.assign(K, 0);
    t.spanEnd.assign(K, 0);
    int32_t start = 0, end = W;
    for (int32_t k = 0; k < K; ++k) {
        const int32_t *row = column.data() + static_cast<size_t>(k) * W;
        int32_t first = 0;
        while (first < W && row[first] < 0) ++first;
        if (first == W) {  // no column takes this step, nor any later one
            start = end = 0;
        } else {
            const int32_t s = row[first] - first;
            for (int32_t c = 0; c < W; ++c) {
                const int32_t expected = c + s;
                const int32_t want = expected >= 0 && expected < W ? expected : -1;
                if (row[c] != want) return t;
            }
            t.shift[k] = s;
            start = std::max(start, std::max(0, -s));
            end = std::min(end, std::min(W, W - s));
            if (start >= end) start = end = 0;
        }
        t.spanStart[k] = start;
        t.spanEnd[k] = end;
    }
    t.shifted = true;
    return t;
}

// The source colour bytes of the pixels whose average is not taken: no
// sample, or a clear mask bit.
void KeepSourceWhereUnblurred(const SampleTables &t, int32_t rowSteps, const uint8_t *in,
                              const uint8_t *maskRow, int32_t width, size_t bytesPerPixel,
                              uint8_t *colors) {
    auto keep = [&](int32_t c) {
        const size_t at = static_cast<size_t>(c) * bytesPerPixel;
        colors[at] = in[at];
        colors[at + 1] = in[at + 1];
        colors[at + 2] = in[at + 2];
    };
    if (maskRow == nullptr && rowSteps > 0) {
        // Only the columns that take no step at all.
        for (int32_t c : t.unsampledColumns) keep(c);
        return;
    }
    for (int32_t c = 0; c < width; ++c) {
        const bool sampled = std::min(t.leadingColumns[c], rowSteps) > 0;
        if (sampled && (maskRow == nullptr || pixels::MaskBitSet(maskRow, static_cast<size_t>(c))))
            continue;
        keep(c);
    }
}

// colors[i] = sums[i] / min(laneSteps[i], rowSteps) for every lane whose
// count is at least 1; other lanes get any value. `laneReciprocals` holds
// 1 / laneSteps[i] as a float.
void Average(const uint16_t *sums, const float *laneSteps, const float *laneReciprocals,
             int32_t rowSteps, size_t lanes, uint8_t *colors) {
    size_t i = 0;
#if defined(__SSE2__)
    // The lane's reciprocal is the row's where the row allows fewer steps
    // than the column; DivideByReciprocal's float operations lane by lane,
    // cvttps truncating as its conversion does, the packs only narrowing
    // values of 0..255.
    const __m128 rowCount = _mm_set1_ps(static_cast<float>(rowSteps));
    const __m128 rowReciprocal = _mm_set1_ps(1.0f / static_cast<float>(rowSteps));
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128i zero = _mm_setzero_si128();
    auto quotients = [&](__m128i words, size_t at) {
        const __m128 own = _mm_loadu_ps(laneReciprocals + at);
        const __m128 rowFewer = _mm_cmpge_ps(_mm_loadu_ps(laneSteps + at), rowCount);
        const __m128 reciprocal =
            _mm_or_ps(_mm_and_ps(rowFewer, rowReciprocal), _mm_andnot_ps(rowFewer, own));
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(words), half), reciprocal));
    };
    for (; i + 8 <= lanes; i += 8) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sums + i));
        const __m128i q = _mm_packs_epi32(quotients(_mm_unpacklo_epi16(words, zero), i),
                                          quotients(_mm_unpackhi_epi16(words, zero), i + 4));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(colors + i), _mm_packus_epi16(q, q));
    }
#endif
    for (; i < lanes; ++i) {
        const int32_t count = std::min(static_cast<int32_t>(laneSteps[i]), rowSteps);
        if (count > 0) colors[i] = static_cast<uint8_t>(DivideSamples(sums[i], count));
    }
}

}  // namespace

bool FitsSampleTables(const BlurPath &path) {
    if (path.kind == BlurKind::Spin) return false;
    const int32_t K = StepCount(path);
    return K <= kLargestTableSteps &&
           int64_t{K} * (int64_t{path.width} + path.height) <= kLargestTableEntries;
}

void MotionBlurRowsByTables(const BlurPath &path, const pixels::RowLayout &source,
                            const pixels::RowLayout &result, const pixels::MaskBits *mask,
                            const pixels::ProgressSink &sink, TableReading reading) {
    const size_t bytesPerPixel = source.bytesPerPixel;
    const int32_t W = source.width;
    const SampleTables t = MakeTables(path, bytesPerPixel, reading);
    const int32_t K = t.steps;
    const size_t lanes = static_cast<size_t>(W) * bytesPerPixel;
    std::vector<uint8_t> colors(lanes);
    std::vector<uint16_t> sums(t.shifted ? lanes : 0);
    std::vector<float> laneSteps(t.shifted ? lanes : 0), laneReciprocals(laneSteps.size());
    for (size_t i = 0; i < laneSteps.size(); ++i) {
        laneSteps[i] = static_cast<float>(t.leadingColumns[i / bytesPerPixel]);
        laneReciprocals[i] = 1.0f / laneSteps[i];  // infinite where no step is taken
    }
    std::vector<const uint8_t *> rows(K);

    pixels::WalkRows(source.height, sink, source.height, [&](int32_t r) {
        const uint8_t *in = source.Row(r);
        const uint8_t *maskRow = nullptr;
        if (mask != nullptr) maskRow = mask->Row(source.bottomUp ? mask->height - 1 - r : r);
        const int32_t rowSteps = t.leadingRows[r];
        for (int32_t k = 0; k < rowSteps; ++k)
            rows[k] = source.Row(t.rowIndex[static_cast<size_t>(r) * K + k]);

        if (t.shifted) {
            // Step k adds the source row it samples, moved by its shift, to
            // the span of columns that take it.
            std::memset(sums.data(), 0, lanes * sizeof(uint16_t));
            for (int32_t k = 0; k < rowSteps; ++k) {
                const int32_t start = t.spanStart[k], end = t.spanEnd[k];
                if (start >= end) break;
                const uint8_t *from =
                    rows[k] + static_cast<size_t>(start + t.shift[k]) * bytesPerPixel;
                uint16_t *to = sums.data() + static_cast<size_t>(start) * bytesPerPixel;
                const size_t count = static_cast<size_t>(end - start) * bytesPerPixel;
                for (size_t j = 0; j < count; ++j) to[j] = static_cast<uint16_t>(to[j] + from[j]);
            }
            Average(sums.data(), laneSteps.data(), laneReciprocals.data(), rowSteps, lanes,
                    colors.data());
        } else {
            for (int32_t c = 0; c < W; ++c) {
                const int32_t n = std::min(t.leadingColumns[c], rowSteps);
                if (n == 0) continue;
                const int32_t *offset = t.columnOffset.data() + static_cast<size_t>(c) * K;
                int32_t blue = 0, green = 0, red = 0;
                for (int32_t k = 0; k < n; ++k) {
                    const uint8_t *sample = rows[k] + offset[k];
                    blue += sample[0];
                    green += sample[1];
                    red += sample[2];
                }
                uint8_t *color = colors.data() + static_cast<size_t>(c) * bytesPerPixel;
                color[0] = static_cast<uint8_t>(DivideSamples(blue, n));
                color[1] = static_cast<uint8_t>(DivideSamples(green, n));
                color[2] = static_cast<uint8_t>(DivideSamples(red, n));
            }
        }
        KeepSourceWhereUnblurred(t, rowSteps, in, maskRow, W, bytesPerPixel, colors.data());
        StoreColorBytes(colors.data(), result.Row(r), static_cast<size_t>(W), bytesPerPixel);
    });
}

}  // namespace vok::effects3
