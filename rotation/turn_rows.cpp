#include "turn_rows.h"

#include <cstring>

#include "vok/pixels/cpu_features.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <immintrin.h>
#define VOK_TURN_AVX2 1
#define VOK_AVX2 __attribute__((target("avx2")))
#define VOK_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#endif

namespace vok::rotation {

namespace {

inline void CopyPixel(const uint8_t *from, uint8_t *to) { std::memcpy(to, from, kTurnPixelBytes); }

// True when truncating `position` toward zero gives an index in [0, limit).
// Decided on the double, so that no out-of-range value is ever converted.
inline bool TruncatesInside(double position, int32_t limit) {
    return position > -1.0 && position < static_cast<double>(limit);
}

// The lower tap index and the 8-bit weight of that tap (0 to 256) for one
// axis. REQUIRES: -1 < position < limit, where the conversion is defined.
struct AxisTaps {
    int32_t low;
    int32_t lowWeight;
};
inline AxisTaps TapsAt(double position) {
    int32_t low = static_cast<int32_t>(position);
    if (position < 0.0) low -= 1;
    const double high = static_cast<double>(low) + 1.0;
    return {low, static_cast<int32_t>(256.0 * (high - position))};
}

inline const uint8_t *TapOrFill(const SourcePixels &source, int32_t x, int32_t y,
                                const FillPixel &fill) {
    if (x < 0 || x >= source.width || y < 0 || y >= source.height) return fill.bytes;
    return source.Pixel(x, y);
}

}  // namespace

FillPixel FillPixelFromColor(uint32_t backColor) {
    return {{static_cast<uint8_t>(backColor & 0xFF), static_cast<uint8_t>((backColor >> 8) & 0xFF),
             static_cast<uint8_t>((backColor >> 16) & 0xFF), 0}};
}

void QuarterTurnRow(const SourcePixels &source, int32_t i, uint8_t *resultRow) {
    for (int32_t j = 0; j < source.height; ++j)
        CopyPixel(source.Pixel(i, source.height - 1 - j), resultRow + static_cast<size_t>(j) * 4);
}

void HalfTurnRowPlain(const SourcePixels &source, int32_t i, uint8_t *resultRow) {
    const uint8_t *sourceRow = source.Pixel(0, source.height - 1 - i);
    for (int32_t j = 0; j < source.width; ++j)
        CopyPixel(sourceRow + static_cast<size_t>(source.width - 1 - j) * 4,
                  resultRow + static_cast<size_t>(j) * 4);
}

void ThreeQuarterTurnRow(const SourcePixels &source, int32_t i, uint8_t *resultRow) {
    for (int32_t j = 0; j < source.height; ++j)
        CopyPixel(source.Pixel(source.width - 1 - i, j), resultRow + static_cast<size_t>(j) * 4);
}

void SampleNearest(const SourcePixels &source, double sx, double sy, const FillPixel &fill,
                   uint8_t *out) {
    if (TruncatesInside(sx, source.width) && TruncatesInside(sy, source.height)) {
        CopyPixel(source.Pixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy)), out);
    } else {
        CopyPixel(fill.bytes, out);
    }
}

void SampleBilinear(const SourcePixels &source, double sx, double sy, const FillPixel &fill,
                    uint8_t *out) {
    // Outside (-1, width) or (-1, height) every tap is the fill pixel, and
    // blending four equal taps gives that pixel back whatever the weights.
    if (!TruncatesInside(sx, source.width) || !TruncatesInside(sy, source.height)) {
        CopyPixel(fill.bytes, out);
        return;
    }
    const AxisTaps column = TapsAt(sx);
    const AxisTaps row = TapsAt(sy);
    const int32_t wx = column.lowWeight;
    const int32_t wy = row.lowWeight;
    const uint8_t *t00 = TapOrFill(source, column.low, row.low, fill);
    const uint8_t *t10 = TapOrFill(source, column.low + 1, row.low, fill);
    const uint8_t *t01 = TapOrFill(source, column.low, row.low + 1, fill);
    const uint8_t *t11 = TapOrFill(source, column.low + 1, row.low + 1, fill);
    for (int k = 0; k < 3; ++k) {
        const int32_t upper = (t10[k] * (256 - wx) + t00[k] * wx) >> 8;
        const int32_t lower = (t11[k] * (256 - wx) + t01[k] * wx) >> 8;
        out[k] = static_cast<uint8_t>((lower * (256 - wy) + upper * wy) >> 8);
    }
    out[3] = t00[3];
}

void NearestTurnRowPlain(const SourcePixels &source, const GeneralTurn &turn, const FillPixel &fill,
                         int32_t y, uint8_t *resultRow) {
    const TurnRowTerms terms = RowTerms(turn, y);
    for (int32_t x = 0; x < turn.width; ++x) {
        const SourcePosition p = PositionInRow(turn, terms, x);
        SampleNearest(source, p.x, p.y, fill, resultRow + static_cast<size_t>(x) * 4);
    }
}

void BilinearTurnRowPlain(const SourcePixels &source, const GeneralTurn &turn,
                          const FillPixel &fill, int32_t y, uint8_t *resultRow) {
    const TurnRowTerms terms = RowTerms(turn, y);
    for (int32_t x = 0; x < turn.width; ++x) {
        const SourcePosition p = PositionInRow(turn, terms, x);
        SampleBilinear(source, p.x, p.y, fill, resultRow + static_cast<size_t>(x) * 4);
    }
}

// ---- Fast forms ----

