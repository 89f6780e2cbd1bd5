#include "mirror_rows.h"

#include <emmintrin.h>

#include <cstring>

#include "vok/pixels/cpu_features.h"
#include "vok/pixels/streamed_rows.h"

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <immintrin.h>
#define VOK_MIRROR_AVX2 1
#endif

namespace vok::rotation {

namespace {

// How far below the line being read the next one is asked for. The source
// row is read from its end down, an order whose lines the processors' own
// prefetchers bring in late; one prefetch per 64-byte step, 2 KiB ahead,
// keeps the loads from waiting. A prefetch never faults, so the lines below
// the row's start that it may name cost a little bandwidth at most.
constexpr size_t kMirrorPrefetchBytes = 2048;

// Rows shorter than this are neither aligned nor streamed: the pixels taken
// apart before the first aligned store would cost more than they save.
constexpr size_t kAlignFromPixels = 64;

// Asks for the line kMirrorPrefetchBytes below `at`, in integer arithmetic
// because that address may lie outside the row.
inline void PrefetchBelow(const uint8_t *at) {
    _mm_prefetch(
        reinterpret_cast<const char *>(reinterpret_cast<uintptr_t>(at) - kMirrorPrefetchBytes),
        _MM_HINT_T0);
}

// Result pixels j .. j + 3 reversed from the four source pixels at `from`.
inline void MirrorFour(const uint8_t *from, uint8_t *to) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to),
                     _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)));
}

// Result pixels [j, count) from the SSE2 shuffle, sixteen and then four at a
// time, and the last count mod 4 pixel by pixel.
void MirrorFrom(const uint8_t *sourceRow, uint8_t *resultRow, size_t count, size_t j) {
    // Result pixels j .. j + 3 are source pixels count - 4 - j .. count - 1 - j
    // in reverse.
    for (; j + 16 <= count; j += 16) {
        PrefetchBelow(sourceRow + (count - 16 - j) * 4);
        for (size_t k = 0; k < 16; k += 4)
            MirrorFour(sourceRow + (count - 4 - j - k) * 4, resultRow + (j + k) * 4);
    }
    for (; j + 4 <= count; j += 4) MirrorFour(sourceRow + (count - 4 - j) * 4, resultRow + j * 4);
    for (; j < count; ++j) std::memcpy(resultRow + j * 4, sourceRow + (count - 1 - j) * 4, 4);
}

#if defined(VOK_MIRROR_AVX2)
// The 32-byte stores of the wide loop: streaming ones (past the cache) for
// Streamed, else ordinary. REQUIRES for Streamed: `to` 32-byte aligned.
template <bool Streamed>
__attribute__((target("avx2"))) inline void Store32(uint8_t *to, __m256i v) {
    if (Streamed)
        _mm256_stream_si256(reinterpret_cast<__m256i *>(to), v);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), v);
}

// Result pixels j .. j + 7 are source pixels count - 8 - j .. count - 1 - j,
// reversed by one lane permutation; sixteen a step, then the SSE2 form
// for what is left. With Streamed the result's pixels from j on start on a
// 32-byte boundary.
template <bool Streamed>
__attribute__((target("avx2"))) void MirrorWideAvx2(const uint8_t *sourceRow, uint8_t *resultRow,
                                                    size_t count, size_t j) {
    const __m256i reversed = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    for (; j + 16 <= count; j += 16) {
        PrefetchBelow(sourceRow + (count - 16 - j) * 4);
        const __m256i high =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(sourceRow + (count - 8 - j) * 4));
        const __m256i low =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(sourceRow + (count - 16 - j) * 4));
        Store32<Streamed>(resultRow + j * 4, _mm256_permutevar8x32_epi32(high, reversed));
        Store32<Streamed>(resultRow + (j + 8) * 4, _mm256_permutevar8x32_epi32(low, reversed));
    }
    for (; j + 8 <= count; j += 8) {
        const __m256i v =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(sourceRow + (count - 8 - j) * 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(resultRow + j * 4),
                            _mm256_permutevar8x32_epi32(v, reversed));
    }
    // The upper halves are cleared before the plain code finishes the row:
    // left dirty, they slow every legacy SSE instruction after them (the
    // compiler puts no such clearing before a tail call).
    _mm256_zeroupper();
    MirrorFrom(sourceRow, resultRow, count, j);
}

