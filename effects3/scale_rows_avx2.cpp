// The AVX2 forms of the scaling routines. They compile into every build and
// run only where the processor has AVX2 (the caller asks). Two kinds of
// saving:
// - the bilinear formula's doubles four at a time, from source rows made
//   doubles once per row; rows or columns that lie on the source grid take
//   it with one weight 0 exactly, which leaves the other product alone;
// - the box filters add bytes in 16-bit lanes and replace each truncated
//   product trunc(v × w) and each quotient Byte(sum / R) by a 16-bit
//   multiplication whose result has been checked, when the call is set up,
//   to be the rule's for every value it can meet. A weight that no
//   multiplier fits is multiplied in doubles; a call whose quotients none
//   fits is refused and takes the general form.
#include "scale_rows_avx2.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "scale_schedule.h"

#define VOK_AVX2 __attribute__((target("avx2")))
#define VOK_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace vok::effects3::avx2 {
namespace {

// ---- Multipliers proven equal to the rule ----------------------------------------------

// True when min(floor(v × multiplier / 2^bits), 255) == expected[v] for
// every v in 0 .. count − 1 (count a multiple of 8, v × multiplier < 2^32).
VOK_AVX2 bool MultiplierGives(const uint8_t *expected, int32_t count, uint32_t multiplier,
                              int32_t bits) {
    const __m256i m = _mm256_set1_epi32(static_cast<int32_t>(multiplier));
    const __m128i shift = _mm_cvtsi32_si128(bits);
    const __m256i largest = _mm256_set1_epi32(255), step = _mm256_set1_epi32(8);
    __m256i v = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i differ = _mm256_setzero_si256();
    for (int32_t s = 0; s < count; s += 8, v = _mm256_add_epi32(v, step)) {
        const __m256i got =
            _mm256_min_epu32(_mm256_srl_epi32(_mm256_mullo_epi32(v, m), shift), largest);
        const __m256i want =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(expected + s)));
        differ = _mm256_or_si256(differ, _mm256_xor_si256(got, want));
    }
    return _mm256_testz_si256(differ, differ) != 0;
}

// floor(v × multiplier / 2^16) of sixteen 16-bit lanes v; the multiplier
// 65536 stands for v itself.
VOK_AVX2_INLINE __m256i MultipliedLanes(__m256i v, int32_t multiplier) {
    if (multiplier == 65536) return v;
    return _mm256_mulhi_epu16(v, _mm256_set1_epi16(static_cast<int16_t>(multiplier)));
}

// True when MultipliedLanes gives parts[v] for every byte v.
VOK_AVX2 bool WeightFits(const uint16_t parts[256], int32_t multiplier) {
    const __m256i step = _mm256_set1_epi16(16);
    __m256i v = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m256i differ = _mm256_setzero_si256();
    for (int32_t i = 0; i < 256; i += 16, v = _mm256_add_epi16(v, step)) {
        const __m256i want = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(parts + i));
        differ = _mm256_or_si256(differ, _mm256_xor_si256(MultipliedLanes(v, multiplier), want));
    }
    return _mm256_testz_si256(differ, differ) != 0;
}

// trunc(v × w) of every byte v, the products made in doubles as the rule
// makes them, as 16-bit lanes.
VOK_AVX2 void WeightParts(double w, uint16_t parts[256]) {
    const __m256d weight = _mm256_set1_pd(w);
    __m128i bytes = _mm_setr_epi32(0, 1, 2, 3);
    for (int32_t i = 0; i < 256; i += 8, bytes = _mm_add_epi32(bytes, _mm_set1_epi32(8))) {
        const __m256d low = _mm256_cvtepi32_pd(bytes);
        const __m256d high = _mm256_cvtepi32_pd(_mm_add_epi32(bytes, _mm_set1_epi32(4)));
        const __m128i words = _mm_packus_epi32(_mm256_cvttpd_epi32(_mm256_mul_pd(low, weight)),
                                               _mm256_cvttpd_epi32(_mm256_mul_pd(high, weight)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(parts + i), words);
    }
}

// The 16-bit multiplier W with floor(v × W / 2^16) == trunc(v × w) for every
// byte v, or 65536 when trunc(v × w) == v for every v; -1 when neither
// does. Every W that fits lies within one of w × 2^16, so the multipliers
// from one below its floor to one above its ceiling are tried, in that
// order: floor, ceiling, floor − 1, ceiling + 1. None fits some w just below
// a fraction a/b with b < 256 (as box weights often are): the product of b
// may round up to the whole a while that of 3b stays below 3a. Those
// weights are multiplied in doubles.
//
// The floor L and the ceiling H are held against every byte without making
// most of the 256 products: L / 2^16 <= w <= H / 2^16, so where
// n = floor(v × L / 2^16) equals floor(v × H / 2^16), the exact v × w lies
// in [n, n + 1 − 2^-16] (v × H is a whole number below 2^16 (n + 1)), and
// its double, rounded to nearest with n and n + 1 − 2^-16 representable,
// stays there too: trunc(v × w) is n, which both give. Only the bytes
// where the two differ (about one in 256, at most a few) need the double
// product, made as the rule makes it. The two farther candidates, which
// almost never are needed, are checked against all 256 products.
VOK_AVX2 int32_t FitWeight(double w) {
    const int32_t low = static_cast<int32_t>(std::floor(w * 65536.0));
    const int32_t high = static_cast<int32_t>(std::ceil(w * 65536.0));
    auto usable = [](int32_t candidate) { return candidate >= 0 && candidate <= 65536; };
    // w × 2^16 whole: floor and ceiling are one, and no byte differs.
    if (low == high && usable(low)) return low;
    if (usable(low) && usable(high)) {
        // low < high <= 65536: low fits 16 bits, high may stand for v itself.
        const __m256i lowLanes = _mm256_set1_epi16(static_cast<int16_t>(low));
        const __m256i highLanes = _mm256_set1_epi16(static_cast<int16_t>(high));
        const __m256i highWhole = _mm256_set1_epi16(high == 65536 ? -1 : 0);
        const __m256i step = _mm256_set1_epi16(16);
        __m256i v = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        bool lowFits = true, highFits = true;
        for (int32_t i = 0; i < 256; i += 16, v = _mm256_add_epi16(v, step)) {
            const __m256i a = _mm256_mulhi_epu16(v, lowLanes);
            const __m256i b = _mm256_blendv_epi8(_mm256_mulhi_epu16(v, highLanes), v, highWhole);
            uint32_t differ =
                ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(a, b)));
            if (differ == 0) continue;
            alignas(32) uint16_t lowParts[16], highParts[16];
            _mm256_store_si256(reinterpret_cast<__m256i *>(lowParts), a);
            _mm256_store_si256(reinterpret_cast<__m256i *>(highParts), b);
            for (; differ != 0; differ &= differ - 1) {
                const int32_t lane = __builtin_ctz(differ) / 2;
                const int32_t part = Part(static_cast<uint8_t>(i + lane), w);
                lowFits = lowFits && lowParts[lane] == part;
                highFits = highFits && highParts[lane] == part;
                differ &= differ - 1;  // the lane's second byte
            }
        }
        if (lowFits) return low;
        if (highFits) return high;
    }
    alignas(32) uint16_t parts[256];
    WeightParts(w, parts);
    for (int32_t candidate : {low, high, low - 1, high + 1})
        if (usable(candidate) && WeightFits(parts, candidate)) return candidate;
    return -1;
}

