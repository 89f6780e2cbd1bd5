// The fast forms of the scaling routines. They do the same double
// operations in the same order as the plain rules; what they save is work
// that the rules repeat:
// - every result column of an enlargement maps onto the same source columns
//   and weights in every row, so the mapping is made once per call;
// - the horizontal interpolation of a source row, wx × p1 + (1 − wx) × p0,
//   is the same double for every result row that reads that source row, so
//   it is made once per source row and kept;
// - the box positions and weights of a line depend only on its length and
//   the result length, so they are made once per call, and the vertical box
//   filter walks rows in storage order with one sum per column.
// On processors with AVX2 the forms of scale_rows_avx2.h do the work: the
// same doubles four at a time (rows and columns on the source grid with
// their zero weight left out), and box filters whose quotients a 16-bit
// multiplier reproduces; the SSE2 forms below take the rest.
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "color_store.h"
#include "scale_rows.h"
#include "scale_rows_avx2.h"
#include "scale_schedule.h"
#include "vok/pixels/cpu_features.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <immintrin.h>
#define VOK_SCALE_AVX2 1
#endif

namespace vok::effects3 {
namespace {

// ---- Bilinear ------------------------------------------------------------------------

// Every result column's source columns and weights: as byte offsets in
// source rows (avx2::ColumnTap) or, for rows converted by
// avx2::ConvertColors, as lane offsets in them (avx2::LaneTap), one of the
// two filled.
struct ColumnMap {
    std::vector<avx2::ColumnTap> taps;
    std::vector<avx2::LaneTap> laneTaps;
};

// With `converted` the map holds lane taps (three lanes a pixel), otherwise
// byte taps of `bytesPerPixel` bytes a pixel. REQUIRES: with `converted`,
// 3 × sW < 2^32.
ColumnMap MapColumns(int32_t sW, int32_t dW, size_t bytesPerPixel, bool converted) {
    ColumnMap map;
    if (converted)
        map.laneTaps.resize(dW);
    else
        map.taps.resize(dW);
    const double xr = static_cast<double>(sW) / dW;
    for (int32_t x = 0; x < dW; ++x) {
        const double fx = x * xr;
        int32_t x0 = static_cast<int32_t>(std::trunc(fx));
        if (x0 > sW - 1) x0 = sW - 1;
        const int32_t x1 = x0 + 1 < sW ? x0 + 1 : x0;
        const double wx = fx - x0;
        if (converted)
            map.laneTaps[x] = {3 * static_cast<uint32_t>(x0), 3 * static_cast<uint32_t>(x1), wx};
        else
            map.taps[x] = {static_cast<size_t>(x0) * bytesPerPixel,
                           static_cast<size_t>(x1) * bytesPerPixel, wx, 1.0 - wx};
    }
    return map;
}

// wx × p1 + (1 − wx) × p0 of every result column of one source row, laid
// out like result pixels (`bytesPerPixel` lanes a pixel; the fourth lane of
// a 32-bit pixel interpolates the fourth bytes, which are never stored).
// `rowBytes` bounds the pixel bytes of the row.
void InterpolateRow(const uint8_t *row, size_t rowBytes, const ColumnMap &map, size_t bytesPerPixel,
                    double *lanes) {
    const size_t count = map.taps.size();
    size_t x = 0;
#if defined(__SSE2__)
    // A pixel's bytes as four doubles, from a four-byte load: for 24-bit
    // pixels only while that load stays within the row.
    const __m128i zero = _mm_setzero_si128();
    for (; x < count && map.taps[x].offset1 + 4 <= rowBytes; ++x, lanes += bytesPerPixel) {
        int32_t bytes0, bytes1;
        std::memcpy(&bytes0, row + map.taps[x].offset0, 4);
        std::memcpy(&bytes1, row + map.taps[x].offset1, 4);
        const __m128i p0 =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes0), zero), zero);
        const __m128i p1 =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes1), zero), zero);
        const __m128d wx = _mm_set1_pd(map.taps[x].weight);
        const __m128d complement = _mm_set1_pd(map.taps[x].complement);
        const __m128d low = _mm_add_pd(_mm_mul_pd(wx, _mm_cvtepi32_pd(p1)),
                                       _mm_mul_pd(complement, _mm_cvtepi32_pd(p0)));
        const __m128d high =
            _mm_add_pd(_mm_mul_pd(wx, _mm_cvtepi32_pd(_mm_srli_si128(p1, 8))),
                       _mm_mul_pd(complement, _mm_cvtepi32_pd(_mm_srli_si128(p0, 8))));
        _mm_storeu_pd(lanes, low);
        if (bytesPerPixel == 4)
            _mm_storeu_pd(lanes + 2, high);
        else
            _mm_store_sd(lanes + 2, high);
    }
