// Row copies: through the cache, or past it (streaming stores) for results
// too large to stay cached, which writes each result line without first
// reading it. Header-only, like cpu_features.h, so that each picture
// library compiles its own copy (and its own CPU level).
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vok/pixels/cpu_features.h"

namespace vok::pixels {

// `bytes` from `from` to `to`: the bytes before `to`'s first 16-byte
// boundary and the last ones copied as they are, the middle 64 bytes a step
// by aligned stores (no store splits a cache line), streaming ones with
// Streamed. REQUIRES: no overlap.
template <bool Streamed>
inline void CopyRowSse2(const uint8_t *from, uint8_t *to, size_t bytes) {
    size_t head = (0 - reinterpret_cast<uintptr_t>(to)) & 15;
    if (head > bytes) head = bytes;
    std::memcpy(to, from, head);
    size_t b = head;
    for (; b + 64 <= bytes; b += 64) {
        __m128i v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + b + 16 * k));
        for (int k = 0; k < 4; ++k) {
            __m128i *at = reinterpret_cast<__m128i *>(to + b + 16 * k);
            if (Streamed)
                _mm_stream_si128(at, v[k]);
            else
                _mm_store_si128(at, v[k]);
        }
    }
    std::memcpy(to + b, from + b, bytes - b);
}

// `bytes` from `from` to `to` through the cache, by the fastest copy of
// the build: the C library's memcpy where it is glibc's (which copies rows
// of a few KiB by the string copy instruction); in the Windows DLLs, where
// msvcrt's memcpy, as measured under wine, copies such rows at half that
// speed, the string copy itself on AVX2 processors (whose generation runs
// it as a fast block copy that writes whole lines without reading them
// first: a third faster there than a vector loop), else CopyRowSse2.
// REQUIRES: no overlap.
inline void CopyRow(const uint8_t *from, uint8_t *to, size_t bytes) {
#if defined(_WIN32) && (defined(__i386__) || defined(__x86_64__))
    if (CpuHas(CpuLevel::Avx2)) {
        __asm__ volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(bytes) : : "memory");
        return;
    }
    CopyRowSse2<false>(from, to, bytes);
#else
    std::memcpy(to, from, bytes);
#endif
}

// CopyRowSse2 past the cache. A caller that streams rows calls
// FinishStreamedRows once after the last one.
inline void StreamRow(const uint8_t *from, uint8_t *to, size_t bytes) {
    CopyRowSse2<true>(from, to, bytes);
}

// Orders the streaming stores before it with every later store: once a
// picture, after its last streamed row and before the result is handed over
// (a fence a row would stall on every row).
inline void FinishStreamedRows() { _mm_sfence(); }

}  // namespace vok::pixels