// Byte(sum / ratio) as min(floor(sum × multiplier / 2^16) >> shift, 255),
// the minimum being the saturation of the byte pack.
struct Quotient {
    int32_t multiplier = 0;
    int32_t shift = 0;
};

// The quotient for every sum from 0 to `largest`; false when no 16-bit
// multiplier and shift give them all. The multipliers tried lie just above
// 2^(16 + shift) / ratio, for the shortest shift that leaves them 16 bits.
VOK_AVX2 bool FitQuotient(double ratio, int32_t largest, Quotient *quotient) {
    const int32_t count = (largest + 8) / 8 * 8;
    std::vector<uint8_t> rule(static_cast<size_t>(count));
    for (int32_t s = 0; s < count; ++s) rule[s] = Byte(s / ratio);
    for (int32_t shift = 0; shift < 16; ++shift) {
        const int32_t bits = 16 + shift;
        const int64_t first = static_cast<int64_t>(std::ldexp(1.0, bits) / ratio);
        if (first + 2 > 65535) return false;
        if (2 * first + 4 <= 65535) continue;  // a longer shift keeps more bits
        for (int64_t m = first; m <= first + 2; ++m) {
            if (MultiplierGives(rule.data(), count, static_cast<uint32_t>(m), bits)) {
                quotient->multiplier = static_cast<int32_t>(m);
                quotient->shift = shift;
                return true;
            }
        }
        return false;
    }
    return false;
}

// Boxes shorter than this many pixels keep every sum below 2^16: a box
// touches at most trunc(R) + 2 pixels.
constexpr double kLongestBox = 255.0;

int32_t LargestSum(double ratio) { return 255 * (static_cast<int32_t>(ratio) + 2); }

// Lines longer than this many pixels are refused: the plan of a line keeps
// about 60 bytes per pixel of it (schedule, fitted weights, kinds), 60 MiB
// at this length.
constexpr int32_t kLongestPlannedLine = int32_t{1} << 20;

// ---- Vector pieces ------------------------------------------------------------------------

// trunc(v × w) of four 16-bit lanes (the low 64 bits of `v`), in doubles as
// the rule has it.
VOK_AVX2_INLINE __m128i PartsInDoubles(__m128i v, __m256d w) {
    return _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepu16_epi32(v)), w));
}

// trunc(v × w) of sixteen 16-bit lanes, for a weight that no multiplier fits.
VOK_AVX2 __m256i PartLanesInDoubles(__m256i v, double weight) {
    const __m256d w = _mm256_set1_pd(weight);
    const __m128i low = _mm256_castsi256_si128(v), high = _mm256_extracti128_si256(v, 1);
    const __m128i first =
        _mm_packus_epi32(PartsInDoubles(low, w), PartsInDoubles(_mm_srli_si128(low, 8), w));
    const __m128i second =
        _mm_packus_epi32(PartsInDoubles(high, w), PartsInDoubles(_mm_srli_si128(high, 8), w));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
}

// trunc(v × w) of sixteen 16-bit lanes for weight w fitted as `fitted`.
VOK_AVX2_INLINE __m256i PartLanes(__m256i v, int32_t fitted, double w) {
    if (fitted == 65536) return v;
    if (fitted < 0) return PartLanesInDoubles(v, w);
    return _mm256_mulhi_epu16(v, _mm256_set1_epi16(static_cast<int16_t>(fitted)));
}

VOK_AVX2_INLINE __m256i QuotientLanes(__m256i sums, __m256i multiplier, __m128i shift) {
    return _mm256_srl_epi16(_mm256_mulhi_epu16(sums, multiplier), shift);
}

// Sixteen 16-bit lanes as bytes, saturated.
VOK_AVX2_INLINE __m128i PackLanes(__m256i lanes) {
    return _mm_packus_epi16(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
}

// 32-bit result pixels are read before their colours are stored, to keep
// their fourth bytes: the result line kResultAhead bytes on is asked for
// (prefetched) as each line is stored, so that those reads find it in the
// cache rather than wait for memory. A prefetch past a row's end, or past
// the picture's, reads nothing that the program sees and cannot fault.
constexpr size_t kResultAhead = 1024;

VOK_AVX2_INLINE void PrefetchResult(const uint8_t *out) {
    _mm_prefetch(reinterpret_cast<const char *>(reinterpret_cast<uintptr_t>(out) + kResultAhead),
                 _MM_HINT_T0);
}

// `fresh` where the fourth bytes of 32-bit pixels are, kept from `kept`.
VOK_AVX2_INLINE __m128i KeepFourth(__m128i fresh, __m128i kept) {
    return _mm_blendv_epi8(fresh, kept, _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)));
}

// Four 24-bit pixels, the low 12 bytes of `packed`, at `out`; with `spill`
// as one 16-byte vector (see StorePixels).
VOK_AVX2_INLINE void StorePacked24(uint8_t *out, __m128i packed, bool spill) {
    if (spill) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), packed);
        return;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), packed);
    const int32_t high = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
    std::memcpy(out + 8, &high, 4);
}

// Four 32-bit lanes of bytes B, G, R, x as the colour bytes of `count` (1 to
// 4) pixels at `out`; the fourth byte of 32-bit pixels is not written. With
// `spill` four 24-bit pixels are stored as one 16-byte vector, whose last
// four bytes the caller has room for and writes again afterwards.
VOK_AVX2_INLINE void StorePixels(uint8_t *out, __m128i pixels, int32_t count, size_t bytesPerPixel,
                                 bool spill = false) {
    if (count == 4 && bytesPerPixel == 4) {
        __m128i *target = reinterpret_cast<__m128i *>(out);
        _mm_storeu_si128(target, KeepFourth(pixels, _mm_loadu_si128(target)));
        return;
    }
    if (count == 4) {
        StorePacked24(out,
                      _mm_shuffle_epi8(pixels, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14,
                                                             -1, -1, -1, -1)),
                      spill);
        return;
    }
    alignas(16) uint8_t bytes[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(bytes), pixels);
    for (int32_t p = 0; p < count; ++p) std::memcpy(out + p * bytesPerPixel, bytes + 4 * p, 3);
}

// ---- Box filter down the columns --------------------------------------------------------

// Columns are filtered in strips of at most this many lanes, whose 16-bit
// sums (16 KiB) stay in the first-level cache while all rows are walked;
// pictures up to 2048 pixels wide take one strip and read their rows whole.
constexpr size_t kStripLanes = 8192;

// The rows down the columns are read one after another, each as its own
// stream: as a row is walked, the row to be read after it (`next`) is asked
// for (prefetched) line by line at the same columns, a whole row ahead.
VOK_AVX2_INLINE void PrefetchNextRow(const uint8_t *next, size_t j) {
    if (j % 64 == 0) _mm_prefetch(reinterpret_cast<const char *>(next + j), _MM_HINT_T0);
}

