// The processor's vector instruction level, found at run time, so pixel
// kernels can take wider paths while every library still runs on any SSE2
// processor. A kernel asks ActiveCpuLevel() once per picture and compiles its
// wider paths as __attribute__((target("..."))) functions.
//
// Tests lower the level to force the narrower paths with ScopedCpuLevelLimit,
// which reaches the code of the module that includes this header (the tests
// compile the kernels in). The plug-ins read no environment or file, so a
// plug-in library always runs at the processor's level. A limit never raises
// the level above what the processor offers.
#pragma once

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include <cstring>

namespace vok::pixels {

// Ordered: each level includes every level below it. Avx512 is AVX-512 F,
// BW, VL and VBMI (byte-masked loads and stores, byte permutations across a
// whole 64-byte register), with the operating system saving the opmask and
// ZMM registers. Kernels that know no wider path than AVX2 ask for
// CpuHas(Avx2), which Avx512 includes, and keep their AVX2 path there.
enum class CpuLevel : int { Sse2 = 0, Ssse3 = 1, Sse41 = 2, Avx2 = 3, Avx512 = 4 };

// The highest level this header knows.
constexpr CpuLevel kHighestCpuLevel = CpuLevel::Avx512;

// The level named "sse2", "ssse3", "sse41", "avx2" or "avx512" into *level; false
// (level untouched) for a null or any other name.
inline bool CpuLevelFromName(const char *name, CpuLevel *level) {
    if (name == nullptr) return false;
    static const struct {
        const char *name;
        CpuLevel level;
    } kNames[] = {{"sse2", CpuLevel::Sse2},
                  {"ssse3", CpuLevel::Ssse3},
                  {"sse41", CpuLevel::Sse41},
                  {"avx2", CpuLevel::Avx2},
                  {"avx512", CpuLevel::Avx512}};
    for (const auto &entry : kNames) {
        if (std::strcmp(name, entry.name) == 0) {
            *level = entry.level;
            return true;
        }
    }
    return false;
}

#if defined(__i386__) || defined(__x86_64__)
// True when the processor has AVX-512 F, BW, VL and VBMI (CPUID leaf 7) and
// the operating system saves the state they use: XCR0 bits 1 and 2 (SSE,
// AVX), 5 (opmask), 6 and 7 (the upper halves of ZMM0-15 and ZMM16-31),
// read by XGETBV, which CPUID leaf 1 announces (OSXSAVE).
inline bool HasUsableAvx512() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & (1u << 27)) == 0) return false;
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    const unsigned kState = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);
    (void)high;
    if ((low & kState) != kState) return false;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    const unsigned kFoundation = 1u << 16, kBytesWords = 1u << 30, kVectorLengths = 1u << 31;
    const unsigned kByteShuffles = 1u << 1;  // ECX: VBMI
    return (b & (kFoundation | kBytesWords | kVectorLengths)) ==
               (kFoundation | kBytesWords | kVectorLengths) &&
           (c & kByteShuffles) != 0;
}
#endif

// What the processor (and, for AVX2, the operating system's saving of the
// wide registers, which __builtin_cpu_supports checks; for AVX-512
// HasUsableAvx512) offers.
inline CpuLevel DetectCpuLevel() {
    __builtin_cpu_init();
#if defined(__i386__) || defined(__x86_64__)
    if (__builtin_cpu_supports("avx2") && HasUsableAvx512()) return CpuLevel::Avx512;
#endif
    if (__builtin_cpu_supports("avx2")) return CpuLevel::Avx2;
    if (__builtin_cpu_supports("sse4.1")) return CpuLevel::Sse41;
    if (__builtin_cpu_supports("ssse3")) return CpuLevel::Ssse3;
    return CpuLevel::Sse2;
}

namespace cpu_detail {

struct CpuLevelState {
    CpuLevel detected;
    CpuLevel limit;
};

// One state per module, made at the first query: the detected level, and no
// limit (the highest level).
inline CpuLevelState &State() {
    static CpuLevelState state{DetectCpuLevel(), kHighestCpuLevel};
    return state;
}

}  // namespace cpu_detail

// The level kernels use: the detected level, lowered to the current limit.
inline CpuLevel ActiveCpuLevel() {
    const cpu_detail::CpuLevelState &state = cpu_detail::State();
    return state.limit < state.detected ? state.limit : state.detected;
}

// True when the kernels may use `level`'s instructions.
inline bool CpuHas(CpuLevel level) { return ActiveCpuLevel() >= level; }

// Test hook: lowers the level of this module to at most `limit` while the
// object lives, then restores the previous limit. Not for shipping code.
class ScopedCpuLevelLimit {
public:
    explicit ScopedCpuLevelLimit(CpuLevel limit) : previous_(cpu_detail::State().limit) {
        cpu_detail::State().limit = limit;
    }
    ~ScopedCpuLevelLimit() { cpu_detail::State().limit = previous_; }
    ScopedCpuLevelLimit(const ScopedCpuLevelLimit &) = delete;
    ScopedCpuLevelLimit &operator=(const ScopedCpuLevelLimit &) = delete;

private:
    CpuLevel previous_;
};

}  // namespace vok::pixels
