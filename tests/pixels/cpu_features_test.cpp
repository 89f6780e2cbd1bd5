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
    } kCases[] = {{"sse2", true, CpuLevel::Sse2},   {"ssse3", true, CpuLevel::Ssse3},
                  {"sse41", true, CpuLevel::Sse41}, {"avx2", true, CpuLevel::Avx2},
                  {"AVX2", false, CpuLevel::Ssse3}, {"", false, CpuLevel::Ssse3},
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
            ScopedCpuLevelLimit raised(CpuLevel::Avx2);
            EXPECT_EQ(ActiveCpuLevel(), DetectCpuLevel());
        }
        EXPECT_EQ(ActiveCpuLevel(), CpuLevel::Sse2);
    }
    EXPECT_EQ(ActiveCpuLevel(), before);
}

}  // namespace
}  // namespace vok::pixels