VOK_AVX2 void AddRow(uint16_t *sum, const uint8_t *in, const uint8_t *next, size_t lanes) {
    size_t j = 0;
    for (; j + 16 <= lanes; j += 16) {
        PrefetchNextRow(next, j);
        __m256i *lane = reinterpret_cast<__m256i *>(sum + j);
        const __m256i v =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + j)));
        _mm256_storeu_si256(lane, _mm256_add_epi16(_mm256_loadu_si256(lane), v));
    }
    for (; j < lanes; ++j) sum[j] = static_cast<uint16_t>(sum[j] + in[j]);
}

// Closes the boxes of every lane at a row with weights w (fitted `inside`)
// and e (fitted `beyond`), writes their quotients to `out` and starts the
// next boxes.
struct CloseWeights {
    double inside, beyond, ratio;
    int32_t fittedInside, fittedBeyond;
    Quotient quotient;
};

// Sixteen bytes from row + j as 16-bit lanes.
VOK_AVX2_INLINE __m256i BytesAt(const uint8_t *row, size_t j) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + j)));
}

// With kBefore, the row `before`, wholly inside the closing boxes, is added
// to them first, in the same pass (the sums are then read and written once
// for both rows). With kKeepFourth (32-bit rows) every fourth byte of `out`
// keeps its value.
template <bool kBefore, bool kKeepFourth>
VOK_AVX2 void CloseRow(uint16_t *sum, const uint8_t *before, const uint8_t *in, const uint8_t *next,
                       size_t lanes, const CloseWeights &w, uint8_t *out) {
    // Everything the lanes need in locals: the stores through `out` may
    // alias any memory, `w` included.
    const __m256i multiplier = _mm256_set1_epi16(static_cast<int16_t>(w.quotient.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(w.quotient.shift);
    const int32_t fittedInside = w.fittedInside, fittedBeyond = w.fittedBeyond;
    const double inside = w.inside, beyond = w.beyond, ratio = w.ratio;
    const bool multiplied =
        fittedInside >= 0 && fittedInside < 65536 && fittedBeyond >= 0 && fittedBeyond < 65536;
    const __m256i insideLanes = _mm256_set1_epi16(static_cast<int16_t>(fittedInside));
    const __m256i beyondLanes = _mm256_set1_epi16(static_cast<int16_t>(fittedBeyond));
    size_t j = 0;
    for (; j + 16 <= lanes; j += 16) {
        PrefetchNextRow(next, j);
        __m256i *lane = reinterpret_cast<__m256i *>(sum + j);
        const __m256i v = BytesAt(in, j);
        __m256i open = _mm256_loadu_si256(lane);
        if (kBefore) open = _mm256_add_epi16(open, BytesAt(before, j));
        __m256i closed, next;
        if (multiplied) {
            closed = _mm256_add_epi16(open, _mm256_mulhi_epu16(v, insideLanes));
            next = _mm256_mulhi_epu16(v, beyondLanes);
        } else {
            closed = _mm256_add_epi16(open, PartLanes(v, fittedInside, inside));
            next = PartLanes(v, fittedBeyond, beyond);
        }
        _mm256_storeu_si256(lane, next);
        __m128i *target = reinterpret_cast<__m128i *>(out + j);
        __m128i bytes = PackLanes(QuotientLanes(closed, multiplier, shift));
        if (kKeepFourth) {
            PrefetchResult(out + j);
            bytes = KeepFourth(bytes, _mm_loadu_si128(target));
        }
        _mm_storeu_si128(target, bytes);
    }
    for (; j < lanes; ++j) {
        const int32_t closed = sum[j] + (kBefore ? before[j] : 0) + Part(in[j], inside);
        sum[j] = static_cast<uint16_t>(Part(in[j], beyond));
        if (!kKeepFourth || j % 4 != 3) out[j] = Byte(closed / ratio);
    }
}

// Copies the colour bytes of one row (a box of one pixel is that pixel).
void CopyColors(const uint8_t *in, uint8_t *out, int32_t width, size_t bytesPerPixel) {
    if (bytesPerPixel == 3) {
        std::memcpy(out, in, static_cast<size_t>(width) * 3);
        return;
    }
    for (int32_t x = 0; x < width; ++x) std::memcpy(out + 4 * x, in + 4 * x, 3);
}

// ---- Box filter across the rows ---------------------------------------------------------

// Eight rows are filtered together, as two quads of four: four pixels of
// each row of a quad are loaded and transposed, so that one 16-lane vector
// holds one column of the quad (4 rows x 4 colour lanes, the fourth lane
// of each pixel 0, as neither depth stores it) and every column's weights
// apply to the whole vector; the column's kind and weights are read once for
// both quads.
constexpr int32_t kQuads = 2;
constexpr int32_t kRowsPerBlock = 4 * kQuads;
// Closed box sums kept before their quotients are stored.
constexpr int32_t kPendingBoxes = 64;

// kClosing: both parts by 16-bit multipliers; kClosingWhole: the pixel
// wholly inside (w = 1, e = 0); kClosingOther: a part is the byte itself or
// is multiplied in doubles.
enum ColumnKind : uint8_t { kInside = 0, kClosing = 1, kClosingWhole = 2, kClosingOther = 3 };

struct ColumnPlan {
    std::vector<uint8_t> kind;
    std::vector<int32_t> fittedInside, fittedBeyond;  // -1: computed in doubles
    // Of each kClosing column, its two multipliers in both halves of a 32-bit
    // word (inside, beyond), which a 32-bit broadcast spreads over sixteen
    // lanes straight from memory.
    std::vector<uint32_t> pairs;
    std::vector<double> inside, beyond;
    int32_t end = 0;            // columns after the last box that is written are not read
    bool finalPartial = false;  // the last, partial box is written (divided by `last`)
    double last = 0.0;
    // Result pixels written in every row: the boxes and the final partial one.
    int32_t written = 0;
    Quotient quotient;
};

struct RowBlock {
    const uint8_t *in[kRowsPerBlock];
    uint8_t *out[kRowsPerBlock];
};

// The quotients of `count` pending sums of one quad (16 lanes each, `stride`
// lanes apart), transposed back into its four rows `out` of pixels, stored
// from result pixel `first`.
// Four 24-bit pixels are stored as one vector where the four bytes past them
// still lie within the `written` pixels, which are stored later.
template <size_t bytesPerPixel>
VOK_AVX2 void StoreBoxes(const uint16_t *sums, size_t stride, int32_t count,
                         const Quotient &quotient, uint8_t *const rows[4], int32_t first,
                         int32_t written) {
    // The rows in locals: the stores may alias `rows`.
    uint8_t *const out[4] = {rows[0], rows[1], rows[2], rows[3]};
    const int32_t spillBefore = written - 5;  // pixels 4 and 5 on lie within `written`
    const __m256i multiplier = _mm256_set1_epi16(static_cast<int16_t>(quotient.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(quotient.shift);
    for (int32_t g = 0; g < count; g += 4) {
        __m256i q[4];
        for (int32_t k = 0; k < 4; ++k)
            q[k] = g + k < count
                       ? QuotientLanes(_mm256_load_si256(reinterpret_cast<const __m256i *>(
                                           sums + stride * static_cast<size_t>(g + k))),
                                       multiplier, shift)
                       : _mm256_setzero_si256();
        // Box g+k's lanes: rows 0 and 1 in the low half, rows 2 and 3 in the
        // high half. Packing and two rounds of interleaving give each row's
        // four boxes in one 128-bit half.
        const __m256i p = _mm256_packus_epi16(q[0], q[1]), r = _mm256_packus_epi16(q[2], q[3]);
        const __m256i u1 = _mm256_unpacklo_epi32(p, r), u2 = _mm256_unpackhi_epi32(p, r);
        const __m256i even = _mm256_unpacklo_epi32(u1, u2), odd = _mm256_unpackhi_epi32(u1, u2);
        const int32_t n = std::min(4, count - g);
        const size_t at = static_cast<size_t>(first + g) * bytesPerPixel;
        if (bytesPerPixel == 4)
            for (int32_t k = 0; k < 4; ++k) PrefetchResult(out[k] + at);
        const bool spill = first + g < spillBefore;
        if (bytesPerPixel == 3 && n == 4) {
            // Both halves' pixels packed to 24 bits with one shuffle a pair of rows.
            const __m256i pack =
                _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4,
                                 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
            const __m256i e = _mm256_shuffle_epi8(even, pack), o = _mm256_shuffle_epi8(odd, pack);
            StorePacked24(out[0] + at, _mm256_castsi256_si128(e), spill);
            StorePacked24(out[1] + at, _mm256_castsi256_si128(o), spill);
            StorePacked24(out[2] + at, _mm256_extracti128_si256(e, 1), spill);
            StorePacked24(out[3] + at, _mm256_extracti128_si256(o, 1), spill);
            continue;
        }
        StorePixels(out[0] + at, _mm256_castsi256_si128(even), n, bytesPerPixel, spill);
        StorePixels(out[1] + at, _mm256_castsi256_si128(odd), n, bytesPerPixel, spill);
        StorePixels(out[2] + at, _mm256_extracti128_si256(even, 1), n, bytesPerPixel, spill);
        StorePixels(out[3] + at, _mm256_extracti128_si256(odd, 1), n, bytesPerPixel, spill);
    }
}

// Four pixels of each of four rows from pixel x, as four columns of 16-bit
// lanes (rows 0 and 1 in the low half, rows 2 and 3 in the high half, four
// lanes a pixel, the fourth lane 0). Rows 0 and 2 share one vector and rows
// 1 and 3 another, so that one byte shuffle spreads two pixels of two rows
// into their lanes and one 64-bit interleave makes a column.
template <size_t bytesPerPixel>
VOK_AVX2_INLINE void LoadColumns(const uint8_t *const in[4], int32_t x, __m256i columns[4]) {
    const size_t at = static_cast<size_t>(x) * bytesPerPixel;
    auto load = [&](int32_t k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(in[k] + at));
    };
    const __m256i even = _mm256_inserti128_si256(_mm256_castsi128_si256(load(0)), load(2), 1);
    const __m256i odd = _mm256_inserti128_si256(_mm256_castsi128_si256(load(1)), load(3), 1);
    const int8_t z = -1;
    const __m256i first = bytesPerPixel == 4
                              ? _mm256_setr_epi8(0, z, 1, z, 2, z, z, z, 4, z, 5, z, 6, z, z, z, 0,
                                                 z, 1, z, 2, z, z, z, 4, z, 5, z, 6, z, z, z)
                              : _mm256_setr_epi8(0, z, 1, z, 2, z, z, z, 3, z, 4, z, 5, z, z, z, 0,
                                                 z, 1, z, 2, z, z, z, 3, z, 4, z, 5, z, z, z);
    const __m256i second =
        bytesPerPixel == 4 ? _mm256_setr_epi8(8, z, 9, z, 10, z, z, z, 12, z, 13, z, 14, z, z, z, 8,
                                              z, 9, z, 10, z, z, z, 12, z, 13, z, 14, z, z, z)
                           : _mm256_setr_epi8(6, z, 7, z, 8, z, z, z, 9, z, 10, z, 11, z, z, z, 6,
                                              z, 7, z, 8, z, z, z, 9, z, 10, z, 11, z, z, z);
    const __m256i e01 = _mm256_shuffle_epi8(even, first), o01 = _mm256_shuffle_epi8(odd, first);
    const __m256i e23 = _mm256_shuffle_epi8(even, second), o23 = _mm256_shuffle_epi8(odd, second);
    columns[0] = _mm256_unpacklo_epi64(e01, o01);
    columns[1] = _mm256_unpackhi_epi64(e01, o01);
    columns[2] = _mm256_unpacklo_epi64(e23, o23);
    columns[3] = _mm256_unpackhi_epi64(e23, o23);
}

// Pixel x of each of four rows as one column, laid out as LoadColumns lays
// it out, for the pixels too near the row's end for a 16-byte load.
template <size_t bytesPerPixel>
VOK_AVX2_INLINE __m256i GatherColumn(const uint8_t *const in[4], int32_t x) {
    alignas(16) uint8_t bytes[16] = {};
    for (int32_t k = 0; k < 4; ++k)
        std::memcpy(bytes + 4 * k, in[k] + static_cast<size_t>(x) * bytesPerPixel, 3);
    return _mm256_cvtepu8_epi16(_mm_load_si128(reinterpret_cast<const __m128i *>(bytes)));
}

// The quotients of the `count` closed sums pending in `sums` (both quads,
// 16 lanes each) into the block's rows, from result pixel `first`.
template <size_t bytesPerPixel>
VOK_AVX2 void StorePending(const ColumnPlan &plan, const uint16_t *sums, int32_t count,
                           int32_t first, const RowBlock &block) {
    for (int32_t q = 0; q < kQuads; ++q)
        StoreBoxes<bytesPerPixel>(sums + 16 * q, 16 * kQuads, count, plan.quotient,
                                  block.out + 4 * q, first, plan.written);
}

// The plan's columns as plain pointers.
struct PlanView {
    const uint8_t *kind;
    const uint32_t *pairs;
    const int32_t *fittedInside, *fittedBeyond;
    const double *inside, *beyond;
};

// Column i of both quads (`c0`, `c1`) into the running sums; a column that
// closes a box stores the closed sums at `closed` and starts the next box.
// True when it closed one. The sums are the caller's locals, never seen by
// another function, so that they stay in registers from column to column.
VOK_AVX2_INLINE bool Column(const PlanView &view, int32_t i, __m256i v0, __m256i v1, __m256i &sum0,
                            __m256i &sum1, uint16_t *closed) {
    const uint8_t kind = view.kind[i];
    if (kind == kInside) {
        sum0 = _mm256_add_epi16(sum0, v0);
        sum1 = _mm256_add_epi16(sum1, v1);
        return false;
    }
    __m256i closed0, closed1;
    if (kind == kClosing) {
        const __m256i inside = _mm256_set1_epi32(static_cast<int32_t>(view.pairs[2 * i]));
        const __m256i beyond = _mm256_set1_epi32(static_cast<int32_t>(view.pairs[2 * i + 1]));
        closed0 = _mm256_add_epi16(sum0, _mm256_mulhi_epu16(v0, inside));
        closed1 = _mm256_add_epi16(sum1, _mm256_mulhi_epu16(v1, inside));
        sum0 = _mm256_mulhi_epu16(v0, beyond);
        sum1 = _mm256_mulhi_epu16(v1, beyond);
    } else if (kind == kClosingWhole) {
        closed0 = _mm256_add_epi16(sum0, v0);
        closed1 = _mm256_add_epi16(sum1, v1);
        sum0 = _mm256_setzero_si256();
        sum1 = _mm256_setzero_si256();
    } else {
        const int32_t fittedInside = view.fittedInside[i], fittedBeyond = view.fittedBeyond[i];
        const double inside = view.inside[i], beyond = view.beyond[i];
        closed0 = _mm256_add_epi16(sum0, PartLanes(v0, fittedInside, inside));
        closed1 = _mm256_add_epi16(sum1, PartLanes(v1, fittedInside, inside));
        sum0 = PartLanes(v0, fittedBeyond, beyond);
        sum1 = PartLanes(v1, fittedBeyond, beyond);
    }
    _mm256_store_si256(reinterpret_cast<__m256i *>(closed), closed0);
    _mm256_store_si256(reinterpret_cast<__m256i *>(closed + 16), closed1);
    return true;
}

static_assert(kQuads == 2, "Column takes the two quads of a block");

// Source rows are asked for (prefetched) this many bytes ahead of their
// loads, one line of each of the eight rows every sixteen pixels: eight
// streams at once are more than the processor's own prefetching follows.
constexpr size_t kSourceAhead = 256;

template <size_t bytesPerPixel>
VOK_AVX2 void ShrinkBlock(const ColumnPlan &plan, const RowBlock &block, int32_t width,
                          uint16_t *sums) {
    const PlanView view{plan.kind.data(),         plan.pairs.data(),  plan.fittedInside.data(),
                        plan.fittedBeyond.data(), plan.inside.data(), plan.beyond.data()};
    const int32_t end = plan.end;
    __m256i sum0 = _mm256_setzero_si256(), sum1 = _mm256_setzero_si256();
    int32_t pending = 0;  // closed sums waiting in `sums`, 16 lanes a quad
    int32_t stored = 0;   // result pixels stored
    // Flushes the pending sums once the buffer is full; the sums stay in
    // registers across the call (it is given none of them).
    auto closeAt = [&](bool closedOne) {
        if (closedOne && ++pending == kPendingBoxes) {
            StorePending<bytesPerPixel>(plan, sums, pending, stored, block);
            stored += pending;
            pending = 0;
        }
    };
    // The rows in locals: a vector store may alias any memory, so rows
    // read through `block` would be read again after every store.
    const uint8_t *in[kRowsPerBlock];
    for (int32_t k = 0; k < kRowsPerBlock; ++k) in[k] = block.in[k];
    // 16-byte loads of four 24-bit pixels read 4 bytes past them.
    const int32_t loadable = bytesPerPixel == 4 ? width : std::max(0, width - 2);
    int32_t x = 0;
    for (; x + 4 <= end && x + 4 <= loadable; x += 4) {
        // A prefetch past the row's end reads nothing the program sees.
        if (x % 16 == 0)
            for (int32_t k = 0; k < kRowsPerBlock; ++k)
                _mm_prefetch(reinterpret_cast<const char *>(
                                 reinterpret_cast<uintptr_t>(in[k] + static_cast<size_t>(x) *
                                                                         bytesPerPixel) +
                                 kSourceAhead),
                             _MM_HINT_T0);
        __m256i a[4], b[4];
        LoadColumns<bytesPerPixel>(in, x, a);
        LoadColumns<bytesPerPixel>(in + 4, x, b);
#pragma GCC unroll 4
        for (int32_t k = 0; k < 4; ++k)
            closeAt(Column(view, x + k, a[k], b[k], sum0, sum1,
                           sums + 16 * kQuads * static_cast<size_t>(pending)));
    }
    for (; x < end; ++x) {
        __m256i a, b;
        if (x + 4 <= loadable) {
            __m256i ca[4], cb[4];
            LoadColumns<bytesPerPixel>(block.in, x, ca);
            LoadColumns<bytesPerPixel>(block.in + 4, x, cb);
            a = ca[0];
            b = cb[0];
        } else {
            a = GatherColumn<bytesPerPixel>(block.in, x);
            b = GatherColumn<bytesPerPixel>(block.in + 4, x);
        }
        closeAt(
            Column(view, x, a, b, sum0, sum1, sums + 16 * kQuads * static_cast<size_t>(pending)));
    }
    StorePending<bytesPerPixel>(plan, sums, pending, stored, block);
    stored += pending;
    if (!plan.finalPartial) return;
    const size_t at = static_cast<size_t>(stored) * bytesPerPixel;
    const __m256i last[kQuads] = {sum0, sum1};
    for (int32_t q = 0; q < kQuads; ++q) {
        alignas(32) uint16_t lanes[16];
        _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), last[q]);
        for (int32_t k = 0; k < 4; ++k)
            for (int32_t c = 0; c < 3; ++c)
                block.out[4 * q + k][at + c] = Byte(lanes[4 * k + c] / plan.last);
    }
}

// trunc(wy × l + (1 − wy) × u) of four lanes of 32-bit integers.
VOK_AVX2_INLINE __m128i Blend4(__m256d wy, __m256d complement, __m128i l, __m128i u) {
    return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(wy, _mm256_cvtepi32_pd(l)),
                                             _mm256_mul_pd(complement, _mm256_cvtepi32_pd(u))));
}

