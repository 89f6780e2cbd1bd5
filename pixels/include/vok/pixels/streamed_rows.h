// Row copies: through the cache, or past it (streaming stores) for results
// too large to stay cached, which writes each result line without first
// reading it. Header-only, like cpu_features.h, so that each picture
// library compiles its own copy (and its own CPU level).
#pragma once

#include <emmintrin.h>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vok/pixels/cpu_features.h"

namespace vok::pixels {

#if defined(__i386__) || defined(__x86_64__)
// True when the processor announces its string copy as a fast block copy
// (CPUID leaf 7, EBX bit 9), which writes whole lines without reading them
// first. Asked once per module: CPUID is slow, under a hypervisor very.
inline bool HasFastStringCopy() {
    static const bool fast = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & (1u << 9)) != 0;
    }();
    return fast;
}

// `bytes` from `from` to `to` by the string copy instruction. (Taking the
// bytes before `to`'s first 64-byte boundary apart first made 8 KiB rows
// slower, not faster.)
inline void CopyRowByString(const uint8_t *from, uint8_t *to, size_t bytes) {
    __asm__ volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(bytes) : : "memory");
}
#endif

// Rows this long or longer go by the string copy where it is fast. As
// measured on a processor of the AVX2 generation: natively it copies rows
// of 2 KiB a sixth faster than glibc's vector loop and rows of 8 KiB at
// glibc's speed (which takes it itself from some 2 KiB on), rows of 512
// bytes slower; in the 32-bit Windows build under wine it copies rows of
// 8 KiB a fifth faster than msvcrt's memcpy and twice as fast as a vector
// loop, but rows of 2 KiB a half slower than msvcrt's memcpy.
#if defined(_WIN32)
constexpr size_t kStringCopyFromBytes = 4096;
#else
constexpr size_t kStringCopyFromBytes = 1024;
#endif

// `bytes` from `from` to `to` through the cache, by the fastest copy: the
// string copy for rows of kStringCopyFromBytes or more on processors of the
// AVX2 level whose string copy is fast, otherwise the C library's memcpy.
// REQUIRES: no overlap.
inline void CopyRow(const uint8_t *from, uint8_t *to, size_t bytes) {
#if defined(__i386__) || defined(__x86_64__)
    if (bytes >= kStringCopyFromBytes && CpuHas(CpuLevel::Avx2) && HasFastStringCopy())
        return CopyRowByString(from, to, bytes);
#endif
    std::memcpy(to, from, bytes);
}

// `bytes` from `from` to `to` past the cache: the bytes before `to`'s first
// 16-byte boundary and the last ones copied as they are, the middle by SSE2
// streaming stores, 64 bytes a step. REQUIRES: no overlap. A caller that
// streams rows calls FinishStreamedRows once after the last one.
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