namespace {

// The first n in [0, count] at which `holds` is true, for a predicate that is
// false up to some column and true from there on.
template <typename Predicate>
int32_t FirstHolding(int32_t count, Predicate holds) {
    int32_t low = 0;
    int32_t high = count;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (holds(middle)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// The columns of [0, count) at which low < position(x) < high (or low <=
// position(x) when not strictLow), for a position that never decreases in x
// (`rising`) or never increases.
template <typename Position>
ColumnRun AxisRun(int32_t count, bool rising, Position position, double low, double high,
                  bool strictLow) {
    auto aboveLow = [&](int32_t x) {
        const double p = position(x);
        return strictLow ? p > low : p >= low;
    };
    auto belowHigh = [&](int32_t x) { return position(x) < high; };
    if (rising)
        return {FirstHolding(count, aboveLow),
                FirstHolding(count, [&](int32_t x) { return !belowHigh(x); })};
    return {FirstHolding(count, belowHigh),
            FirstHolding(count, [&](int32_t x) { return !aboveLow(x); })};
}

inline void StoreWord(uint8_t *to, uint32_t word) { std::memcpy(to, &word, 4); }

// Pixels [begin, end) of `row` set to `word`.
void FillWords(uint8_t *row, int32_t begin, int32_t end, uint32_t word) {
    int32_t x = begin;
#if defined(__SSE2__)
    const __m128i words = _mm_set1_epi32(static_cast<int>(word));
    for (; x + 4 <= end; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(row + static_cast<size_t>(x) * 4), words);
#endif
    for (; x < end; ++x) StoreWord(row + static_cast<size_t>(x) * 4, word);
}

inline uint32_t FillWord(const FillPixel &fill) {
    uint32_t word;
    std::memcpy(&word, fill.bytes, 4);
    return word;
}

#if defined(__SSE2__)
inline __m128i Load128(const uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
inline void Store128(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
// REQUIRES: p on a 16-byte boundary.
inline void Stream128(uint8_t *p, __m128i v) {
    _mm_stream_si128(reinterpret_cast<__m128i *>(p), v);
}

// Rows r0..r3 of a 4 x 4 matrix of 32-bit pixels become its columns.
inline void Transpose4(__m128i &r0, __m128i &r1, __m128i &r2, __m128i &r3) {
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
    const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
    const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
    r0 = _mm_unpacklo_epi64(t0, t1);
    r1 = _mm_unpackhi_epi64(t0, t1);
    r2 = _mm_unpacklo_epi64(t2, t3);
    r3 = _mm_unpackhi_epi64(t2, t3);
}
#endif

}  // namespace

ColumnRun RunInside(const GeneralTurn &turn, const TurnRowTerms &terms,
                    const SourceWindow &window) {
    const int32_t count = turn.width;
    const ColumnRun across = AxisRun(
        count, turn.cosine >= 0.0f, [&](int32_t x) { return PositionInRow(turn, terms, x).x; },
        window.lowX, window.highX, window.strictLow);
    const ColumnRun down = AxisRun(
        count, turn.sine <= 0.0f, [&](int32_t x) { return PositionInRow(turn, terms, x).y; },
        window.lowY, window.highY, window.strictLow);
    const int32_t begin = across.begin > down.begin ? across.begin : down.begin;
    const int32_t end = across.end < down.end ? across.end : down.end;
    if (begin >= end) return {0, 0};
    return {begin, end};
}

#if defined(__SSE2__)
namespace {

// Result rows [first, first + count - count mod 4) at result columns [jFrom,
// H), 4 x 4 blocks and then pixel by pixel for the last (H - jFrom) mod 4.
// sourceRow and sourceColumn as for TurnBandBlocks below.
template <bool reversedGroups, typename SourceRow, typename SourceColumn>
void TurnBlocksOfFour(int32_t H, int32_t jFrom, int32_t first, int32_t count,
                      const ResultRows &result, SourceRow sourceRow, SourceColumn sourceColumn) {
    const int32_t grouped = count - count % 4;
    int32_t j = jFrom;
    for (; j + 4 <= H; j += 4) {
        const uint8_t *s0 = sourceRow(j);
        const uint8_t *s1 = sourceRow(j + 1);
        const uint8_t *s2 = sourceRow(j + 2);
        const uint8_t *s3 = sourceRow(j + 3);
        const size_t column = static_cast<size_t>(j) * 4;
        for (int32_t g = 0; g < grouped; g += 4) {
            const int32_t i = first + g;
            const size_t at = sourceColumn(i);
            __m128i r0 = Load128(s0 + at), r1 = Load128(s1 + at), r2 = Load128(s2 + at),
                    r3 = Load128(s3 + at);
            Transpose4(r0, r1, r2, r3);
            Store128(result.Row(i + (reversedGroups ? 3 : 0)) + column, r0);
            Store128(result.Row(i + (reversedGroups ? 2 : 1)) + column, r1);
            Store128(result.Row(i + (reversedGroups ? 1 : 2)) + column, r2);
            Store128(result.Row(i + (reversedGroups ? 0 : 3)) + column, r3);
        }
    }
    for (; j < H; ++j)
        for (int32_t g = 0; g < grouped; g += 4)
            for (int32_t k = 0; k < 4; ++k)
                CopyPixel(sourceRow(j) + sourceColumn(first + g) + static_cast<size_t>(k) * 4,
                          result.Row(first + g + (reversedGroups ? 3 - k : k)) +
                              static_cast<size_t>(j) * 4);
}

inline bool IsLargeTurn(const SourcePixels &source) {
    return static_cast<uint64_t>(source.width) * static_cast<uint64_t>(source.height) *
               kTurnPixelBytes >=
           kStreamedTurnBytes;
}

// Pixels a side of the tiles of TurnBandBlocks.
constexpr int32_t kTurnTile = 16;

// The first result column of the band's tiles: the one whose pixels start a
// 64-byte line in every row of the band, or 0 when the rows do not share
// their place in a line or too few columns follow it.
inline int32_t TileColumnPhase(const ResultRows &result, int32_t first, int32_t H) {
    if (result.stride % 64 != 0) return 0;
    const uintptr_t offset = reinterpret_cast<uintptr_t>(result.Row(first)) & 63;
    if (offset % 4 != 0) return 0;
    const int32_t phase = static_cast<int32_t>(((64 - offset) & 63) / 4);
    return phase + kTurnTile <= H ? phase : 0;
}

// One band of a quarter or three-quarter turn, all but its last count mod 4
// rows. `sourceRow(j)` is the source row that gives result column j;
// `sourceColumn(i)` the byte offset of the first of the 4 source pixels that
// give result rows i to i + 3 at that column, in the order of the rows
// (reversedGroups false) or against it (true).
//
// The band's rows go in 16 x 16 pixel tiles, 16 source rows at a time: each
// tile reads 64 bytes of each of its 16 source rows into a small buffer,
// transposed 4 x 4 at a time, and then writes the buffer's rows out 64
// bytes each. So every cache line of source and result is touched in one
// burst, which keeps strides of a power of two (whose rows share cache
// sets) from evicting lines that are only partly used. What is left over
// (the last columns, rows beyond the last whole tile) goes 4 x 4 block by
// block, and then pixel by pixel.
//
// When every result row starts at the same place in a 64-byte line (a
// stride that is a multiple of 64 bytes, as for any width of a multiple of
// 16 pixels), the tiles begin at the first column whose pixels start a line,
// so that each 64-byte store of a tile row fills one whole line instead of
// parts of two; the columns before them go 4 x 4 block by block too.
// `large`: the turn's result holds kStreamedTurnBytes or more.
template <bool reversedGroups, typename SourceRow, typename SourceColumn>
void TurnBandBlocks(int32_t H, int32_t first, int32_t count, const ResultRows &result, bool large,
                    SourceRow sourceRow, SourceColumn sourceColumn) {
    constexpr int32_t kTile = kTurnTile;
    constexpr size_t kLine = kTile * 4;
    const int32_t tiles = count / kTile;
    // Tiles cover the columns [phase, tileEnd).
    const int32_t phase = tiles > 0 ? TileColumnPhase(result, first, H) : 0;
    const int32_t tileEnd = tiles > 0 ? H - (H - phase) % kTile : 0;
    alignas(16) uint8_t tile[kTile][kLine];
    // Tile rows go past the cache when the turn is large and they fill whole
    // lines: each band writes a line of 128 result rows at once, and reading
    // every one of those lines in before writing it over costs more than
    // the result's place in the cache is worth (kStreamedTurnBytes).
    const bool streamed = large && tiles > 0 && result.stride % 64 == 0 &&
                          (reinterpret_cast<uintptr_t>(result.Row(first) + phase * 4) & 63) == 0;
    // The bytes of each source row that the band reads.
    size_t bandLow = 0, bandHigh = 0;
    if (tiles > 0) {
        const size_t a = sourceColumn(first), b = sourceColumn(first + tiles * kTile - 4);
        bandLow = a < b ? a : b;
        bandHigh = (a < b ? b : a) + 16;
    }
    for (int32_t j = phase; j < tileEnd; j += kTile) {
        // The next 16 source rows are fetched while these are turned: their
        // lines lie a whole row apart, which the processor does not foresee.
        if (j + 2 * kTile <= tileEnd)
            for (int32_t r = j + kTile; r < j + 2 * kTile; ++r)
                for (size_t at = bandLow; at < bandHigh; at += 64)
                    _mm_prefetch(reinterpret_cast<const char *>(sourceRow(r) + at), _MM_HINT_T0);
        // Each source row is read at rising addresses: the three-quarter
        // turn takes its tiles, and the groups within them, from the last.
        for (int32_t tt = 0; tt < tiles; ++tt) {
            const int32_t t = reversedGroups ? tiles - 1 - tt : tt;
            const int32_t tileFirst = first + t * kTile;
            for (int32_t jj = 0; jj < kTile; jj += 4) {
                const uint8_t *s0 = sourceRow(j + jj);
                const uint8_t *s1 = sourceRow(j + jj + 1);
                const uint8_t *s2 = sourceRow(j + jj + 2);
                const uint8_t *s3 = sourceRow(j + jj + 3);
                for (int32_t gg = 0; gg < kTile; gg += 4) {
                    const int32_t g = reversedGroups ? kTile - 4 - gg : gg;
                    const size_t at = sourceColumn(tileFirst + g);
                    __m128i r0 = Load128(s0 + at), r1 = Load128(s1 + at), r2 = Load128(s2 + at),
                            r3 = Load128(s3 + at);
                    Transpose4(r0, r1, r2, r3);
                    uint8_t *const to = &tile[g][0] + static_cast<size_t>(jj) * 4;
                    Store128(to + kLine * (reversedGroups ? 3 : 0), r0);
                    Store128(to + kLine * (reversedGroups ? 2 : 1), r1);
                    Store128(to + kLine * (reversedGroups ? 1 : 2), r2);
                    Store128(to + kLine * (reversedGroups ? 0 : 3), r3);
                }
            }
            const size_t column = static_cast<size_t>(j) * 4;
            for (int32_t r = 0; r < kTile; ++r) {
                uint8_t *to = result.Row(tileFirst + r) + column;
                const uint8_t *from = tile[r];
                if (streamed) {
                    // One whole line: `to` starts it (see `streamed`).
                    Stream128(to, Load128(from));
                    Stream128(to + 16, Load128(from + 16));
                    Stream128(to + 32, Load128(from + 32));
                    Stream128(to + 48, Load128(from + 48));
                } else {
                    Store128(to, Load128(from));
                    Store128(to + 16, Load128(from + 16));
                    Store128(to + 32, Load128(from + 32));
                    Store128(to + 48, Load128(from + 48));
                }
            }
        }
    }
    // The tiled rows' columns before and after the tiles (TurnBlocksOfFour
    // ends at the column given as its H), then the rows beyond the tiles.
    // Streaming stores are ordered with later ones before the rest is written.
    if (streamed) _mm_sfence();
    TurnBlocksOfFour<reversedGroups>(phase, 0, first, tiles * kTile, result, sourceRow,
                                     sourceColumn);
    TurnBlocksOfFour<reversedGroups>(H, tileEnd, first, tiles * kTile, result, sourceRow,
                                     sourceColumn);
    TurnBlocksOfFour<reversedGroups>(H, 0, first + tiles * kTile, count - tiles * kTile, result,
                                     sourceRow, sourceColumn);
}

}  // namespace
#endif

void QuarterTurnBand(const SourcePixels &source, int32_t first, int32_t count,
                     const ResultRows &result) {
    const int32_t H = source.height;
    int32_t grouped = 0;
#if defined(__SSE2__)
    grouped = count - count % 4;
    // R(i, j) = P(i, H - 1 - j): column j from source row H - 1 - j, rows
    // i to i + 3 from the 4 pixels starting at column i.
    TurnBandBlocks<false>(
        H, first, count, result, IsLargeTurn(source),
        [&](int32_t j) { return source.Pixel(0, H - 1 - j); },
        [](int32_t i) { return static_cast<size_t>(i) * 4; });
#endif
    for (int32_t i = first + grouped; i < first + count; ++i)
        QuarterTurnRow(source, i, result.Row(i));
}

void ThreeQuarterTurnBand(const SourcePixels &source, int32_t first, int32_t count,
                          const ResultRows &result) {
    const int32_t W = source.width;
    int32_t grouped = 0;
#if defined(__SSE2__)
    grouped = count - count % 4;
    // R(i, j) = P(W - 1 - i, j): column j from source row j, rows i + 3 down
    // to i from the 4 pixels starting at column W - 4 - i.
    TurnBandBlocks<true>(
        source.height, first, count, result, IsLargeTurn(source),
        [&](int32_t j) { return source.Pixel(0, j); },
        [W](int32_t i) { return static_cast<size_t>(W - 4 - i) * 4; });
#endif
    for (int32_t i = first + grouped; i < first + count; ++i)
        ThreeQuarterTurnRow(source, i, result.Row(i));
}

void HalfTurnRow(const SourcePixels &source, int32_t i, uint8_t *resultRow) {
    const uint8_t *sourceRow = source.Pixel(0, source.height - 1 - i);
    const int32_t W = source.width;
    int32_t j = 0;
#if defined(__SSE2__)
    // Result pixels j to j + 15 are source pixels W - 1 - j down to W - 16 - j.
    for (; j + 16 <= W; j += 16) {
        const uint8_t *from = sourceRow + static_cast<size_t>(W - 16 - j) * 4;
        uint8_t *to = resultRow + static_cast<size_t>(j) * 4;
        const __m128i a = Load128(from), b = Load128(from + 16), c = Load128(from + 32),
                      d = Load128(from + 48);
        Store128(to, _mm_shuffle_epi32(d, 0x1B));
        Store128(to + 16, _mm_shuffle_epi32(c, 0x1B));
        Store128(to + 32, _mm_shuffle_epi32(b, 0x1B));
        Store128(to + 48, _mm_shuffle_epi32(a, 0x1B));
    }
    for (; j + 4 <= W; j += 4)
        Store128(resultRow + static_cast<size_t>(j) * 4,
                 _mm_shuffle_epi32(Load128(sourceRow + static_cast<size_t>(W - 4 - j) * 4), 0x1B));
#endif
    for (; j < W; ++j)
        CopyPixel(sourceRow + static_cast<size_t>(W - 1 - j) * 4,
                  resultRow + static_cast<size_t>(j) * 4);
}

namespace {

#if defined(__SSE2__)
// How far ahead along a result row the source pixels are asked for. A turned
// row crosses a new source row every pixel or two, a walk the processors'
// own prefetchers do not follow, and from pictures of 4096 x 4096 on the
// lines it needs have left the nearer caches between one result row and the
// next; asking 64 pixels ahead hides most of that wait.
constexpr int32_t kTurnPrefetchPixels = 64;

// The first of the pixels whose lines are asked for while the group of
// `group` pixels at x is made: kTurnPrefetchPixels ahead while that group
// still lies in the run [x, end), else the group itself, so that every
// line asked for is a source line and no index passes the run's end.
// REQUIRES: x + group <= end.
inline int32_t AheadOf(int32_t x, int32_t end, int32_t group) {
    return end - x >= kTurnPrefetchPixels + group ? x + kTurnPrefetchPixels : x;
}

// Asks for the line of source pixel (column, row).
// REQUIRES: the pixel lies in the source.
inline void PrefetchSourcePixel(const SourcePixels &source, int32_t column, int32_t row) {
    _mm_prefetch(reinterpret_cast<const char *>(source.Pixel(column, row)), _MM_HINT_T0);
}

// The four columns and rows of a group of pixels, in lanes 0 to 3.
struct FourTruncated {
    __m128i columns;
    __m128i rows;
};

// PositionInRow's operations for pixels x and x + 1, two doubles an
// instruction: X = x + xmin, sx = X c + Ys, sy = Yc - X s.
struct PositionLanes {
    __m128d xmin, c, s, ys, yc;
    PositionLanes(const GeneralTurn &turn, const TurnRowTerms &terms)
        : xmin(_mm_set1_pd(turn.xmin)),
          c(_mm_set1_pd(static_cast<double>(turn.cosine))),
          s(_mm_set1_pd(static_cast<double>(turn.sine))),
          ys(_mm_set1_pd(terms.ys)),
          yc(_mm_set1_pd(terms.yc)) {}
    void At(int32_t x, __m128d *sx, __m128d *sy) const {
        const __m128d X = _mm_add_pd(_mm_cvtepi32_pd(_mm_set_epi32(0, 0, x + 1, x)), xmin);
        *sx = _mm_add_pd(_mm_mul_pd(X, c), ys);
        *sy = _mm_sub_pd(yc, _mm_mul_pd(X, s));
    }
    // The positions of x .. x + 3 truncated toward zero (cvttpd2dq, as the
    // conversion to int32_t truncates).
    FourTruncated Truncated(int32_t x) const {
        __m128d sx0, sy0, sx1, sy1;
        At(x, &sx0, &sy0);
        At(x + 2, &sx1, &sy1);
        return {_mm_unpacklo_epi64(_mm_cvttpd_epi32(sx0), _mm_cvttpd_epi32(sx1)),
                _mm_unpacklo_epi64(_mm_cvttpd_epi32(sy0), _mm_cvttpd_epi32(sy1))};
    }
};

// Asks for the lines of the four pixels whose truncated positions are given.
// REQUIRES: every position inside the source.
inline void PrefetchFour(const SourcePixels &source, const FourTruncated &at) {
    int32_t columns[4];
    int32_t rows[4];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(columns), at.columns);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(rows), at.rows);
    for (int k = 0; k < 4; ++k) PrefetchSourcePixel(source, columns[k], rows[k]);
}

// The four source pixels at the given positions, in lanes 0 to 3.
// REQUIRES: every position inside the source.
inline __m128i GatherFour(const SourcePixels &source, const FourTruncated &at) {
    int32_t columns[4];
    int32_t rows[4];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(columns), at.columns);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(rows), at.rows);
    uint32_t p[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&p[k], source.Pixel(columns[k], rows[k]), 4);
    return _mm_setr_epi32(static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2]),
                          static_cast<int>(p[3]));
}