#endif
    for (; x < count; ++x, lanes += bytesPerPixel) {
        const uint8_t *p0 = row + map.taps[x].offset0;
        const uint8_t *p1 = row + map.taps[x].offset1;
        const double wx = map.taps[x].weight, complement = map.taps[x].complement;
        lanes[0] = wx * p1[0] + complement * p0[0];
        lanes[1] = wx * p1[1] + complement * p0[1];
        lanes[2] = wx * p1[2] + complement * p0[2];
        if (bytesPerPixel == 4) lanes[3] = wx * p1[3] + complement * p0[3];
    }
}

// ChannelByte(wy × lower + (1 − wy) × upper) of every lane.
void BlendRows(const double *lower, const double *upper, double wy, double complement, size_t count,
               uint8_t *out) {
    size_t i = 0;
#if defined(__SSE2__)
    // cvttpd truncates as std::trunc does for every value that fits 32 bits;
    // the two saturating packs then clamp to 0..255 as ChannelByte does.
    const __m128d a = _mm_set1_pd(wy), b = _mm_set1_pd(complement);
    auto blend = [&](size_t j) {
        return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(a, _mm_loadu_pd(lower + j)),
                                           _mm_mul_pd(b, _mm_loadu_pd(upper + j))));
    };
    for (; i + 8 <= count; i += 8) {
        const __m128i low = _mm_unpacklo_epi64(blend(i), blend(i + 2));
        const __m128i high = _mm_unpacklo_epi64(blend(i + 4), blend(i + 6));
        const __m128i words = _mm_packs_epi32(low, high);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(words, words));
    }
#endif
    for (; i < count; ++i) out[i] = Byte(wy * lower[i] + complement * upper[i]);
}

#if defined(VOK_SCALE_AVX2)
// The interpolation four doubles at a time, for processors with AVX2
// (chosen at run time), when the source is wider than the result, into a
// row of colour lanes (three a pixel at both depths, as
// avx2::BlendColorRows reads them). The same operations on every lane.
// `colors` holds one lane more than the pixels need.
__attribute__((target("avx2"))) void InterpolateColorsAvx2(const uint8_t *row, size_t rowBytes,
                                                           const ColumnMap &map, double *colors) {
    const size_t count = map.taps.size();
    size_t x = 0;
    // A pixel's fourth lane is the next pixel's first, written again after
    // it; the last pixel's goes to the spare lane.
    for (; x < count && map.taps[x].offset1 + 4 <= rowBytes; ++x, colors += 3) {
        int32_t bytes0, bytes1;
        std::memcpy(&bytes0, row + map.taps[x].offset0, 4);
        std::memcpy(&bytes1, row + map.taps[x].offset1, 4);
        const __m256d p0 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes0)));
        const __m256d p1 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes1)));
        _mm256_storeu_pd(colors,
                         _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(map.taps[x].weight), p1),
                                       _mm256_mul_pd(_mm256_set1_pd(map.taps[x].complement), p0)));
    }
    for (; x < count; ++x, colors += 3) {
        const uint8_t *p0 = row + map.taps[x].offset0;
        const uint8_t *p1 = row + map.taps[x].offset1;
        const double wx = map.taps[x].weight, complement = map.taps[x].complement;
        colors[0] = wx * p1[0] + complement * p0[0];
        colors[1] = wx * p1[1] + complement * p0[1];
        colors[2] = wx * p1[2] + complement * p0[2];
    }
}

