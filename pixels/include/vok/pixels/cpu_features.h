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

// True when the processor has AVX-512 F, BW, VL and VBMI and the operating
// system saves the state they use (the opmask and all of ZMM0-31 in XCR0):
// the compiler's run-time library reports these features only then.
inline bool HasUsableAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
}

// What the processor and the operating system's saving of the wide
// registers (which __builtin_cpu_supports checks) offer.
inline CpuLevel DetectCpuLevel() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && HasUsableAvx512()) return CpuLevel::Avx512;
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