// Columns [x, end) of a row of the nearest turn whose every position
// truncates into the source, four at a time; answers the first column left.
int32_t NearestRunSse2(const SourcePixels &source, const GeneralTurn &turn,
                       const TurnRowTerms &terms, int32_t x, int32_t end, uint8_t *resultRow) {
    const PositionLanes lanes(turn, terms);
    for (; x + 4 <= end; x += 4) {
        PrefetchFour(source, lanes.Truncated(AheadOf(x, end, 4)));
        Store128(resultRow + static_cast<size_t>(x) * 4, GatherFour(source, lanes.Truncated(x)));
    }
    return x;
}

// The weights of four pixels as SampleBilinear forms them from their
// positions sx and their truncations x0 (two pixels a call): trunc(256 (x0 +
// 1 - sx)), the low tap's weight.
inline __m128i LowWeights(__m128d sx0, __m128i x00, __m128d sx1, __m128i x01) {
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d scale = _mm_set1_pd(256.0);
    const __m128i w0 =
        _mm_cvttpd_epi32(_mm_mul_pd(scale, _mm_sub_pd(_mm_add_pd(_mm_cvtepi32_pd(x00), one), sx0)));
    const __m128i w1 =
        _mm_cvttpd_epi32(_mm_mul_pd(scale, _mm_sub_pd(_mm_add_pd(_mm_cvtepi32_pd(x01), one), sx1)));
    return _mm_unpacklo_epi64(w0, w1);
}

