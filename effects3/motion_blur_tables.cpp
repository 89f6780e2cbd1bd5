// MotionBlurRows through sample tables, for the linear and the zoom kinds.
// The positions come from SamplePosition itself, once per column and once
// per row instead of once per sample; the sums are integer sums of the same
// bytes (in any order, as integer addition is exact) and the averages are
// DivideSamples or DivideByMultiplier, which equal the integer division of
// the rule. Where every step shifts all columns alike, the columns that take
// all of a row's steps are averaged a vector of lanes at a time (SSE2, or
// AVX2 when the processor has it); where no step moves the columns at all,
// each row's sums are an earlier row's with the rows it no longer takes
// subtracted and the new ones added.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "color_store.h"
#include "motion_blur_rows.h"

#include "vok/pixels/cpu_features.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <immintrin.h>
#define VOK_BLUR_AVX2 1
#endif

namespace vok::effects3 {
namespace {

// Table entries (steps x (width + height)) beyond which the plain rule runs.
constexpr int64_t kLargestTableEntries = int64_t{1} << 22;
// Widths beyond which the plain rule runs. Besides the tables, a call keeps
// per-column counts (8 bytes a column) and one row of colour bytes (1 byte a
// lane): some 12 bytes a column of 32-bit pixels, however few steps are
// taken, so a width of 2^20 takes about 12 MiB; a blur along the columns
// adds its running sums, at most 4 MiB or two rows of 16-bit lanes.
constexpr int32_t kLargestTableWidth = int32_t{1} << 20;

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

// ---- Sums and averages of whole spans ---------------------------------------------
//
// The lanes of a span of columns that all take a row's n steps: sum[i] =
// from[i] (0 without `from`) + adds[..][i] - subs[..][i] in 16-bit lanes,
// kept in to[i] unless `to` is null, and out[i] = sum[i] / n. With the rows
// of the steps (each moved by its shift) as `adds` these are the row's
// averages; where no step shifts the columns, a row's sums are those of an
// earlier row with a few source rows added and a few taken away. The lanes
// wrap modulo 2^16 on the way, which leaves the end exact: every true sum,
// of n <= kLargestTableSteps bytes, is below 2^16. The division is
// DivideByMultiplier where the divisor is exact, DivideSamples otherwise.

struct RowChange {
    const uint16_t *from = nullptr;
    const uint8_t *const *adds = nullptr;
    int32_t addCount = 0;
    const uint8_t *const *subs = nullptr;
    int32_t subCount = 0;
    int32_t n = 0;  // the samples each lane's sum then holds
    // 32-bit pixels written straight into a result row: every fourth lane of
    // `out` keeps its byte.
    bool keepFourth = false;
};

void RunningRowPlain(const RowChange &change, size_t begin, size_t lanes,
                     const SampleDivisor &divisor, uint16_t *to, uint8_t *out) {
    for (size_t i = begin; i < lanes; ++i) {
        auto sum = static_cast<uint16_t>(change.from != nullptr ? change.from[i] : 0);
        for (int32_t a = 0; a < change.addCount; ++a)
            sum = static_cast<uint16_t>(sum + change.adds[a][i]);
        for (int32_t b = 0; b < change.subCount; ++b)
            sum = static_cast<uint16_t>(sum - change.subs[b][i]);
        if (to != nullptr) to[i] = sum;
        if (change.keepFourth && i % 4 == 3) continue;
        out[i] = static_cast<uint8_t>(change.n == 1       ? sum
                                      : divisor.exact ? DivideByMultiplier(sum, divisor)
                                                      : DivideSamples(sum, change.n));
    }
}

#if defined(__SSE2__)
// Sixteen lanes at a time, a last partial block again from lanes - 16.
void RunningRowSse2(const RowChange &change, size_t lanes, const SampleDivisor &divisor,
                    uint16_t *to, uint8_t *out) {
    if (lanes < 16) return RunningRowPlain(change, 0, lanes, divisor, to, out);
    const __m128i zero = _mm_setzero_si128();
    const __m128i multiplier = _mm_set1_epi16(static_cast<int16_t>(divisor.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(divisor.shift - 16);
    const __m128i colorBytes = _mm_set1_epi32(0x00FFFFFF);
    for (size_t i = 0;; i += 16) {
        if (i + 16 > lanes) i = lanes - 16;
        __m128i low = zero, high = zero;
        if (change.from != nullptr) {
            low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(change.from + i));
            high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(change.from + i + 8));
        }
        for (int32_t a = 0; a < change.addCount; ++a) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(change.adds[a] + i));
            low = _mm_add_epi16(low, _mm_unpacklo_epi8(bytes, zero));
            high = _mm_add_epi16(high, _mm_unpackhi_epi8(bytes, zero));
        }
        for (int32_t b = 0; b < change.subCount; ++b) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(change.subs[b] + i));
            low = _mm_sub_epi16(low, _mm_unpacklo_epi8(bytes, zero));
            high = _mm_sub_epi16(high, _mm_unpackhi_epi8(bytes, zero));
        }
        if (to != nullptr) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), low);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i + 8), high);
        }
        low = _mm_srl_epi16(_mm_mulhi_epu16(low, multiplier), shift);
        high = _mm_srl_epi16(_mm_mulhi_epu16(high, multiplier), shift);
        __m128i averages = _mm_packus_epi16(low, high);
        if (change.keepFourth) {
            const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i *>(out + i));
            averages = _mm_or_si128(_mm_and_si128(averages, colorBytes),
                                    _mm_andnot_si128(colorBytes, kept));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), averages);
        if (i + 16 == lanes) break;
    }
}
#endif

