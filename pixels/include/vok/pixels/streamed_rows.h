// Row copies whose stores go past the cache (streaming stores), for results
// too large to stay cached: they write each result line without first
// reading it. Header-only, like cpu_features.h, so that each picture
// library compiles its own copy. SSE2, which every supported processor has.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vok::pixels {

// `bytes` from `from` to `to`: the 16-byte-aligned middle by streaming
// stores, 64 bytes a step, the unaligned ends copied as they are.
// REQUIRES: no overlap. A caller that streams rows calls
// FinishStreamedRows once after the last one.
inline void StreamRow(const uint8_t *from, uint8_t *to, size_t bytes) {
    size_t head = (0 - reinterpret_cast<uintptr_t>(to)) & 15;
    if (head > bytes) head = bytes;
    std::memcpy(to, from, head);
    size_t b = head;
    for (; b + 64 <= bytes; b += 64) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + b));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + b + 16));
        const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + b + 32));
        const __m128i a3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + b + 48));
        _mm_stream_si128(reinterpret_cast<__m128i *>(to + b), a0);
        _mm_stream_si128(reinterpret_cast<__m128i *>(to + b + 16), a1);
        _mm_stream_si128(reinterpret_cast<__m128i *>(to + b + 32), a2);
        _mm_stream_si128(reinterpret_cast<__m128i *>(to + b + 48), a3);
    }
    std::memcpy(to + b, from + b, bytes - b);
}

// Orders the streaming stores before it with every later store: once a
// picture, after its last streamed row and before the result is handed over
// (a fence a row would stall on every row).
inline void FinishStreamedRows() { _mm_sfence(); }

}  // namespace vok::pixels
