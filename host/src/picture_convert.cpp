#include "picture_convert.h"

#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>

#include <cstring>

#define VOK_TARGET_SSSE3 __attribute__((target("ssse3")))
#define VOK_TARGET_AVX2 __attribute__((target("avx2")))

namespace vok::host {

namespace {

// The rule itself, for pixels first .. count - 1 of a run: each target pixel
// takes the three colour bytes of its source pixel, or of the colour-table
// entry its bit selects.
void ConvertPlain(const PixelConversion &c, const uint8_t *in, int32_t firstBit, uint8_t *out,
                  size_t first, size_t count) {
    const size_t to = static_cast<size_t>(c.targetDepth) / 8;
    if (c.sourceDepth == 1) {
        for (size_t x = first; x < count; ++x) {
            const size_t bit = static_cast<size_t>(firstBit) + x;
            const uint8_t *entry = c.table + ((in[bit >> 3] >> (7 - (bit & 7))) & 1) * 4;
            std::memcpy(out + x * to, entry, 3);
        }
        return;
    }
    const size_t from = static_cast<size_t>(c.sourceDepth) / 8;
    for (size_t x = first; x < count; ++x) std::memcpy(out + x * to, in + x * from, 3);
}

inline __m128i Load(const uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
inline void Store(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// The fourth byte of each 32-bit pixel.
inline __m128i FourthBytes() { return _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)); }

// Four 32-bit pixels' colour words put over the fourth bytes that `out` holds.
inline void StoreKeepingFourth(uint8_t *out, __m128i colours) {
    const __m128i fourth = FourthBytes();
    Store(out, _mm_or_si128(_mm_andnot_si128(fourth, colours), _mm_and_si128(fourth, Load(out))));
}

// The same for colour words whose fourth bytes are zero already (spread
// 24-bit pixels, table entries): one operation fewer.
inline void StoreOverFourth(uint8_t *out, __m128i colours) {
    Store(out, _mm_or_si128(colours, _mm_and_si128(FourthBytes(), Load(out))));
}

// A 32-bit target is read and written a vector at a time: the pixels before
// its first 16-byte boundary (the host's packed rows start 8 bytes off one)
// go by the plain rule, so that no vector straddles two cache lines (a
// target not on a 4-byte boundary never reaches one: at most three pixels
// go). Answers the first pixel left.
size_t AlignedStart(const uint8_t *in, size_t from, uint8_t *out, size_t count) {
    size_t x = 0;
    for (; x < count && x < 3 && (reinterpret_cast<uintptr_t>(out + x * 4) & 15) != 0; ++x)
        std::memcpy(out + x * 4, in + x * from, 3);
    return x;
}

// ---- 32 to 24 -------------------------------------------------------------

// Four 32-bit pixels as their 12 colour bytes, the top four bytes zero: each
// 64-bit lane keeps its two pixels' low three bytes side by side, and the
// high lane moves down next to the low one.
inline __m128i Pack4Sse2(__m128i v) {
    const __m128i first = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i second = _mm_set_epi32(0x0000FFFF, static_cast<int32_t>(0xFF000000u), 0x0000FFFF,
                                         static_cast<int32_t>(0xFF000000u));
    const __m128i lanes =
        _mm_or_si128(_mm_and_si128(v, first), _mm_and_si128(_mm_srli_epi64(v, 8), second));
    return _mm_or_si128(_mm_move_epi64(lanes), _mm_slli_si128(_mm_srli_si128(lanes, 8), 6));
}

VOK_TARGET_SSSE3 inline __m128i Pack4Ssse3(__m128i v) {
    return _mm_shuffle_epi8(v,
                            _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
}

// Sixteen pixels' 48 colour bytes from four packed quarters, stored as three
// whole vectors.
inline void Store48(uint8_t *out, __m128i a, __m128i b, __m128i c, __m128i d) {
    Store(out, _mm_or_si128(a, _mm_slli_si128(b, 12)));
    Store(out + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
    Store(out + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
}

// Sixteen pixels a step, then four (each store of 16 bytes writes the next
// pixel's four bytes as well, written again after it, so 16 bytes must
// remain: x + 6 <= count), then the plain rule.
void Run32To24Sse2(const uint8_t *in, uint8_t *out, size_t count) {
    size_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const uint8_t *p = in + x * 4;
        Store48(out + x * 3, Pack4Sse2(Load(p)), Pack4Sse2(Load(p + 16)), Pack4Sse2(Load(p + 32)),
                Pack4Sse2(Load(p + 48)));
    }
    for (; x + 6 <= count; x += 4) Store(out + x * 3, Pack4Sse2(Load(in + x * 4)));
    for (; x < count; ++x) std::memcpy(out + x * 3, in + x * 4, 3);
}

// The same with byte shuffles.
VOK_TARGET_SSSE3 void Run32To24Ssse3(const uint8_t *in, uint8_t *out, size_t count) {
    size_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const uint8_t *p = in + x * 4;
        Store48(out + x * 3, Pack4Ssse3(Load(p)), Pack4Ssse3(Load(p + 16)),
                Pack4Ssse3(Load(p + 32)), Pack4Ssse3(Load(p + 48)));
    }
    for (; x + 6 <= count; x += 4) Store(out + x * 3, Pack4Ssse3(Load(in + x * 4)));
    for (; x < count; ++x) std::memcpy(out + x * 3, in + x * 4, 3);
}

VOK_TARGET_AVX2 inline __m256i Load256(const uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// Thirty-two pixels a step: each 32-byte lane pair packs its eight pixels to
// 12 bytes in each 16-byte half, dword permutes close the gaps, and blends
// join the four groups of 24 bytes into three whole 32-byte stores (128 bytes
// read, 96 written, nothing outside the step). The rest goes as above.
VOK_TARGET_AVX2 void Run32To24Avx2(const uint8_t *in, uint8_t *out, size_t count) {
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // Packed, group g holds its 24 bytes in dwords 0, 1, 2, 4, 5, 6. Store 0
    // is a's six dwords and b's first two; store 1 b's last four and c's
    // first four; store 2 c's last two and d's six.
    const __m256i a0 = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0);
    const __m256i b0 = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 1);
    const __m256i b1 = _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 0);
    const __m256i c1 = _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 4);
    const __m256i c2 = _mm256_setr_epi32(5, 6, 0, 0, 0, 0, 0, 0);
    const __m256i d2 = _mm256_setr_epi32(0, 0, 0, 1, 2, 4, 5, 6);
    size_t x = 0;
    for (; x + 32 <= count; x += 32) {
        const uint8_t *p = in + x * 4;
        uint8_t *o = out + x * 3;
        const __m256i a = _mm256_shuffle_epi8(Load256(p), pack);
        const __m256i b = _mm256_shuffle_epi8(Load256(p + 32), pack);
        const __m256i c = _mm256_shuffle_epi8(Load256(p + 64), pack);
        const __m256i d = _mm256_shuffle_epi8(Load256(p + 96), pack);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o),
                            _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, a0),
                                               _mm256_permutevar8x32_epi32(b, b0), 0xC0));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + 32),
                            _mm256_blend_epi32(_mm256_permutevar8x32_epi32(b, b1),
                                               _mm256_permutevar8x32_epi32(c, c1), 0xF0));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + 64),
                            _mm256_blend_epi32(_mm256_permutevar8x32_epi32(c, c2),
                                               _mm256_permutevar8x32_epi32(d, d2), 0xFC));
    }
    // The upper halves are cleared before the SSSE3 code runs: left dirty,
    // they slow every legacy SSE instruction after them (the compiler puts
    // no such clearing before a tail call).
    _mm256_zeroupper();
    Run32To24Ssse3(in + x * 4, out + x * 3, count - x);
}