#if defined(VOK_BLUR_AVX2)
// Thirty-two lanes at a time, the last block again from lanes - 32.
__attribute__((target("avx2"))) void RunningRowAvx2(const RowChange &change, size_t lanes,
                                                    const SampleDivisor &divisor, uint16_t *to,
                                                    uint8_t *out) {
    if (lanes < 32) return RunningRowSse2(change, lanes, divisor, to, out);
    const __m256i multiplier = _mm256_set1_epi16(static_cast<int16_t>(divisor.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(divisor.shift - 16);
    const __m256i colorBytes = _mm256_set1_epi32(0x00FFFFFF);
    for (size_t i = 0;; i += 32) {
        if (i + 32 > lanes) i = lanes - 32;
        __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
        if (change.from != nullptr) {
            low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(change.from + i));
            high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(change.from + i + 16));
        }
        for (int32_t a = 0; a < change.addCount; ++a) {
            const uint8_t *from = change.adds[a] + i;
            low = _mm256_add_epi16(
                low, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from))));
            high = _mm256_add_epi16(high, _mm256_cvtepu8_epi16(_mm_loadu_si128(
                                              reinterpret_cast<const __m128i *>(from + 16))));
        }
        for (int32_t b = 0; b < change.subCount; ++b) {
            const uint8_t *from = change.subs[b] + i;
            low = _mm256_sub_epi16(
                low, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from))));
            high = _mm256_sub_epi16(high, _mm256_cvtepu8_epi16(_mm_loadu_si128(
                                              reinterpret_cast<const __m128i *>(from + 16))));
        }
        if (to != nullptr) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + i), low);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + i + 16), high);
        }
        low = _mm256_srl_epi16(_mm256_mulhi_epu16(low, multiplier), shift);
        high = _mm256_srl_epi16(_mm256_mulhi_epu16(high, multiplier), shift);
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        if (change.keepFourth) {
            const __m256i kept = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(out + i));
            packed = _mm256_blendv_epi8(kept, packed, colorBytes);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), packed);
        if (i + 32 == lanes) break;
    }
}
#endif