#endif

bool HasAvx2() { return pixels::CpuHas(pixels::CpuLevel::Avx2); }

// Rows of doubles start on a 64-byte line, so that the four-lane loads and
// stores of 32-bit pixels never straddle two lines.
constexpr size_t kLineDoubles = 8;
size_t RoundToLine(size_t lanes) {
    return (lanes + kLineDoubles - 1) / kLineDoubles * kLineDoubles;
}
double *AlignToLine(double *p) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    return p + ((64 - address % 64) % 64) / sizeof(double);
}

// Result columns interpolated at a time from a row being made doubles: the
// source lanes they read are converted just before, so that both stay in
// the first-level cache.
constexpr int32_t kChunkColumns = 256;

// Converts the `width` pixels of source row `row` into colour lanes in
// `converted` (avx2::ConvertColors) a chunk of result columns ahead of
// `interpolate(first, count)`, which reads for columns first .. first +
// count − 1 four lanes from each tap's offset, the fourth being the next
// pixel's first (offsets never fall as columns rise). `converted` holds
// four lanes past the row that stay zero.
//
// `next`, when not null, is the source row that the following call will
// convert: the part of it under each chunk is asked for (prefetched) as the
// chunk is converted, so that its bytes are on their way from memory a
// whole row ahead of their use.
//
// With `rowCount` 2, rows[0] and rows[1] are converted side by side, into
// converted[0] and converted[1], and `next` is the row after rows[1].
template <typename Interpolate>
void ConvertAhead(const uint8_t *const *rows, double *const *converted, int32_t rowCount,
                  const uint8_t *next, size_t bytesPerPixel, int32_t width, const ColumnMap &map,
                  Interpolate &&interpolate) {
    const int32_t count = static_cast<int32_t>(map.laneTaps.size());
    size_t made = 0;  // pixels converted
    for (int32_t x = 0; x < count; x += kChunkColumns) {
        const int32_t n = count - x < kChunkColumns ? count - x : kChunkColumns;
        const size_t needed = map.laneTaps[x + n - 1].offset1 / 3 + 2;
        const size_t end = needed < static_cast<size_t>(width) ? needed : width;
        if (next != nullptr)
            for (size_t at = made * bytesPerPixel; at < end * bytesPerPixel; at += 64)
                __builtin_prefetch(next + at);
        if (end > made) {
            for (int32_t r = 0; r < rowCount; ++r)
                avx2::ConvertColors(rows[r] + made * bytesPerPixel, bytesPerPixel, end - made,
                                    converted[r] + 3 * made);
            made = end;
        }
        interpolate(x, n);
    }
}

// The same for one row.
template <typename Interpolate>
void ConvertAhead(const uint8_t *row, const uint8_t *next, size_t bytesPerPixel, int32_t width,
                  const ColumnMap &map, double *converted, Interpolate &&interpolate) {
    ConvertAhead(&row, &converted, 1, next, bytesPerPixel, width, map,
                 std::forward<Interpolate>(interpolate));
}

// Two interpolated source rows, kept while result rows read them. With
// `colorLanes` (AVX2) the rows are rows of colour lanes, three a pixel;
// otherwise they are laid out like result pixels. With `converted` (AVX2,
// sources no wider than the result) a source row is made doubles once and
// interpolated from those; `converted` holds the source's row lanes and
// four more.
class RowCache {
public:
    RowCache(const pixels::RowLayout &source, const ColumnMap &map, size_t lanes, bool colorLanes,
             double *converted)
        : source_(source),
          map_(map),
          lanes_(RoundToLine(lanes + 1)),
          buffer_(lanes == 0 ? 0 : 2 * lanes_ + kLineDoubles),
          colorLanes_(colorLanes),
          converted_(converted) {}