// Rows of kAlignFromPixels or more whose result is 4-byte aligned first take
// the pixels before the result's first 32-byte boundary one by one: no wide
// store then splits a cache line (which cost the 16 MiB mirror a fifth), and
// a streaming store must be aligned. Other rows go through the cache.
__attribute__((target("avx2"))) void MirrorPixelRow32Avx2(const uint8_t *sourceRow,
                                                          uint8_t *resultRow, size_t count,
                                                          bool streamed) {
    const size_t misalign = (0 - reinterpret_cast<uintptr_t>(resultRow)) & 31;
    if (misalign % 4 == 0 && count >= kAlignFromPixels) {
        const size_t head = misalign / 4;
        for (size_t j = 0; j < head; ++j)
            std::memcpy(resultRow + j * 4, sourceRow + (count - 1 - j) * 4, 4);
        if (streamed) return MirrorWideAvx2<true>(sourceRow, resultRow, count, head);
        return MirrorWideAvx2<false>(sourceRow, resultRow, count, head);
    }
    MirrorWideAvx2<false>(sourceRow, resultRow, count, 0);
}
#endif

}  // namespace

void MirrorPixelRow32(const uint8_t *sourceRow, uint8_t *resultRow, int32_t width, bool streamed) {
    const size_t count = static_cast<size_t>(width);
    // The lines that the loops read before their own prefetches reach them
    // (the row's last kMirrorPrefetchBytes), asked for all at once.
    if (count * 4 >= kMirrorPrefetchBytes)
        for (size_t at = 64; at <= kMirrorPrefetchBytes; at += 64)
            _mm_prefetch(reinterpret_cast<const char *>(sourceRow + count * 4 - at), _MM_HINT_T0);
#if defined(VOK_MIRROR_AVX2)
    if (pixels::CpuHas(pixels::CpuLevel::Avx2))
        return MirrorPixelRow32Avx2(sourceRow, resultRow, count, streamed);
#endif
    (void)streamed;
    MirrorFrom(sourceRow, resultRow, count, 0);
}

void MirrorPixelRow32Plain(const uint8_t *sourceRow, uint8_t *resultRow, int32_t width) {
    const size_t count = static_cast<size_t>(width);
    for (size_t j = 0; j < count; ++j)
        std::memcpy(resultRow + j * 4, sourceRow + (count - 1 - j) * 4, 4);
}

void MirrorBitRow(const uint8_t *sourceRow, uint8_t *resultRow, int32_t width) {
    const size_t count = static_cast<size_t>(width);
    for (size_t j = 0; j < count; ++j) {
        const size_t from = count - 1 - j;
        const bool set = ((sourceRow[from >> 3] >> (7 - (from & 7))) & 1u) != 0;
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (j & 7));
        if (set)
            resultRow[j >> 3] = static_cast<uint8_t>(resultRow[j >> 3] | bit);
        else
            resultRow[j >> 3] = static_cast<uint8_t>(resultRow[j >> 3] & ~bit);
    }
}

void ReverseRowOrder(const uint8_t *sourceFirstRow, size_t sourceStride, uint8_t *resultFirstRow,
                     size_t resultStride, int32_t height, int32_t first, int32_t count,
                     size_t rowBytes) {
    // A picture of this size does not stay in the cache anyway: its rows are
    // streamed past it, as a large memcpy does. Smaller ones are copied
    // through the cache, where the caller finds them (kStreamedRowOrderBytes
    // says why).
    const bool streamed = static_cast<uint64_t>(height) * rowBytes >= kStreamedRowOrderBytes;
    for (int32_t i = first; i < first + count; ++i) {
        uint8_t *to = resultFirstRow + static_cast<size_t>(height - 1 - i) * resultStride;
        const uint8_t *from = sourceFirstRow + static_cast<size_t>(i) * sourceStride;
        if (streamed)
            pixels::StreamRow(from, to, rowBytes);
        else
            pixels::CopyRow(from, to, rowBytes);
    }
    // Streaming stores are ordered with later ones before the call returns.
    if (streamed) pixels::FinishStreamedRows();
}

}  // namespace vok::rotation
