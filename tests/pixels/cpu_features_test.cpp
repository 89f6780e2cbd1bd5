// The run-time CPU level: names, the limit a test sets, and that a limit
// never raises the level above what the processor offers.
#include "vok/pixels/cpu_features.h"

#include <gtest/gtest.h>

namespace vok::pixels {
namespace {

TEST(CpuFeaturesTest, NamesMapToLevels) {
    const struct {
        const char *name;
        bool known;
        CpuLevel level;
    } kCases[] = {{"sse2", true, CpuLevel::Sse2},       {"ssse3", true, CpuLevel::Ssse3},
                  {"sse41", true, CpuLevel::Sse41},     {"avx2", true, CpuLevel::Avx2},
                  {"avx512", true, CpuLevel::Avx512},   {"AVX2", false, CpuLevel::Ssse3},
                  {"avx512bw", false, CpuLevel::Ssse3}, {"", false, CpuLevel::Ssse3},
                  {nullptr, false, CpuLevel::Ssse3}};
    for (const auto &c : kCases) {
        CpuLevel level = CpuLevel::Ssse3;
        EXPECT_EQ(CpuLevelFromName(c.name, &level), c.known) << (c.name ? c.name : "null");
        EXPECT_EQ(level, c.level) << (c.name ? c.name : "null");
    }
}

TEST(CpuFeaturesTest, LimitLowersTheLevelAndIsRestored) {
    const CpuLevel before = ActiveCpuLevel();
    EXPECT_LE(before, DetectCpuLevel());
    {
        ScopedCpuLevelLimit limit(CpuLevel::Sse2);
        EXPECT_EQ(ActiveCpuLevel(), CpuLevel::Sse2);
        EXPECT_FALSE(CpuHas(CpuLevel::Ssse3));
        EXPECT_TRUE(CpuHas(CpuLevel::Sse2));
        {
            ScopedCpuLevelLimit raised(kHighestCpuLevel);
            EXPECT_EQ(ActiveCpuLevel(), DetectCpuLevel());
        }
        EXPECT_EQ(ActiveCpuLevel(), CpuLevel::Sse2);
    }
    EXPECT_EQ(ActiveCpuLevel(), before);
}

// A limit of AVX2 on an AVX-512 processor keeps the kernels that ask for
// AVX2 on their AVX2 paths and turns the AVX-512 ones off.
TEST(CpuFeaturesTest, Avx2LimitTurnsAvx512Off) {
    ScopedCpuLevelLimit limit(CpuLevel::Avx2);
    EXPECT_FALSE(CpuHas(CpuLevel::Avx512));
    EXPECT_EQ(CpuHas(CpuLevel::Avx2), DetectCpuLevel() >= CpuLevel::Avx2);
    EXPECT_LE(ActiveCpuLevel(), CpuLevel::Avx2);
}

#if defined(__i386__) || defined(__x86_64__)
// The AVX-512 level needs AVX2 beneath it: no processor reports the one
// without the other, and the level is never detected without both.
TEST(CpuFeaturesTest, Avx512LevelNeedsItsStateAndAvx2) {
    __builtin_cpu_init();
    if (DetectCpuLevel() == CpuLevel::Avx512) {
        EXPECT_TRUE(HasUsableAvx512());
        EXPECT_TRUE(__builtin_cpu_supports("avx2"));
        EXPECT_TRUE(__builtin_cpu_supports("avx512bw"));
        EXPECT_TRUE(__builtin_cpu_supports("avx512vbmi"));
    } else {
        EXPECT_FALSE(HasUsableAvx512() && __builtin_cpu_supports("avx2"));
    }
}
#endif

}  // namespace
}  // namespace vok::pixels