inline __m128i LoadPair(const uint8_t *p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
}
// Lanes 0 and 2 of a, then of b (the even 32-bit lanes), or the odd ones.
inline __m128i EvenLanes(__m128i a, __m128i b) {
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
inline __m128i OddLanes(__m128i a, __m128i b) {
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// SampleBilinear's blend of two pixels in 16-bit lanes (four a pixel): taps
// t00, t10, t01, t11 and the low taps' weights wx and wy, each repeated over
// its pixel's four lanes. No sum leaves 16 bits: each pair of weights adds
// up to 256, so a sum is at most 255 x 256.
inline __m128i BlendTwo(__m128i t00, __m128i t10, __m128i t01, __m128i t11, __m128i wx,
                        __m128i wy) {
    const __m128i full = _mm_set1_epi16(256);
    const __m128i wx1 = _mm_sub_epi16(full, wx);
    const __m128i wy1 = _mm_sub_epi16(full, wy);
    const __m128i upper =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t10, wx1), _mm_mullo_epi16(t00, wx)), 8);
    const __m128i lower =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t11, wx1), _mm_mullo_epi16(t01, wx)), 8);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lower, wy1), _mm_mullo_epi16(upper, wy)),
                          8);
}

// Four pixels of SampleBilinear whose taps all lie in the source: the low
// taps at the given positions, their weights wx and wy (32-bit lanes, 0 to
// 256). The fourth byte is the (x0, y0) tap's.
inline __m128i BlendFour(const SourcePixels &source, const FourTruncated &at, __m128i wx,
                         __m128i wy) {
    int32_t columns[4];
    int32_t rows[4];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(columns), at.columns);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(rows), at.rows);
    const uint8_t *t0 = source.Pixel(columns[0], rows[0]);
    const uint8_t *t1 = source.Pixel(columns[1], rows[1]);
    const uint8_t *t2 = source.Pixel(columns[2], rows[2]);
    const uint8_t *t3 = source.Pixel(columns[3], rows[3]);
    const size_t stride = source.rowStride;
    // Each 8-byte load holds a low tap and the tap to its right.
    const __m128i upper01 = _mm_unpacklo_epi64(LoadPair(t0), LoadPair(t1));
    const __m128i upper23 = _mm_unpacklo_epi64(LoadPair(t2), LoadPair(t3));
    const __m128i lower01 = _mm_unpacklo_epi64(LoadPair(t0 + stride), LoadPair(t1 + stride));
    const __m128i lower23 = _mm_unpacklo_epi64(LoadPair(t2 + stride), LoadPair(t3 + stride));
    const __m128i t00 = EvenLanes(upper01, upper23), t10 = OddLanes(upper01, upper23);
    const __m128i t01 = EvenLanes(lower01, lower23), t11 = OddLanes(lower01, lower23);

    const __m128i w = _mm_packs_epi32(wx, wy);  // wx of pixels 0 to 3, then wy
    const __m128i wxPairs = _mm_unpacklo_epi16(w, w);
    const __m128i wyPairs = _mm_unpackhi_epi16(w, w);
    const __m128i zero = _mm_setzero_si128();
    const __m128i first =
        BlendTwo(_mm_unpacklo_epi8(t00, zero), _mm_unpacklo_epi8(t10, zero),
                 _mm_unpacklo_epi8(t01, zero), _mm_unpacklo_epi8(t11, zero),
                 _mm_unpacklo_epi32(wxPairs, wxPairs), _mm_unpacklo_epi32(wyPairs, wyPairs));
    const __m128i second =
        BlendTwo(_mm_unpackhi_epi8(t00, zero), _mm_unpackhi_epi8(t10, zero),
                 _mm_unpackhi_epi8(t01, zero), _mm_unpackhi_epi8(t11, zero),
                 _mm_unpackhi_epi32(wxPairs, wxPairs), _mm_unpackhi_epi32(wyPairs, wyPairs));
    const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm_or_si128(_mm_andnot_si128(fourth, _mm_packus_epi16(first, second)),
                        _mm_and_si128(fourth, t00));
}