    // The interpolated row `sy`, made unless held; the slot holding `keep`
    // is not reused.
    const double *Fetch(int32_t sy, int32_t keep) {
        for (int s = 0; s < 2; ++s)
            if (held_[s] == sy) return Slot(s);
        const int s = held_[0] == keep ? 1 : 0;
        if (converted_ != nullptr) {
            double *const colors = Slot(s);
            ConvertAhead(source_.Row(sy), sy + 1 < source_.height ? source_.Row(sy + 1) : nullptr,
                         source_.bytesPerPixel, source_.width, map_, converted_,
                         [&](int32_t first, int32_t count) {
                             avx2::InterpolateConvertedColors(converted_,
                                                              map_.laneTaps.data() + first, count,
                                                              colors + 3 * first);
                         });
        } else if (colorLanes_) {
#if defined(VOK_SCALE_AVX2)
            InterpolateColorsAvx2(source_.Row(sy), source_.rowBytes, map_, Slot(s));
#endif
        } else {
            InterpolateRow(source_.Row(sy), source_.rowBytes, map_, source_.bytesPerPixel, Slot(s));
        }
        held_[s] = sy;
        return Slot(s);
    }

private:
    double *Slot(int s) { return AlignToLine(buffer_.data()) + static_cast<size_t>(s) * lanes_; }

    const pixels::RowLayout &source_;
    const ColumnMap &map_;
    size_t lanes_;  // a slot: the row's lanes and one spare
    std::vector<double> buffer_;
    bool colorLanes_;
    double *converted_;
    int32_t held_[2] = {-1, -1};
};

// ---- Box filter ----------------------------------------------------------------------

// Sums are held in 32 bits: a box of at most `ratio` + 1 pixels of 255 fits
// while the ratio stays below 2^22. Longer boxes take the plain rule, whose
// sums are 64-bit.
constexpr double kLargestFastRatio = 4194304.0;

// Byte(sum / ratio) of every sum a box can reach, 255 x (ratio + 2) at
// most: the same division, made once per call instead of once per channel
// of every result pixel. Ratios up to 256 get a table; longer boxes divide.
class BoxQuotients {
public:
    explicit BoxQuotients(double ratio) : ratio_(ratio) {
        if (ratio > 256.0) return;
        const int32_t largest = 255 * (static_cast<int32_t>(ratio) + 2);
        table_.resize(static_cast<size_t>(largest) + 1);
        for (int32_t s = 0; s <= largest; ++s) table_[s] = Byte(s / ratio);
    }
    uint8_t operator()(int32_t sum) const {
        return static_cast<size_t>(sum) < table_.size() ? table_[sum] : Byte(sum / ratio_);
    }

private:
    double ratio_;
    std::vector<uint8_t> table_;
};

// Lines longer than this many pixels take the plain rule: a box schedule
// keeps 17 bytes per pixel of the line (4 or 3 bytes a pixel of a 1-pixel
// line of the picture), so a line of 2^22 pixels takes about 70 MiB.
constexpr int32_t kLargestScheduledLine = int32_t{1} << 22;

// Columns per strip of the vertical filter: its sums stay in the first-level
// cache while the rows are walked, and the reports of a strip's columns
// follow the strip.
constexpr int32_t kStripColumns = 512;

// Interpolated rows wider than this many lanes (two are kept, 8 bytes a
// lane) take the plain rule, which needs no working memory.
constexpr size_t kLargestCachedLanes = size_t{1} << 21;

// The source rows of result row y and the weight of the lower one.
struct RowMap {
    int32_t y0, y1;
    double wy;
};