void RunningRow(const RowChange &change, size_t lanes, const SampleDivisor &divisor, bool wide,
                uint16_t *to, uint8_t *out) {
    if (change.n == 1 || !divisor.exact) return RunningRowPlain(change, 0, lanes, divisor, to, out);
#if defined(VOK_BLUR_AVX2)
    if (wide) return RunningRowAvx2(change, lanes, divisor, to, out);
#endif
    (void)wide;
#if defined(__SSE2__)
    RunningRowSse2(change, lanes, divisor, to, out);
#else
    RunningRowPlain(change, 0, lanes, divisor, to, out);
#endif
}

// The running sums of the last few rows (a ring of slots) and the source rows
// each holds, and the choice, for each new row, of the held row it differs
// least from.
class RowSums {
public:
    // `lanes` 16-bit sums a slot; as many slots (2 to 8) as fit 4 MiB. The
    // slots lie 96 bytes more than their sums apart: rows of a power-of-two
    // size would otherwise all start at the same offset in a 4 KiB page,
    // where the processor takes loads from one for stores to another.
    RowSums(size_t lanes, int32_t height)
        : lanes_(lanes),
          stride_(lanes + 48),
          slots_(static_cast<int32_t>(
              std::max<size_t>(2, std::min<size_t>(8, (size_t{1} << 21) / std::max<size_t>(lanes, 1))))),
          sums_(stride_ * static_cast<size_t>(slots_)),
          held_(static_cast<size_t>(slots_)),
          count_(static_cast<size_t>(height), 0) {}

    // Stored row r's sums over the source rows `taken`: from the held slot
    // that needs the fewest rows added and taken away, when that is fewer
    // than the rows themselves, from nothing otherwise. Writes the slot of
    // r and the averages into `out`.
    void Next(int32_t r, const std::vector<int32_t> &taken, const pixels::RowLayout &source,
              const SampleDivisor &divisor, bool wide, bool keepFourth, uint8_t *out) {
        const int32_t n = static_cast<int32_t>(taken.size());
        const int32_t slot = r % slots_;
        int32_t best = -1;
        size_t fewest = taken.size();
        for (int32_t p = 1; p < slots_ && p <= r; ++p) {
            const int32_t from = (r - p) % slots_;
            if (!held_[from].valid) continue;
            const size_t changes = Difference(held_[from].rows, taken, nullptr, nullptr);
            if (changes < fewest) {
                fewest = changes;
                best = from;
            }
        }
        adds_.clear();
        subs_.clear();
        RowChange change;
        change.n = n;
        change.keepFourth = keepFourth;
        if (best >= 0) {
            Difference(held_[best].rows, taken, &adds_, &subs_);
            change.from = sums_.data() + static_cast<size_t>(best) * stride_;
        } else {
            for (int32_t row : taken) adds_.push_back(row);
        }
        addRows_.clear();
        subRows_.clear();
        for (int32_t row : adds_) addRows_.push_back(source.Row(row));
        for (int32_t row : subs_) subRows_.push_back(source.Row(row));
        change.adds = addRows_.data();
        change.addCount = static_cast<int32_t>(addRows_.size());
        change.subs = subRows_.data();
        change.subCount = static_cast<int32_t>(subRows_.size());
        RunningRow(change, lanes_, divisor, wide, sums_.data() + static_cast<size_t>(slot) * stride_,
                   out);
        held_[slot].rows = taken;
        held_[slot].valid = true;
    }

    // A row that takes no step leaves its slot without sums.
    void Skip(int32_t r) { held_[r % slots_].valid = false; }

private:
    struct Held {
        std::vector<int32_t> rows;
        bool valid = false;
    };

    // The rows (with their multiplicity) in `now` but not in `before`, into
    // `adds`, and in `before` but not in `now`, into `subs`; answers how many.
    size_t Difference(const std::vector<int32_t> &before, const std::vector<int32_t> &now,
                      std::vector<int32_t> *adds, std::vector<int32_t> *subs) {
        for (int32_t row : now) ++count_[row];
        for (int32_t row : before) --count_[row];
        size_t changes = 0;
        for (int32_t row : now) {
            for (; count_[row] > 0; --count_[row], ++changes)
                if (adds != nullptr) adds->push_back(row);
        }
        for (int32_t row : before) {
            for (; count_[row] < 0; ++count_[row], ++changes)
                if (subs != nullptr) subs->push_back(row);
        }
        return changes;  // every count is back at 0
    }