// trunc(wx × p1 + (1 − wx) × p0) of the four bytes of two pixels.
VOK_AVX2_INLINE __m128i InterpolatePixel(const uint8_t *p0, const uint8_t *p1, double wx,
                                         double complement) {
    int32_t bytes0, bytes1;
    std::memcpy(&bytes0, p0, 4);
    std::memcpy(&bytes1, p1, 4);
    const __m256d v0 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes0)));
    const __m256d v1 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes1)));
    return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(wx), v1),
                                             _mm256_mul_pd(_mm256_set1_pd(complement), v0)));
}

}  // namespace

// ---- Entry points -----------------------------------------------------------------------

int32_t FitBoxWeight(double w) { return FitWeight(w); }

VOK_AVX2 void BlendByteRows(const uint8_t *upper, const uint8_t *lower, double wy, size_t lanes,
                            bool keepFourth, uint8_t *out) {
    const double complement = 1.0 - wy;
    const __m256d a = _mm256_set1_pd(wy), b = _mm256_set1_pd(complement);
    size_t i = 0;
    for (; i + 16 <= lanes; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lower + i));
        const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i *>(upper + i));
        const __m256i low0 = _mm256_cvtepu8_epi32(low),
                      low1 = _mm256_cvtepu8_epi32(_mm_srli_si128(low, 8));
        const __m256i up0 = _mm256_cvtepu8_epi32(up),
                      up1 = _mm256_cvtepu8_epi32(_mm_srli_si128(up, 8));
        const __m128i r0 = Blend4(a, b, _mm256_castsi256_si128(low0), _mm256_castsi256_si128(up0));
        const __m128i r1 =
            Blend4(a, b, _mm256_extracti128_si256(low0, 1), _mm256_extracti128_si256(up0, 1));
        const __m128i r2 = Blend4(a, b, _mm256_castsi256_si128(low1), _mm256_castsi256_si128(up1));
        const __m128i r3 =
            Blend4(a, b, _mm256_extracti128_si256(low1, 1), _mm256_extracti128_si256(up1, 1));
        __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
        __m128i *target = reinterpret_cast<__m128i *>(out + i);
        if (keepFourth) {
            PrefetchResult(out + i);
            bytes = KeepFourth(bytes, _mm_loadu_si128(target));
        }
        _mm_storeu_si128(target, bytes);
    }
    for (; i < lanes; ++i)
        if (!keepFourth || i % 4 != 3) out[i] = Byte(wy * lower[i] + complement * upper[i]);
}