// Columns [x, end) of a row whose every pixel has all four taps in the
// source, four at a time; answers the first column left. No position is
// negative here, so the low tap is the truncation.
int32_t BilinearRunSse2(const SourcePixels &source, const GeneralTurn &turn,
                        const TurnRowTerms &terms, int32_t x, int32_t end, uint8_t *resultRow) {
    const PositionLanes lanes(turn, terms);
    for (; x + 4 <= end; x += 4) {
        PrefetchFour(source, lanes.Truncated(AheadOf(x, end, 4)));
        __m128d sx0, sy0, sx1, sy1;
        lanes.At(x, &sx0, &sy0);
        lanes.At(x + 2, &sx1, &sy1);
        const __m128i x00 = _mm_cvttpd_epi32(sx0), x01 = _mm_cvttpd_epi32(sx1);
        const __m128i y00 = _mm_cvttpd_epi32(sy0), y01 = _mm_cvttpd_epi32(sy1);
        const FourTruncated at{_mm_unpacklo_epi64(x00, x01), _mm_unpacklo_epi64(y00, y01)};
        Store128(
            resultRow + static_cast<size_t>(x) * 4,
            BlendFour(source, at, LowWeights(sx0, x00, sx1, x01), LowWeights(sy0, y00, sy1, y01)));
    }
    return x;
}
#endif