// ---- 24 to 32 -------------------------------------------------------------

// The first four 24-bit pixels of `v` (its bytes 0 .. 11) as 32-bit words,
// the top byte of each zero: each 64-bit lane takes two pixels (bytes 0 .. 5
// and 6 .. 11) and moves the second up by a byte.
inline __m128i Spread4Sse2(__m128i v) {
    const __m128i first = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i second = _mm_set_epi32(0x0000FFFF, static_cast<int32_t>(0xFF000000u), 0x0000FFFF,
                                         static_cast<int32_t>(0xFF000000u));
    const __m128i lanes = _mm_unpacklo_epi64(v, _mm_srli_si128(v, 6));
    return _mm_or_si128(_mm_and_si128(lanes, first),
                        _mm_slli_epi64(_mm_and_si128(lanes, second), 8));
}

VOK_TARGET_SSSE3 inline __m128i Spread4Ssse3(__m128i v) {
    return _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
}

// Four pixels a step from 16 bytes read (12 used, so x + 6 <= count keeps
// the read inside the run), then the plain rule.
void Run24To32Sse2(const uint8_t *in, uint8_t *out, size_t count) {
    size_t x = AlignedStart(in, 3, out, count);
    for (; x + 6 <= count; x += 4) StoreOverFourth(out + x * 4, Spread4Sse2(Load(in + x * 3)));
    for (; x < count; ++x) std::memcpy(out + x * 4, in + x * 3, 3);
}