VOK_AVX2 void InterpolateRowToBytes(const uint8_t *row, size_t rowBytes, const ColumnTap *taps,
                                    int32_t count, size_t bytesPerPixel, uint8_t *out) {
    // A pixel is read as four bytes: for 24-bit rows only while that stays
    // within the row.
    int32_t loadable = count;
    if (bytesPerPixel == 3)
        while (loadable > 0 && taps[loadable - 1].offset1 + 4 > rowBytes) --loadable;
#define VOK_PIXEL(x)                                                               \
    InterpolatePixel(row + taps[x].offset0, row + taps[x].offset1, taps[x].weight, \
                     taps[x].complement)
    int32_t x = 0;
    for (; x + 4 <= loadable; x += 4) {
        const __m128i p01 = _mm_packs_epi32(VOK_PIXEL(x), VOK_PIXEL(x + 1));
        const __m128i p23 = _mm_packs_epi32(VOK_PIXEL(x + 2), VOK_PIXEL(x + 3));
        const __m128i bytes = _mm_packus_epi16(p01, p23);
        if (bytesPerPixel == 4) PrefetchResult(out + static_cast<size_t>(x) * 4);
        StorePixels(out + static_cast<size_t>(x) * bytesPerPixel, bytes, 4, bytesPerPixel);
    }
#undef VOK_PIXEL
    for (; x < count; ++x) {
        const uint8_t *p0 = row + taps[x].offset0;
        const uint8_t *p1 = row + taps[x].offset1;
        uint8_t *target = out + static_cast<size_t>(x) * bytesPerPixel;
        for (int k = 0; k < 3; ++k)
            target[k] = Byte(taps[x].weight * p1[k] + taps[x].complement * p0[k]);
    }
}