#if defined(VOK_TURN_AVX2)
// Four pixels' truncated positions and their low taps' weights (32-bit
// lanes), as SampleBilinear forms them where no position is negative.
struct PositionsAndWeights {
    FourTruncated at;
    __m128i wx, wy;
};

// The same operations as PositionLanes on four pixels an instruction.
struct PositionLanes4 {
    __m256d xmin, c, s, ys, yc;
    VOK_AVX2 PositionLanes4(const GeneralTurn &turn, const TurnRowTerms &terms)
        : xmin(_mm256_set1_pd(turn.xmin)),
          c(_mm256_set1_pd(static_cast<double>(turn.cosine))),
          s(_mm256_set1_pd(static_cast<double>(turn.sine))),
          ys(_mm256_set1_pd(terms.ys)),
          yc(_mm256_set1_pd(terms.yc)) {}
    // Pixels x .. x + 3: X, sx and sy.
    VOK_AVX2_INLINE void At(int32_t x, __m256d *sx, __m256d *sy) const {
        const __m256d X = _mm256_add_pd(
            _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3))), xmin);
        *sx = _mm256_add_pd(_mm256_mul_pd(X, c), ys);
        *sy = _mm256_sub_pd(yc, _mm256_mul_pd(X, s));
    }
    VOK_AVX2_INLINE FourTruncated Truncated(int32_t x) const {
        __m256d sx, sy;
        At(x, &sx, &sy);
        return {_mm256_cvttpd_epi32(sx), _mm256_cvttpd_epi32(sy)};
    }
    // trunc(256 (x0 + 1 - position)) of each axis.
    VOK_AVX2_INLINE PositionsAndWeights WithWeights(int32_t x) const {
        const __m256d one = _mm256_set1_pd(1.0);
        const __m256d scale = _mm256_set1_pd(256.0);
        __m256d sx, sy;
        At(x, &sx, &sy);
        const FourTruncated at{_mm256_cvttpd_epi32(sx), _mm256_cvttpd_epi32(sy)};
        return {at,
                _mm256_cvttpd_epi32(_mm256_mul_pd(
                    scale, _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(at.columns), one), sx))),
                _mm256_cvttpd_epi32(_mm256_mul_pd(
                    scale, _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(at.rows), one), sy)))};
    }
};

// NearestRunSse2 with the positions four at a time.
VOK_AVX2 int32_t NearestRunAvx2(const SourcePixels &source, const GeneralTurn &turn,
                                const TurnRowTerms &terms, int32_t x, int32_t end,
                                uint8_t *resultRow) {
    const PositionLanes4 l(turn, terms);
    for (; x + 4 <= end; x += 4) {
        PrefetchFour(source, l.Truncated(AheadOf(x, end, 4)));
        Store128(resultRow + static_cast<size_t>(x) * 4, GatherFour(source, l.Truncated(x)));
    }
    _mm256_zeroupper();
    return x;
}

// BlendTwo on two pairs of pixels at once, one pair in each 128-bit half.
VOK_AVX2_INLINE __m256i BlendTwoPairs(__m256i t00, __m256i t10, __m256i t01, __m256i t11,
                                      __m256i wx, __m256i wy) {
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i wx1 = _mm256_sub_epi16(full, wx);
    const __m256i wy1 = _mm256_sub_epi16(full, wy);
    const __m256i upper = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(t10, wx1), _mm256_mullo_epi16(t00, wx)), 8);
    const __m256i lower = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(t11, wx1), _mm256_mullo_epi16(t01, wx)), 8);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(lower, wy1), _mm256_mullo_epi16(upper, wy)), 8);
}