RowMap MapRow(int32_t y, double yr, int32_t sH) {
    const double fy = y * yr;
    int32_t y0 = static_cast<int32_t>(std::trunc(fy));
    if (y0 > sH - 1) y0 = sH - 1;
    return {y0, y0 + 1 < sH ? y0 + 1 : y0, fy - y0};
}

void BilinearResampleFast(const pixels::RowLayout &source, const pixels::RowLayout &result,
                          const pixels::ProgressSink &sink) {
    if (!IsColorPair(source, result)) return;
    const int32_t sW = source.width, sH = source.height;
    const int32_t dW = result.width, dH = result.height;
    const size_t bytesPerPixel = source.bytesPerPixel;
    const size_t lanes = static_cast<size_t>(dW) * bytesPerPixel;
    const double yr = static_cast<double>(sH) / dH;
    const bool avx2 = HasAvx2();
    // At equal widths every result column lies on its source column (wx is
    // 0, and 0 × p + 1 × p is p): each result row blends two source rows
    // byte by byte, with no working memory.
    // 32-bit rows up to kLargestCachedLanes lanes are read as colour lanes
    // made once per source row, two of them kept, which leave the fourth
    // bytes out; 24-bit rows, all of whose bytes are colours, are blended
    // straight from their bytes, which costs less than making and reading
    // rows of doubles that do not stay in the first-level cache.
    if (avx2 && dW == sW) {
        const size_t rowLanes = source.rowBytes;
        const bool convert = bytesPerPixel == 4 && rowLanes <= kLargestCachedLanes;
        // Source rows as colour lanes, three a pixel.
        const size_t slot = RoundToLine(3 * static_cast<size_t>(sW));
        std::vector<double> converted(convert ? 2 * slot + kLineDoubles : 0);
        double *const rows = AlignToLine(converted.data());
        int32_t held[2] = {-1, -1};
        auto fetch = [&](int32_t sy, int32_t keep) -> const double * {
            for (int s = 0; s < 2; ++s)
                if (held[s] == sy) return rows + s * slot;
            const int s = held[0] == keep ? 1 : 0;
            avx2::ConvertColors(source.Row(sy), bytesPerPixel, static_cast<size_t>(sW),
                                rows + s * slot);
            held[s] = sy;
            return rows + s * slot;
        };
        for (int32_t y = 0; y < dH; ++y) {
            const RowMap m = MapRow(y, yr, sH);
            if (m.wy == 0.0) {
                // On a source row: 0 × lower + 1 × upper is upper.
                avx2::CopyColorBytes(source.Row(m.y0), dW, bytesPerPixel, result.Row(y));
            } else if (convert) {
                const double *upper = fetch(m.y0, m.y1);
                const double *lower = fetch(m.y1, m.y0);
                avx2::BlendColorRows(upper, lower, m.wy, dW, bytesPerPixel, result.Row(y));
            } else {
                avx2::BlendByteRows(source.Row(m.y0), source.Row(m.y1), m.wy, rowLanes,
                                    bytesPerPixel == 4, result.Row(y));
            }
            pixels::ReportRowProgress(sink, y, dH);
        }
        return;
    }
    if (lanes > kLargestCachedLanes) {
        BilinearResamplePlain(source, result, sink);
        return;
    }
    // With AVX2 a source no wider than the result is read as colour lanes
    // made once per source row; the offsets of the map then count them.
    const bool convert = avx2 && sW <= dW;
    // (lanes <= kLargestCachedLanes, so with `convert` 3 × sW < 2^32.)
    const ColumnMap map = MapColumns(sW, dW, bytesPerPixel, convert);
    // A result row that lies on a source row (wy is 0, and 0 × lower +
    // 1 × upper is upper) is its upper row interpolated. At equal heights
    // every row does, and with AVX2 each is interpolated straight into the
    // result's bytes, no interpolated row kept.
    // With AVX2 the kept rows are rows of colour lanes, three a pixel.
    const size_t cached = avx2 && dH == sH ? 0 : avx2 ? static_cast<size_t>(dW) * 3 : lanes;
    // Source rows as colour lanes: two of them at equal heights (below).
    const size_t convertedSlot = RoundToLine(3 * static_cast<size_t>(sW) + 4);
    std::vector<double> converted(
        convert ? (cached == 0 ? 2 : 1) * convertedSlot + kLineDoubles : 0, 0.0);
    double *const rowDoubles = converted.empty() ? nullptr : AlignToLine(converted.data());
    // At equal heights (with AVX2, from a source no wider than the result)
    // every result row is its source row interpolated straight into bytes;
    // rows are taken two at a time, so that each column's taps and weights
    // are read once for both. On 32-bit x86, whose eight vector registers
    // do not hold two rows of 32-bit pixels with the result bytes they keep,
    // 32-bit rows are taken one at a time (measured under wine: about 8 %
    // faster that way, while 24-bit rows gain from pairs there too).
    if (avx2 && cached == 0 && rowDoubles != nullptr) {
        double *const pair[2] = {rowDoubles, rowDoubles + convertedSlot};
        const int32_t rowsAtOnce = sizeof(void *) == 4 && bytesPerPixel == 4 ? 1 : 2;
        for (int32_t y = 0; y < dH; y += rowsAtOnce) {
            const int32_t count = dH - y < rowsAtOnce ? 1 : rowsAtOnce;
            const uint8_t *rows[2];
            uint8_t *outs[2];
            for (int32_t r = 0; r < count; ++r) {
                rows[r] = source.Row(MapRow(y + r, yr, sH).y0);
                outs[r] = result.Row(y + r);
            }
            const int32_t after = MapRow(y + count - 1, yr, sH).y0 + 1;
            ConvertAhead(rows, pair, count, after < sH ? source.Row(after) : nullptr, bytesPerPixel,
                         sW, map, [&](int32_t first, int32_t n) {
                             const size_t at = static_cast<size_t>(first) * bytesPerPixel;
                             if (count == 2)
                                 avx2::InterpolateConvertedPairToBytes(
                                     pair[0], pair[1], map.laneTaps.data() + first, n,
                                     bytesPerPixel, outs[0] + at, outs[1] + at);
                             else
                                 avx2::InterpolateConvertedToBytes(pair[0],
                                                                   map.laneTaps.data() + first, n,
                                                                   bytesPerPixel, outs[0] + at);
                         });
            for (int32_t r = 0; r < count; ++r) pixels::ReportRowProgress(sink, y + r, dH);
        }
        return;
    }
    RowCache cache(source, map, cached, avx2, rowDoubles);
    std::vector<uint8_t> colors(avx2 ? 0 : cached);
    for (int32_t y = 0; y < dH; ++y) {
        const RowMap m = MapRow(y, yr, sH);
        const int32_t y0 = m.y0, y1 = m.y1;
        const double wy = m.wy;
        if (avx2 && cached == 0) {
            avx2::InterpolateRowToBytes(source.Row(y0), source.rowBytes, map.taps.data(), dW,
                                        bytesPerPixel, result.Row(y));
            pixels::ReportRowProgress(sink, y, dH);
            continue;
        }
        const double *upper = cache.Fetch(y0, y1);
        // A row on the grid blends its upper row with itself (0 × upper +
        // 1 × upper), which the next result row is likely to read again.
        // With AVX2 it is its upper row's bytes (0 × lower + 1 × upper is
        // upper), and the lower row is not made.
        if (avx2 && wy == 0.0) {
            avx2::ColorRowToBytes(upper, dW, bytesPerPixel, result.Row(y));
            pixels::ReportRowProgress(sink, y, dH);
            continue;
        }
        const double *lower = wy == 0.0 ? upper : cache.Fetch(y1, y0);
        if (avx2) {
            avx2::BlendColorRows(upper, lower, wy, dW, bytesPerPixel, result.Row(y));
        } else {
            BlendRows(lower, upper, wy, 1.0 - wy, lanes, colors.data());
            StoreColorBytes(colors.data(), result.Row(y), static_cast<size_t>(dW), bytesPerPixel);
        }
        pixels::ReportRowProgress(sink, y, dH);
    }
}