VOK_AVX2 void ConvertRow(const uint8_t *row, size_t lanes, double *out) {
    size_t i = 0;
    for (; i + 8 <= lanes; i += 8) {
        const __m256i v =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + i)));
        _mm256_storeu_pd(out + i, _mm256_cvtepi32_pd(_mm256_castsi256_si128(v)));
        _mm256_storeu_pd(out + i + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)));
    }
    for (; i < lanes; ++i) out[i] = row[i];
}

VOK_AVX2 void ConvertColors(const uint8_t *row, size_t bytesPerPixel, size_t count, double *out) {
    if (bytesPerPixel == 3) return ConvertRow(row, 3 * count, out);
    // Four 32-bit pixels at a time: their colour bytes gathered into twelve,
    // the fourth bytes left out.
    const __m128i gather = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    size_t p = 0;
    for (; p + 4 <= count; p += 4) {
        const __m128i bytes = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 4 * p)), gather);
        const __m256i low = _mm256_cvtepu8_epi32(bytes);
        double *lanes = out + 3 * p;
        _mm256_storeu_pd(lanes, _mm256_cvtepi32_pd(_mm256_castsi256_si128(low)));
        _mm256_storeu_pd(lanes + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(low, 1)));
        _mm256_storeu_pd(lanes + 8,
                         _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 8))));
    }
    for (; p < count; ++p) {
        out[3 * p + 0] = row[4 * p + 0];
        out[3 * p + 1] = row[4 * p + 1];
        out[3 * p + 2] = row[4 * p + 2];
    }
}

// A tap's weights wx and 1 − wx, each in every lane.
struct TapWeights {
    __m256d weight, complement;
};
VOK_AVX2_INLINE TapWeights WeightsOf(const LaneTap &tap) {
    const __m256d weight = _mm256_set1_pd(tap.weight);
    return {weight, _mm256_sub_pd(_mm256_set1_pd(1.0), weight)};
}

// wx × p1 + (1 − wx) × p0 of the four lanes of a converted pixel pair.
VOK_AVX2_INLINE __m256d InterpolateConverted(const double *row, const LaneTap &tap,
                                             const TapWeights &w) {
    return _mm256_add_pd(_mm256_mul_pd(w.weight, _mm256_loadu_pd(row + tap.offset1)),
                         _mm256_mul_pd(w.complement, _mm256_loadu_pd(row + tap.offset0)));
}
VOK_AVX2_INLINE __m256d InterpolateConverted(const double *row, const LaneTap &tap) {
    return InterpolateConverted(row, tap, WeightsOf(tap));
}

namespace {

// InterpolateConvertedToBytes at one depth, for kRows rows that share the
// taps (each tap and weight is read once for all of them). Four 24-bit
// pixels are stored as one vector while the four bytes past them belong to
// pixels of this call, stored after them.
// Four pixels from pixel x of each of kRows rows as bytes, B, G, R, x each:
// trunc(wx × p1 + (1 − wx) × p0) of their lanes. Past the first `valid`
// pixels the first is made again.
template <int32_t kRows>
VOK_AVX2_INLINE void FourConvertedPixels(const double *const rows[kRows], const LaneTap *taps,
                                         int32_t x, int32_t valid, __m128i bytes[kRows]) {
    __m128i lanes[kRows][4];
    for (int32_t k = 0; k < 4; ++k) {
        const LaneTap &tap = taps[k < valid ? x + k : x];
        const TapWeights w = WeightsOf(tap);
        for (int32_t r = 0; r < kRows; ++r)
            lanes[r][k] = _mm256_cvttpd_epi32(InterpolateConverted(rows[r], tap, w));
    }
    for (int32_t r = 0; r < kRows; ++r)
        bytes[r] = _mm_packus_epi16(_mm_packs_epi32(lanes[r][0], lanes[r][1]),
                                    _mm_packs_epi32(lanes[r][2], lanes[r][3]));
}

template <size_t bytesPerPixel, int32_t kRows>
VOK_AVX2 void InterpolateConvertedToBytesOf(const double *const rows[kRows], const LaneTap *taps,
                                            int32_t count, uint8_t *const outs[kRows]) {
    int32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        __m128i bytes[kRows];
        FourConvertedPixels<kRows>(rows, taps, x, 4, bytes);
        const size_t at = static_cast<size_t>(x) * bytesPerPixel;
        for (int32_t r = 0; r < kRows; ++r) {
            if (bytesPerPixel == 4) PrefetchResult(outs[r] + at);
            StorePixels(outs[r] + at, bytes[r], 4, bytesPerPixel, x + 6 <= count);
        }
    }
    if (x < count) {
        __m128i bytes[kRows];
        FourConvertedPixels<kRows>(rows, taps, x, count - x, bytes);
        for (int32_t r = 0; r < kRows; ++r)
            StorePixels(outs[r] + static_cast<size_t>(x) * bytesPerPixel, bytes[r], count - x,
                        bytesPerPixel);
    }
}

template <int32_t kRows>
void InterpolateConvertedRows(const double *const rows[kRows], const LaneTap *taps, int32_t count,
                              size_t bytesPerPixel, uint8_t *const outs[kRows]) {
    if (bytesPerPixel == 4)
        InterpolateConvertedToBytesOf<4, kRows>(rows, taps, count, outs);
    else
        InterpolateConvertedToBytesOf<3, kRows>(rows, taps, count, outs);
}

}  // namespace