// Sixteen pixels a step from exactly 48 bytes, then four as above.
VOK_TARGET_SSSE3 void Run24To32Ssse3(const uint8_t *in, uint8_t *out, size_t count) {
    size_t x = AlignedStart(in, 3, out, count);
    for (; x + 16 <= count; x += 16) {
        const uint8_t *p = in + x * 3;
        uint8_t *o = out + x * 4;
        const __m128i a = Load(p), b = Load(p + 16), c = Load(p + 32);
        StoreOverFourth(o, Spread4Ssse3(a));
        StoreOverFourth(o + 16, Spread4Ssse3(_mm_alignr_epi8(b, a, 12)));
        StoreOverFourth(o + 32, Spread4Ssse3(_mm_alignr_epi8(c, b, 8)));
        StoreOverFourth(o + 48, Spread4Ssse3(_mm_srli_si128(c, 4)));
    }
    for (; x + 6 <= count; x += 4) StoreOverFourth(out + x * 4, Spread4Ssse3(Load(in + x * 3)));
    for (; x < count; ++x) std::memcpy(out + x * 4, in + x * 3, 3);
}

// Eight 24-bit pixels as 32-bit words from 32 bytes of which the dwords
// `first` .. first + 5 hold them: the permute puts each half's 12 bytes at
// the bottom of a 16-byte lane, the shuffle spreads them.
VOK_TARGET_AVX2 inline __m256i Spread8Avx2(__m256i v, __m256i halves) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, halves), spread);
}

// Eight colour words whose fourth bytes are zero (as the spread leaves them)
// put over the fourth bytes that `out` holds.
VOK_TARGET_AVX2 inline void StoreOverFourthAvx2(uint8_t *out, __m256i colours) {
    const __m256i fourth = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    __m256i *at = reinterpret_cast<__m256i *>(out);
    const __m256i kept = _mm256_and_si256(fourth, _mm256_loadu_si256(at));
    _mm256_storeu_si256(at, _mm256_or_si256(colours, kept));
}

// The pixels before the target's first 32-byte boundary by the plain rule
// (at most seven, for a target on a 4-byte boundary; none reach it
// otherwise), then thirty-two pixels a step from exactly 96 bytes, read as
// four 32-byte loads of which the last ends with the step, then the SSSE3
// form for the rest.
VOK_TARGET_AVX2 void Run24To32Avx2(const uint8_t *in, uint8_t *out, size_t count) {
    size_t x = 0;
    for (; x < count && x < 7 && (reinterpret_cast<uintptr_t>(out + x * 4) & 31) != 0; ++x)
        std::memcpy(out + x * 4, in + x * 3, 3);
    const __m256i low = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);
    const __m256i high = _mm256_setr_epi32(2, 3, 4, 0, 5, 6, 7, 0);
    for (; x + 32 <= count; x += 32) {
        const uint8_t *p = in + x * 3;
        uint8_t *o = out + x * 4;
        StoreOverFourthAvx2(o, Spread8Avx2(Load256(p), low));
        StoreOverFourthAvx2(o + 32, Spread8Avx2(Load256(p + 24), low));
        StoreOverFourthAvx2(o + 64, Spread8Avx2(Load256(p + 48), low));
        StoreOverFourthAvx2(o + 96, Spread8Avx2(Load256(p + 64), high));
    }
    _mm256_zeroupper();  // as in Run32To24Avx2
    Run24To32Ssse3(in + x * 3, out + x * 4, count - x);
}