// The 8-byte tap pairs at the four pixels' low taps (`rowOffset` bytes
// further, for the lower pairs): pixels 0 and 1 in the first 128-bit half,
// then 2 and 3.
VOK_AVX2_INLINE __m256i TapPairs(const uint8_t *const taps[4], size_t rowOffset,
                                 const uint8_t *const later[4]) {
    const __m128i first =
        _mm_unpacklo_epi64(LoadPair(taps[0] + rowOffset), LoadPair(taps[1] + rowOffset));
    const __m128i second =
        _mm_unpacklo_epi64(LoadPair(later[0] + rowOffset), LoadPair(later[1] + rowOffset));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
}

// EvenLanes and OddLanes in each 128-bit half.
VOK_AVX2_INLINE __m256i EvenLanes256(__m256i a, __m256i b) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
VOK_AVX2_INLINE __m256i OddLanes256(__m256i a, __m256i b) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// BlendFour on eight pixels, 0 to 3 in the first 128-bit half and 4 to 7 in
// the second: the low taps' positions and weights of each four.
VOK_AVX2_INLINE __m256i BlendEight(const SourcePixels &source, const FourTruncated &at0,
                                   __m128i wx0, __m128i wy0, const FourTruncated &at1, __m128i wx1,
                                   __m128i wy1) {
    int32_t columns[8];
    int32_t rows[8];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(columns), at0.columns);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(columns + 4), at1.columns);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(rows), at0.rows);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(rows + 4), at1.rows);
    const uint8_t *t[8];
    for (int k = 0; k < 8; ++k) t[k] = source.Pixel(columns[k], rows[k]);
    const size_t stride = source.rowStride;
    // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7, upper and lower pairs.
    const __m256i upperA = TapPairs(t, 0, t + 4), upperB = TapPairs(t + 2, 0, t + 6);
    const __m256i lowerA = TapPairs(t, stride, t + 4), lowerB = TapPairs(t + 2, stride, t + 6);
    const __m256i t00 = EvenLanes256(upperA, upperB), t10 = OddLanes256(upperA, upperB);
    const __m256i t01 = EvenLanes256(lowerA, lowerB), t11 = OddLanes256(lowerA, lowerB);

    // Each half: wx of its four pixels, then wy, as 16-bit lanes.
    const __m256i w = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_packs_epi32(wx0, wy0)),
                                              _mm_packs_epi32(wx1, wy1), 1);
    const __m256i wxPairs = _mm256_unpacklo_epi16(w, w);
    const __m256i wyPairs = _mm256_unpackhi_epi16(w, w);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i first = BlendTwoPairs(
        _mm256_unpacklo_epi8(t00, zero), _mm256_unpacklo_epi8(t10, zero),
        _mm256_unpacklo_epi8(t01, zero), _mm256_unpacklo_epi8(t11, zero),
        _mm256_unpacklo_epi32(wxPairs, wxPairs), _mm256_unpacklo_epi32(wyPairs, wyPairs));
    const __m256i second = BlendTwoPairs(
        _mm256_unpackhi_epi8(t00, zero), _mm256_unpackhi_epi8(t10, zero),
        _mm256_unpackhi_epi8(t01, zero), _mm256_unpackhi_epi8(t11, zero),
        _mm256_unpackhi_epi32(wxPairs, wxPairs), _mm256_unpackhi_epi32(wyPairs, wyPairs));
    const __m256i fourth = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm256_or_si256(_mm256_andnot_si256(fourth, _mm256_packus_epi16(first, second)),
                           _mm256_and_si256(fourth, t00));
}

// BilinearRunSse2 with the positions and weights four at a time and the
// blend eight pixels at a time.
VOK_AVX2 int32_t BilinearRunAvx2(const SourcePixels &source, const GeneralTurn &turn,
                                 const TurnRowTerms &terms, int32_t x, int32_t end,
                                 uint8_t *resultRow) {
    const PositionLanes4 l(turn, terms);
    for (; x + 8 <= end; x += 8) {
        const int32_t ahead = AheadOf(x, end, 8);
        PrefetchFour(source, l.Truncated(ahead));
        PrefetchFour(source, l.Truncated(ahead + 4));
        const PositionsAndWeights a = l.WithWeights(x), b = l.WithWeights(x + 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(resultRow + static_cast<size_t>(x) * 4),
                            BlendEight(source, a.at, a.wx, a.wy, b.at, b.wx, b.wy));
    }
    _mm256_zeroupper();
    return x;
}
#endif

}  // namespace

void NearestTurnRow(const SourcePixels &source, const GeneralTurn &turn, const FillPixel &fill,
                    int32_t y, uint8_t *resultRow) {
    const TurnRowTerms terms = RowTerms(turn, y);
    // Exactly the positions that SampleNearest takes from the source.
    const ColumnRun run = RunInside(
        turn, terms,
        {-1.0, static_cast<double>(source.width), -1.0, static_cast<double>(source.height), true});
    const uint32_t fillWord = FillWord(fill);
    FillWords(resultRow, 0, run.begin, fillWord);
    int32_t x = run.begin;
#if defined(VOK_TURN_AVX2)
    if (pixels::CpuHas(pixels::CpuLevel::Avx2))
        x = NearestRunAvx2(source, turn, terms, x, run.end, resultRow);
#endif
#if defined(__SSE2__)
    x = NearestRunSse2(source, turn, terms, x, run.end, resultRow);
#endif
    for (; x < run.end; ++x) {
        const SourcePosition p = PositionInRow(turn, terms, x);
        CopyPixel(source.Pixel(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)),
                  resultRow + static_cast<size_t>(x) * 4);
    }
    FillWords(resultRow, run.end, turn.width, fillWord);
}