void BoxShrinkHorizontalFast(const pixels::RowLayout &source, const pixels::RowLayout &result,
                             const pixels::ProgressSink &sink) {
    if (!IsColorPair(source, result) || result.height != source.height ||
        result.width > source.width)
        return;
    const int32_t sW = source.width, dW = result.width;
    if (sW > kLargestScheduledLine) {
        BoxShrinkHorizontalPlain(source, result, sink);
        return;
    }
    if (HasAvx2() && avx2::BoxShrinkHorizontal(source, result, sink)) return;
    const BoxSchedule schedule = ScheduleBoxes(sW, dW);
    if (schedule.ratio > kLargestFastRatio) {
        BoxShrinkHorizontalPlain(source, result, sink);
        return;
    }
    const size_t bytesPerPixel = source.bytesPerPixel;
    const BoxQuotients quotient(schedule.ratio);
    pixels::WalkRows(source.height, sink, source.height, [&](int32_t y) {
        const uint8_t *in = source.Row(y);
        uint8_t *out = result.Row(y);
        int32_t sum0 = 0, sum1 = 0, sum2 = 0;
        int32_t o = 0;
        for (int32_t i = 0; i < sW; ++i, in += bytesPerPixel) {
            if (!schedule.closes[i]) {
                sum0 += in[0];
                sum1 += in[1];
                sum2 += in[2];
                continue;
            }
            const double w = schedule.inside[i], e = schedule.beyond[i];
            sum0 += Part(in[0], w);
            sum1 += Part(in[1], w);
            sum2 += Part(in[2], w);
            out[0] = quotient(sum0);
            out[1] = quotient(sum1);
            out[2] = quotient(sum2);
            out += bytesPerPixel;
            // Boxes that close after the last result pixel write nothing,
            // and the final partial box is then not written either.
            if (++o == dW) return;
            sum0 = Part(in[0], e);
            sum1 = Part(in[1], e);
            sum2 = Part(in[2], e);
        }
        if (schedule.last > 0.0) {
            out[0] = Byte(sum0 / schedule.last);
            out[1] = Byte(sum1 / schedule.last);
            out[2] = Byte(sum2 / schedule.last);
        }
    });
}