// ---- 32 to 32, 24 to 24 ---------------------------------------------------

void Run32To32Sse2(const uint8_t *in, uint8_t *out, size_t count) {
    size_t x = AlignedStart(in, 4, out, count);
    for (; x + 4 <= count; x += 4) StoreKeepingFourth(out + x * 4, Load(in + x * 4));
    for (; x < count; ++x) std::memcpy(out + x * 4, in + x * 4, 3);
}

// ---- 1 bit ----------------------------------------------------------------

// The plain rule up to the first whole source byte, then a byte (eight
// pixels, two nibbles) a step from the nibble table, then the plain rule for
// the bits left.
void RunBitsByTable(const PixelConversion &c, const uint8_t *in, int32_t firstBit, uint8_t *out,
                    size_t count) {
    size_t x = 0;
    const size_t start = static_cast<size_t>(firstBit);
    const size_t head = (8 - (start & 7)) & 7;
    if (head != 0) {
        x = head < count ? head : count;
        ConvertPlain(c, in, firstBit, out, 0, x);
    }
    if (c.targetDepth == 32) {
        for (; x + 8 <= count; x += 8) {
            const uint8_t bits = in[(start + x) >> 3];
            StoreOverFourth(out + x * 4, Load(c.nibbles[bits >> 4]));
            StoreOverFourth(out + x * 4 + 16, Load(c.nibbles[bits & 15]));
        }
    } else {
        for (; x + 8 <= count; x += 8) {
            const uint8_t bits = in[(start + x) >> 3];
            std::memcpy(out + x * 3, c.nibbles[bits >> 4], 12);
            std::memcpy(out + x * 3 + 12, c.nibbles[bits & 15], 12);
        }
    }
    ConvertPlain(c, in, firstBit, out, x, count);
}

}  // namespace

ConvertPath ConvertPathFor(pixels::CpuLevel level) {
    if (level >= pixels::CpuLevel::Avx2) return ConvertPath::Avx2;
    return level >= pixels::CpuLevel::Ssse3 ? ConvertPath::Ssse3 : ConvertPath::Sse2;
}

void PrepareConversion(int32_t sourceDepth, int32_t targetDepth, const uint8_t *table,
                       ConvertPath path, PixelConversion *conversion) {
    PixelConversion &c = *conversion;
    c.sourceDepth = sourceDepth;
    c.targetDepth = targetDepth;
    c.path = path;
    std::memset(c.table, 0, sizeof c.table);
    std::memset(c.nibbles, 0, sizeof c.nibbles);
    if (sourceDepth != 1) return;
    std::memcpy(c.table, table, sizeof c.table);
    const size_t to = static_cast<size_t>(targetDepth) / 8;
    for (unsigned v = 0; v < 16; ++v)
        for (unsigned i = 0; i < 4; ++i)
            std::memcpy(c.nibbles[v] + i * to, c.table + ((v >> (3 - i)) & 1) * 4, 3);
}

void ConvertRun(const PixelConversion &c, const uint8_t *in, int32_t firstBit, uint8_t *out,
                size_t count) {
    if (c.sourceDepth == 24 && c.targetDepth == 24) {
        std::memcpy(out, in, count * 3);
        return;
    }
    if (c.path == ConvertPath::Plain) {
        ConvertPlain(c, in, firstBit, out, 0, count);
        return;
    }
    const bool wide = c.path == ConvertPath::Avx2;
    const bool shuffles = wide || c.path == ConvertPath::Ssse3;
    switch (c.sourceDepth * 100 + c.targetDepth) {
        case 3224:
            if (wide) return Run32To24Avx2(in, out, count);
            return shuffles ? Run32To24Ssse3(in, out, count) : Run32To24Sse2(in, out, count);
        case 2432:
            if (wide) return Run24To32Avx2(in, out, count);
            return shuffles ? Run24To32Ssse3(in, out, count) : Run24To32Sse2(in, out, count);
        case 3232:
            return Run32To32Sse2(in, out, count);
        default:
            return RunBitsByTable(c, in, firstBit, out, count);
    }
}

}  // namespace vok::host