    size_t lanes_, stride_;
    int32_t slots_;
    std::vector<uint16_t> sums_;
    std::vector<Held> held_;
    std::vector<int32_t> count_;  // per source row, 0 between calls of Difference
    std::vector<int32_t> adds_, subs_;
    std::vector<const uint8_t *> addRows_, subRows_;
};

// out[i] = (rows[0][i] + ... + rows[n - 1][i]) / n for i < lanes.
void AverageSpan(const uint8_t *const *rows, int32_t n, size_t lanes,
                 const SampleDivisor &divisor, bool wide, uint8_t *out) {
    if (n == 1) {  // one sample: its bytes
        std::memcpy(out, rows[0], lanes);
        return;
    }
    RowChange change;
    change.adds = rows;
    change.addCount = n;
    change.n = n;
    RunningRow(change, lanes, divisor, wide, nullptr, out);
}

}  // namespace

SampleDivisor MakeSampleDivisor(int32_t count) {
    SampleDivisor divisor;
    if (count < 2 || count > kLargestTableSteps) return divisor;
    // The largest shift whose multiplier still fits 16 bits leaves the
    // smallest relative excess; any shift that passes the test will do.
    for (int32_t shift = 16; shift < 32; ++shift) {
        const uint64_t power = uint64_t{1} << shift;
        const uint64_t multiplier = (power + static_cast<uint64_t>(count) - 1) / count;
        if (multiplier > 0xFFFF) break;
        const uint64_t excess = multiplier * static_cast<uint64_t>(count) - power;
        if (255 * static_cast<uint64_t>(count) * excess < power) {
            divisor.multiplier = static_cast<uint32_t>(multiplier);
            divisor.shift = shift;
            divisor.exact = true;
        }
    }
    return divisor;
}

bool FitsSampleTables(const BlurPath &path) {
    if (path.kind == BlurKind::Spin) return false;
    const int32_t K = StepCount(path);
    // A path without steps still makes the per-row and per-column tables:
    // it is measured as one step.
    return K <= kLargestTableSteps && path.width <= kLargestTableWidth &&
           int64_t{std::max(K, 1)} * (int64_t{path.width} + path.height) <= kLargestTableEntries;
}

