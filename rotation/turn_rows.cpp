#include "turn_rows.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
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

void NearestTurnRow(const SourcePixels &source, const GeneralTurn &turn, const FillPixel &fill,
                    int32_t y, uint8_t *resultRow) {
    const TurnRowTerms terms = RowTerms(turn, y);
    // Exactly the positions that SampleNearest takes from the source.
    const ColumnRun run = RunInside(
        turn, terms,
        {-1.0, static_cast<double>(source.width), -1.0, static_cast<double>(source.height), true});
    const uint32_t fillWord = FillWord(fill);
    FillWords(resultRow, 0, run.begin, fillWord);
    for (int32_t x = run.begin; x < run.end; ++x) {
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
// source. Two pixels at a time, the positions and weights are formed by the
// very operations of PositionInRow and TapsAt, two doubles per instruction:
// X = x + xmin, sx = X c + Ys, sy = Yc - X s, low = trunc(position) (no
// position is negative here), weight = trunc(256 (low + 1 - position)).
void BlendInteriorRun(const SourcePixels &source, const GeneralTurn &turn,
                      const TurnRowTerms &terms, int32_t begin, int32_t end, uint8_t *resultRow) {
    int32_t x = begin;
#if defined(__SSE2__)
    const __m128d xmin = _mm_set1_pd(turn.xmin);
    const __m128d c = _mm_set1_pd(static_cast<double>(turn.cosine));
    const __m128d s = _mm_set1_pd(static_cast<double>(turn.sine));
    const __m128d ys = _mm_set1_pd(terms.ys);
    const __m128d yc = _mm_set1_pd(terms.yc);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d scale = _mm_set1_pd(256.0);
    const __m128i full = _mm_set1_epi32(256);
    for (; x + 2 <= end; x += 2) {
        const __m128d X = _mm_add_pd(_mm_cvtepi32_pd(_mm_set_epi32(0, 0, x + 1, x)), xmin);
        const __m128d sx = _mm_add_pd(_mm_mul_pd(X, c), ys);
        const __m128d sy = _mm_sub_pd(yc, _mm_mul_pd(X, s));
        const __m128i x0 = _mm_cvttpd_epi32(sx);
        const __m128i y0 = _mm_cvttpd_epi32(sy);
        const __m128i wx = _mm_cvttpd_epi32(
            _mm_mul_pd(scale, _mm_sub_pd(_mm_add_pd(_mm_cvtepi32_pd(x0), one), sx)));
        const __m128i wy = _mm_cvttpd_epi32(
            _mm_mul_pd(scale, _mm_sub_pd(_mm_add_pd(_mm_cvtepi32_pd(y0), one), sy)));
        // 16-bit lanes: wx of both pixels, wy of both, then 256 minus each.
        const __m128i w = _mm_unpacklo_epi64(wx, wy);
        const __m128i lanes = _mm_packs_epi32(w, _mm_sub_epi32(full, w));
        const __m128i acrossA = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0x00), 0x00);
        const __m128i acrossB = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0x55), 0x55);
        const __m128i downA = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xAA), 0xAA);
        const __m128i downB = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF);
        const int32_t xa = _mm_cvtsi128_si32(x0), xb = _mm_cvtsi128_si32(_mm_srli_si128(x0, 4));
        const int32_t ya = _mm_cvtsi128_si32(y0), yb = _mm_cvtsi128_si32(_mm_srli_si128(y0, 4));
        uint8_t *out = resultRow + static_cast<size_t>(x) * 4;
        BlendTaps(source.Pixel(xa, ya), source.rowStride, acrossA, downA, out);
        BlendTaps(source.Pixel(xb, yb), source.rowStride, acrossB, downB, out + 4);
    }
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