void BoxShrinkVerticalFast(const pixels::RowLayout &source, const pixels::RowLayout &result,
                           const pixels::ProgressSink &sink) {
    if (!IsColorPair(source, result) || result.width != source.width ||
        result.height > source.height)
        return;
    const int32_t sW = source.width, sH = source.height, dH = result.height;
    if (sH > kLargestScheduledLine) {
        BoxShrinkVerticalPlain(source, result, sink);
        return;
    }
    if (HasAvx2() && avx2::BoxShrinkVertical(source, result, sink)) return;
    const BoxSchedule schedule = ScheduleBoxes(sH, dH);
    if (schedule.ratio > kLargestFastRatio) {
        BoxShrinkVerticalPlain(source, result, sink);
        return;
    }
    const size_t bytesPerPixel = source.bytesPerPixel;
    const BoxQuotients quotient(schedule.ratio);
    // One sum per lane of a strip (the fourth lane of 32-bit pixels is summed
    // too and never stored).
    std::vector<int32_t> sums(static_cast<size_t>(kStripColumns) * bytesPerPixel);
    std::vector<uint8_t> colors(sums.size());
    for (int32_t x0 = 0; x0 < sW; x0 += kStripColumns) {
        const int32_t columns = sW - x0 < kStripColumns ? sW - x0 : kStripColumns;
        const size_t lanes = static_cast<size_t>(columns) * bytesPerPixel;
        const size_t offset = static_cast<size_t>(x0) * bytesPerPixel;
        int32_t *sum = sums.data();
        uint8_t *color = colors.data();
        for (size_t j = 0; j < lanes; ++j) sum[j] = 0;
        int32_t o = 0;
        for (int32_t i = 0; i < sH && o < dH; ++i) {
            const uint8_t *in = source.Row(i) + offset;
            if (!schedule.closes[i]) {
                for (size_t j = 0; j < lanes; ++j) sum[j] += in[j];
                continue;
            }
            const double w = schedule.inside[i], e = schedule.beyond[i];
            size_t j = 0;
#if defined(__SSE2__)
            // Part() of four lanes at a time: cvttpd truncates v x w as the
            // conversion in Part does (the products lie in 0..255).
            const __m128d inside = _mm_set1_pd(w), beyond = _mm_set1_pd(e);
            const __m128i zero = _mm_setzero_si128();
            for (; j + 4 <= lanes; j += 4) {
                int32_t bytes;
                std::memcpy(&bytes, in + j, 4);
                const __m128i v =
                    _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
                const __m128d low = _mm_cvtepi32_pd(v),
                              high = _mm_cvtepi32_pd(_mm_srli_si128(v, 8));
                auto parts = [&](__m128d weight) {
                    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_mul_pd(low, weight)),
                                              _mm_cvttpd_epi32(_mm_mul_pd(high, weight)));
                };
                __m128i *lane = reinterpret_cast<__m128i *>(sum + j);
                alignas(16) int32_t closed[4];
                _mm_store_si128(reinterpret_cast<__m128i *>(closed),
                                _mm_add_epi32(_mm_loadu_si128(lane), parts(inside)));
                _mm_storeu_si128(lane, parts(beyond));
                for (int q = 0; q < 4; ++q) color[j + q] = quotient(closed[q]);
            }
#endif
            for (; j < lanes; ++j) {
                const int32_t closed = sum[j] + Part(in[j], w);
                color[j] = quotient(closed);
                sum[j] = Part(in[j], e);
            }
            StoreColorBytes(color, result.Row(o) + offset, static_cast<size_t>(columns),
                            bytesPerPixel);
            ++o;
        }
        if (o < dH && schedule.last > 0.0) {
            for (size_t j = 0; j < lanes; ++j) color[j] = Byte(sum[j] / schedule.last);
            StoreColorBytes(color, result.Row(o) + offset, static_cast<size_t>(columns),
                            bytesPerPixel);
        }
        const int32_t end = x0 + columns;
        for (int32_t x = x0; x < end; ++x) pixels::ReportRowProgress(sink, x, sW);
    }
}

}  // namespace

// Each fast form takes all its working memory before it writes or reports
// anything; when that memory cannot be had, the plain rule, which needs
// none, does the work.
void BilinearResample(const pixels::RowLayout &source, const pixels::RowLayout &result,
                      const pixels::ProgressSink &sink) {
    try {
        BilinearResampleFast(source, result, sink);
    } catch (const std::bad_alloc &) {
        BilinearResamplePlain(source, result, sink);
    }
}

void BoxShrinkHorizontal(const pixels::RowLayout &source, const pixels::RowLayout &result,
                         const pixels::ProgressSink &sink) {
    try {
        BoxShrinkHorizontalFast(source, result, sink);
    } catch (const std::bad_alloc &) {
        BoxShrinkHorizontalPlain(source, result, sink);
    }
}

void BoxShrinkVertical(const pixels::RowLayout &source, const pixels::RowLayout &result,
                       const pixels::ProgressSink &sink) {
    try {
        BoxShrinkVerticalFast(source, result, sink);
    } catch (const std::bad_alloc &) {
        BoxShrinkVerticalPlain(source, result, sink);
    }
}

}  // namespace vok::effects3