namespace {

#if defined(__SSE2__)
// The blend of SampleBilinear for one pixel whose four taps lie in the
// source, on four colour bytes at once: the taps at t00 (T00, T10) and one
// row further (T01, T11), and the weights `across` (wx x 4, 256 - wx x 4) and
// `down` (wy x 4, 256 - wy x 4) as 16-bit lanes. The fourth byte's lane is
// computed too and then replaced by T00's fourth byte. No sum overflows 16
// bits: 255 x 256 at most, as each pair of weights adds up to 256.
inline void BlendTaps(const uint8_t *t00, size_t rowStride, __m128i across, __m128i down,
                      uint8_t *out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i upperTaps =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(t00)), zero);
    const __m128i lowerTaps = _mm_unpacklo_epi8(
        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(t00 + rowStride)), zero);
    const __m128i upperProducts = _mm_mullo_epi16(upperTaps, across);
    const __m128i lowerProducts = _mm_mullo_epi16(lowerTaps, across);
    const __m128i upper =
        _mm_srli_epi16(_mm_add_epi16(upperProducts, _mm_srli_si128(upperProducts, 8)), 8);
    const __m128i lower =
        _mm_srli_epi16(_mm_add_epi16(lowerProducts, _mm_srli_si128(lowerProducts, 8)), 8);
    const __m128i products = _mm_mullo_epi16(_mm_unpacklo_epi64(upper, lower), down);
    const __m128i blended = _mm_srli_epi16(_mm_add_epi16(products, _mm_srli_si128(products, 8)), 8);
    const uint32_t colour =
        static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(blended, zero)));
    uint32_t first;
    std::memcpy(&first, t00, 4);
    StoreWord(out, (colour & 0x00FFFFFFu) | (first & 0xFF000000u));
}
#endif

// SampleBilinear where all four taps lie in the source.
inline void BlendInterior(const SourcePixels &source, const AxisTaps &column, const AxisTaps &row,
                          uint8_t *out) {
    const uint8_t *t00 = source.Pixel(column.low, row.low);
    const int32_t wx = column.lowWeight;
    const int32_t wy = row.lowWeight;
#if defined(__SSE2__)
    const __m128i weights =
        _mm_set_epi16(0, 0, 0, 0, static_cast<short>(256 - wy), static_cast<short>(wy),
                      static_cast<short>(256 - wx), static_cast<short>(wx));
    const __m128i doubled = _mm_unpacklo_epi16(weights, weights);
    BlendTaps(t00, source.rowStride, _mm_unpacklo_epi32(doubled, doubled),
              _mm_unpackhi_epi32(doubled, doubled), out);
#else
    const uint8_t *t10 = t00 + 4;
    const uint8_t *t01 = t00 + source.rowStride;
    const uint8_t *t11 = t01 + 4;
    for (int k = 0; k < 3; ++k) {
        const int32_t upper = (t10[k] * (256 - wx) + t00[k] * wx) >> 8;
        const int32_t lower = (t11[k] * (256 - wx) + t01[k] * wx) >> 8;
        out[k] = static_cast<uint8_t>((lower * (256 - wy) + upper * wy) >> 8);
    }
    out[3] = t00[3];
#endif
}

// Columns [begin, end) of a row whose every pixel has all four taps in the
// source: four at a time in vectors (the AVX2 form where the processor has
// it), the last few pixel by pixel.
void BlendInteriorRun(const SourcePixels &source, const GeneralTurn &turn,
                      const TurnRowTerms &terms, int32_t begin, int32_t end, uint8_t *resultRow) {
    int32_t x = begin;
#if defined(VOK_TURN_AVX2)
    if (pixels::CpuHas(pixels::CpuLevel::Avx2))
        x = BilinearRunAvx2(source, turn, terms, x, end, resultRow);
#endif
#if defined(__SSE2__)
    x = BilinearRunSse2(source, turn, terms, x, end, resultRow);
#endif
    for (; x < end; ++x) {
        const SourcePosition p = PositionInRow(turn, terms, x);
        BlendInterior(source, TapsAt(p.x), TapsAt(p.y), resultRow + static_cast<size_t>(x) * 4);
    }
}

}  // namespace

void BilinearTurnRow(const SourcePixels &source, const GeneralTurn &turn, const FillPixel &fill,
                     int32_t y, uint8_t *resultRow) {
    const TurnRowTerms terms = RowTerms(turn, y);
    const double W = source.width;
    const double H = source.height;
    // Outside (-1, W) x (-1, H) every tap is the fill pixel; inside [0, W - 1)
    // x [0, H - 1) every tap is a source pixel (x0 >= 0 and x0 + 1 <= W - 1).
    const ColumnRun touched = RunInside(turn, terms, {-1.0, W, -1.0, H, true});
    ColumnRun interior = RunInside(turn, terms, {0.0, W - 1.0, 0.0, H - 1.0, false});
    if (interior.begin >= interior.end) interior = {touched.begin, touched.begin};
    const uint32_t fillWord = FillWord(fill);
    FillWords(resultRow, 0, touched.begin, fillWord);
    for (int32_t x = touched.begin; x < interior.begin; ++x) {
        const SourcePosition p = PositionInRow(turn, terms, x);
        SampleBilinear(source, p.x, p.y, fill, resultRow + static_cast<size_t>(x) * 4);
    }
    BlendInteriorRun(source, turn, terms, interior.begin, interior.end, resultRow);
    for (int32_t x = interior.end; x < touched.end; ++x) {
        const SourcePosition p = PositionInRow(turn, terms, x);
        SampleBilinear(source, p.x, p.y, fill, resultRow + static_cast<size_t>(x) * 4);
    }
    FillWords(resultRow, touched.end, turn.width, fillWord);
}

}  // namespace vok::rotation