VOK_AVX2 void InterpolateConvertedToBytes(const double *row, const LaneTap *taps, int32_t count,
                                          size_t bytesPerPixel, uint8_t *out) {
    InterpolateConvertedRows<1>(&row, taps, count, bytesPerPixel, &out);
}

VOK_AVX2 void InterpolateConvertedPairToBytes(const double *first, const double *second,
                                              const LaneTap *taps, int32_t count,
                                              size_t bytesPerPixel, uint8_t *firstOut,
                                              uint8_t *secondOut) {
    const double *const rows[2] = {first, second};
    uint8_t *const outs[2] = {firstOut, secondOut};
    InterpolateConvertedRows<2>(rows, taps, count, bytesPerPixel, outs);
}

// ---- Rows of colour lanes -----------------------------------------------------------------

namespace {

// Sixteen lanes of doubles as bytes: trunc of each, saturated to 0..255 by
// the packs (cvttpd truncates as the rule's conversion does for every value
// that fits 32 bits, and the formulas stay within 0..255).
VOK_AVX2_INLINE __m128i BytesOf16(const double *lanes) {
    __m128i r[4];
    for (int k = 0; k < 4; ++k) r[k] = _mm256_cvttpd_epi32(_mm256_loadu_pd(lanes + 4 * k));
    return _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(r[2], r[3]));
}

// Byte(wy × lower + (1 − wy) × upper) of sixteen lanes.
VOK_AVX2_INLINE __m128i BlendOf16(const double *upper, const double *lower, __m256d wy,
                                  __m256d complement) {
    __m128i r[4];
    for (int k = 0; k < 4; ++k)
        r[k] = _mm256_cvttpd_epi32(
            _mm256_add_pd(_mm256_mul_pd(wy, _mm256_loadu_pd(lower + 4 * k)),
                          _mm256_mul_pd(complement, _mm256_loadu_pd(upper + 4 * k))));
    return _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(r[2], r[3]));
}

// Four pixels' colour bytes, the low 12 bytes of `colors`, into 32-bit
// pixels at `out`, whose fourth bytes keep their values.
VOK_AVX2_INLINE void StoreFourPixels32(uint8_t *out, __m128i colors) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    __m128i *target = reinterpret_cast<__m128i *>(out);
    const __m128i kept =
        _mm_and_si128(_mm_loadu_si128(target), _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)));
    _mm_storeu_si128(target, _mm_or_si128(_mm_shuffle_epi8(colors, spread), kept));
}

// Sixteen pixels' colour bytes, 48 bytes in a, b, c, into `out`.
VOK_AVX2_INLINE void StoreSixteenPixels(uint8_t *out, __m128i a, __m128i b, __m128i c,
                                        size_t bytesPerPixel) {
    if (bytesPerPixel == 3) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), a);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 32), c);
        return;
    }
    PrefetchResult(out);
    StoreFourPixels32(out, a);
    StoreFourPixels32(out + 16, _mm_alignr_epi8(b, a, 12));
    StoreFourPixels32(out + 32, _mm_alignr_epi8(c, b, 8));
    StoreFourPixels32(out + 48, _mm_srli_si128(c, 4));
}

// The colour bytes of one pixel from three lanes made by `lane`.
template <typename Lane>
VOK_AVX2_INLINE void StoreOnePixel(uint8_t *out, Lane &&lane) {
    out[0] = Byte(lane(0));
    out[1] = Byte(lane(1));
    out[2] = Byte(lane(2));
}

}  // namespace

VOK_AVX2 void CopyColorBytes(const uint8_t *in, int32_t count, size_t bytesPerPixel, uint8_t *out) {
    if (bytesPerPixel == 3) {
        std::memcpy(out, in, static_cast<size_t>(count) * 3);
        return;
    }
    const __m256i fourth = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i *target = reinterpret_cast<__m256i *>(out + 4 * static_cast<size_t>(x));
        PrefetchResult(out + 4 * static_cast<size_t>(x));
        const __m256i fresh =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 4 * static_cast<size_t>(x)));
        _mm256_storeu_si256(target, _mm256_blendv_epi8(fresh, _mm256_loadu_si256(target), fourth));
    }
    for (; x < count; ++x)
        std::memcpy(out + 4 * static_cast<size_t>(x), in + 4 * static_cast<size_t>(x), 3);
}

VOK_AVX2 void InterpolateConvertedColors(const double *row, const LaneTap *taps, int32_t count,
                                         double *colors) {
    // Four pixels' twelve lanes as three vectors, stored whole.
    int32_t x = 0;
    for (; x + 4 <= count; x += 4, colors += 12) {
        const __m256d a = InterpolateConverted(row, taps[x]);
        const __m256d b = InterpolateConverted(row, taps[x + 1]);
        const __m256d c = InterpolateConverted(row, taps[x + 2]);
        const __m256d d = InterpolateConverted(row, taps[x + 3]);
        _mm256_storeu_pd(colors, _mm256_blend_pd(a, _mm256_permute4x64_pd(b, 0x00), 0x8));
        _mm256_storeu_pd(colors + 4, _mm256_blend_pd(_mm256_permute4x64_pd(b, 0x09),
                                                     _mm256_permute4x64_pd(c, 0x40), 0xC));
        _mm256_storeu_pd(colors + 8, _mm256_blend_pd(_mm256_permute4x64_pd(c, 0x02),
                                                     _mm256_permute4x64_pd(d, 0x90), 0xE));
    }
    // Four lanes are stored a pixel; the fourth is the next pixel's first,
    // written again after it (and the spare lane after the last pixel).
    for (; x < count; ++x, colors += 3)
        _mm256_storeu_pd(colors, InterpolateConverted(row, taps[x]));
}

VOK_AVX2 void BlendColorRows(const double *upper, const double *lower, double wy, int32_t count,
                             size_t bytesPerPixel, uint8_t *out) {
    const double complement = 1.0 - wy;
    const __m256d a = _mm256_set1_pd(wy), b = _mm256_set1_pd(complement);
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const size_t lane = 3 * static_cast<size_t>(x);
        StoreSixteenPixels(out + static_cast<size_t>(x) * bytesPerPixel,
                           BlendOf16(upper + lane, lower + lane, a, b),
                           BlendOf16(upper + lane + 16, lower + lane + 16, a, b),
                           BlendOf16(upper + lane + 32, lower + lane + 32, a, b), bytesPerPixel);
    }
    for (; x < count; ++x) {
        const size_t lane = 3 * static_cast<size_t>(x);
        StoreOnePixel(out + static_cast<size_t>(x) * bytesPerPixel, [&](size_t k) {
            return wy * lower[lane + k] + complement * upper[lane + k];
        });
    }
}

VOK_AVX2 void ColorRowToBytes(const double *colors, int32_t count, size_t bytesPerPixel,
                              uint8_t *out) {
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const size_t lane = 3 * static_cast<size_t>(x);
        StoreSixteenPixels(out + static_cast<size_t>(x) * bytesPerPixel, BytesOf16(colors + lane),
                           BytesOf16(colors + lane + 16), BytesOf16(colors + lane + 32),
                           bytesPerPixel);
    }
    for (; x < count; ++x) {
        const size_t lane = 3 * static_cast<size_t>(x);
        StoreOnePixel(out + static_cast<size_t>(x) * bytesPerPixel,
                      [&](size_t k) { return colors[lane + k]; });
    }
}