void MotionBlurRowsByTables(const BlurPath &path, const pixels::RowLayout &source,
                            const pixels::RowLayout &result, const pixels::MaskBits *mask,
                            const pixels::ProgressSink &sink, TableReading reading) {
    const size_t bytesPerPixel = source.bytesPerPixel;
    const int32_t W = source.width;
    const SampleTables t = MakeTables(path, bytesPerPixel, reading);
    const int32_t K = t.steps;
    const size_t lanes = static_cast<size_t>(W) * bytesPerPixel;
    std::vector<uint8_t> colors(bytesPerPixel == 3 ? 0 : lanes);
    std::vector<SampleDivisor> divisors(t.shifted ? K + 1 : 0);
    for (int32_t n = 1; n < static_cast<int32_t>(divisors.size()); ++n)
        divisors[n] = MakeSampleDivisor(n);
    const bool wide = pixels::CpuHas(pixels::CpuLevel::Avx2);
    std::vector<const uint8_t *> rows(K), spanRows(K);
    // Steps that keep every column (a blur straight along the columns) let
    // each row's sums follow from an earlier row's: every column takes every
    // step (the span of the last step is the whole row, so no step shifts),
    // and each row's steps are its rows'.
    const bool running = t.shifted && K > 0 && t.spanStart[K - 1] == 0 && t.spanEnd[K - 1] == W;
    std::unique_ptr<RowSums> rowSums;
    if (running) rowSums = std::make_unique<RowSums>(lanes, source.height);
    std::vector<int32_t> taken;

    pixels::WalkRows(source.height, sink, source.height, [&](int32_t r) {
        const uint8_t *in = source.Row(r);
        const uint8_t *maskRow = nullptr;
        if (mask != nullptr) maskRow = mask->Row(source.bottomUp ? mask->height - 1 - r : r);
        const int32_t rowSteps = t.leadingRows[r];
        for (int32_t k = 0; k < rowSteps; ++k)
            rows[k] = source.Row(t.rowIndex[static_cast<size_t>(r) * K + k]);
        // A 24-bit row has no byte to keep: its colours go straight into the
        // result row. So do those of a 32-bit row of a blur along the columns
        // without a mask, all of whose pixels are averaged, around the fourth
        // bytes; other 32-bit colours are gathered first and stored around
        // the fourth bytes.
        const bool direct = bytesPerPixel == 3 || (running && mask == nullptr && rowSteps > 0);
        uint8_t *const target = direct ? result.Row(r) : colors.data();
        // Column c's average read through the column table (which also holds
        // the shifted columns of a shifted reading).
        auto gather = [&](int32_t c) {
            const int32_t n = std::min(t.leadingColumns[c], rowSteps);
            if (n == 0) return;
            const int32_t *offset = t.columnOffset.data() + static_cast<size_t>(c) * K;
            int32_t blue = 0, green = 0, red = 0;
            for (int32_t k = 0; k < n; ++k) {
                const uint8_t *sample = rows[k] + offset[k];
                blue += sample[0];
                green += sample[1];
                red += sample[2];
            }
            uint8_t *color = target + static_cast<size_t>(c) * bytesPerPixel;
            color[0] = static_cast<uint8_t>(DivideSamples(blue, n));
            color[1] = static_cast<uint8_t>(DivideSamples(green, n));
            color[2] = static_cast<uint8_t>(DivideSamples(red, n));
        };

        if (running) {
            // Every column takes all of the row's steps.
            if (rowSteps == 0) {
                rowSums->Skip(r);
            } else {
                taken.assign(t.rowIndex.begin() + static_cast<ptrdiff_t>(r) * K,
                             t.rowIndex.begin() + static_cast<ptrdiff_t>(r) * K + rowSteps);
                rowSums->Next(r, taken, source, divisors[rowSteps], wide, bytesPerPixel == 4,
                              target);
            }
        } else if (t.shifted) {
            // The columns that take all of the row's steps (spanStart and
            // spanEnd of its last step) average whole spans, each step's row
            // moved by its shift; every other column takes fewer steps and
            // is gathered on its own.
            int32_t start = 0, end = 0;
            if (rowSteps > 0) {
                start = t.spanStart[rowSteps - 1];
                end = t.spanEnd[rowSteps - 1];
            }
            if (start < end) {
                for (int32_t k = 0; k < rowSteps; ++k)
                    spanRows[k] = rows[k] + static_cast<size_t>(start + t.shift[k]) * bytesPerPixel;
                AverageSpan(spanRows.data(), rowSteps,
                            static_cast<size_t>(end - start) * bytesPerPixel, divisors[rowSteps],
                            wide, target + static_cast<size_t>(start) * bytesPerPixel);
            }
            if (start >= end) start = end = W;  // no full span: every column on its own
            for (int32_t c = 0; c < start; ++c) gather(c);
            for (int32_t c = end; c < W; ++c) gather(c);
        } else {
            for (int32_t c = 0; c < W; ++c) gather(c);
        }
        KeepSourceWhereUnblurred(t, rowSteps, in, maskRow, W, bytesPerPixel, target);
        if (!direct)
            StoreColorBytes(colors.data(), result.Row(r), static_cast<size_t>(W), bytesPerPixel);
    });
}

}  // namespace vok::effects3