bool BoxShrinkVertical(const pixels::RowLayout &source, const pixels::RowLayout &result,
                       const pixels::ProgressSink &sink) {
    const int32_t sW = source.width, sH = source.height, dH = result.height;
    const size_t bytesPerPixel = source.bytesPerPixel;
    const bool keepFourth = bytesPerPixel == 4;
    if (dH == sH) {
        for (int32_t y = 0; y < sH; ++y)
            CopyColors(source.Row(y), result.Row(y), sW, bytesPerPixel);
        for (int32_t x = 0; x < sW; ++x) pixels::ReportRowProgress(sink, x, sW);
        return true;
    }
    const double ratio = static_cast<double>(sH) / dH;
    if (!(ratio < kLongestBox) || sH > kLongestPlannedLine) return false;
    const BoxSchedule schedule = ScheduleBoxes(sH, dH);
    std::vector<CloseWeights> weights(sH);
    Quotient quotient;
    if (!FitQuotient(ratio, LargestSum(ratio), &quotient)) return false;
    for (int32_t i = 0; i < sH; ++i) {
        if (!schedule.closes[i]) continue;
        CloseWeights &w = weights[i];
        w.inside = schedule.inside[i];
        w.beyond = schedule.beyond[i];
        w.ratio = ratio;
        w.fittedInside = FitWeight(w.inside);
        w.fittedBeyond = FitWeight(w.beyond);
        w.quotient = quotient;
    }

    const int32_t stripColumns = static_cast<int32_t>(kStripLanes / bytesPerPixel);
    std::vector<uint16_t> sums(static_cast<size_t>(stripColumns) * bytesPerPixel);
    for (int32_t x0 = 0; x0 < sW; x0 += stripColumns) {
        const int32_t columns = std::min(sW - x0, stripColumns);
        const size_t lanes = static_cast<size_t>(columns) * bytesPerPixel;
        const size_t offset = static_cast<size_t>(x0) * bytesPerPixel;
        uint16_t *sum = sums.data();
        std::fill(sum, sum + lanes, uint16_t{0});
        int32_t o = 0;
        // The row after row i at this strip's columns (row i itself at the end).
        auto following = [&](int32_t i) { return source.Row(i + 1 < sH ? i + 1 : i) + offset; };
        for (int32_t i = 0; i < sH && o < dH; ++i) {
            const uint8_t *in = source.Row(i) + offset;
            if (!schedule.closes[i]) {
                // A row inside a box that the next row closes is added as
                // that row closes it.
                if (i + 1 < sH && schedule.closes[i + 1]) {
                    ++i;
                    const uint8_t *closing = source.Row(i) + offset;
                    const uint8_t *next = following(i);
                    uint8_t *out = result.Row(o++) + offset;
                    if (keepFourth)
                        CloseRow<true, true>(sum, in, closing, next, lanes, weights[i], out);
                    else
                        CloseRow<true, false>(sum, in, closing, next, lanes, weights[i], out);
                    continue;
                }
                AddRow(sum, in, following(i), lanes);
                continue;
            }
            uint8_t *out = result.Row(o++) + offset;
            if (keepFourth)
                CloseRow<false, true>(sum, nullptr, in, following(i), lanes, weights[i], out);
            else
                CloseRow<false, false>(sum, nullptr, in, following(i), lanes, weights[i], out);
        }
        if (o < dH && schedule.last > 0.0) {
            uint8_t *out = result.Row(o) + offset;
            for (size_t j = 0; j < lanes; ++j)
                if (!keepFourth || j % 4 != 3) out[j] = Byte(sum[j] / schedule.last);
        }
        const int32_t end = x0 + columns;
        for (int32_t x = x0; x < end; ++x) pixels::ReportRowProgress(sink, x, sW);
    }
    return true;
}

bool BoxShrinkHorizontal(const pixels::RowLayout &source, const pixels::RowLayout &result,
                         const pixels::ProgressSink &sink) {
    const int32_t sW = source.width, sH = source.height, dW = result.width;
    const size_t bytesPerPixel = source.bytesPerPixel;
    if (dW == sW) {
        pixels::WalkRows(sH, sink, sH, [&](int32_t y) {
            CopyColors(source.Row(y), result.Row(y), sW, bytesPerPixel);
        });
        return true;
    }
    const double ratio = static_cast<double>(sW) / dW;
    if (!(ratio < kLongestBox) || sW > kLongestPlannedLine) return false;
    const BoxSchedule schedule = ScheduleBoxes(sW, dW);
    ColumnPlan plan;
    if (!FitQuotient(ratio, LargestSum(ratio), &plan.quotient)) return false;
    plan.kind.assign(sW, kInside);
    plan.fittedInside.assign(sW, 0);
    plan.fittedBeyond.assign(sW, 0);
    plan.pairs.assign(2 * static_cast<size_t>(sW), 0);
    plan.inside = schedule.inside;
    plan.beyond = schedule.beyond;
    plan.end = sW;
    int32_t boxes = 0;
    for (int32_t i = 0; i < sW; ++i) {
        if (!schedule.closes[i]) continue;
        const int32_t inside = FitWeight(schedule.inside[i]);
        const int32_t beyond = FitWeight(schedule.beyond[i]);
        plan.kind[i] = inside == 65536 && beyond == 0 ? kClosingWhole
                       : inside >= 0 && inside < 65536 && beyond >= 0 && beyond < 65536
                           ? kClosing
                           : kClosingOther;
        plan.fittedInside[i] = inside;
        plan.fittedBeyond[i] = beyond;
        if (plan.kind[i] == kClosing) {
            plan.pairs[2 * i] = static_cast<uint32_t>(inside) * 0x10001u;
            plan.pairs[2 * i + 1] = static_cast<uint32_t>(beyond) * 0x10001u;
        }
        // Boxes that close after the last result pixel write nothing, and
        // the final partial box is then not written either.
        if (++boxes == dW) {
            plan.end = i + 1;
            break;
        }
    }
    plan.finalPartial = boxes < dW && schedule.last > 0.0;
    plan.last = schedule.last;
    plan.written = boxes + (plan.finalPartial ? 1 : 0);

    // Rows past the last of the final block read the last row again and
    // write into `spare`.
    std::vector<uint8_t> spare(static_cast<size_t>(dW) * bytesPerPixel + 16);
    alignas(32) uint16_t sums[16 * kQuads * kPendingBoxes];
    for (int32_t y = 0; y < sH; y += kRowsPerBlock) {
        RowBlock block;
        for (int32_t k = 0; k < kRowsPerBlock; ++k) {
            const bool inside = y + k < sH;
            block.in[k] = source.Row(inside ? y + k : sH - 1);
            block.out[k] = inside ? result.Row(y + k) : spare.data();
        }
        if (bytesPerPixel == 4)
            ShrinkBlock<4>(plan, block, sW, sums);
        else
            ShrinkBlock<3>(plan, block, sW, sums);
        for (int32_t k = 0; k < kRowsPerBlock && y + k < sH; ++k)
            pixels::ReportRowProgress(sink, y + k, sH);
    }
    return true;
}

}  // namespace vok::effects3::avx2
