// Tens of thousands of calls of every picture method through one host: the
// audit clean after each, and every object and every byte of global memory
// given back at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "soak_fixture.h"

namespace vok::soak {
namespace {

// Results above this size are refused, as a host out of memory would.
bool SmallEnough(int32_t width, int32_t height, int32_t) {
    return int64_t{width} * height <= SoakCaller::kMaxResultPixels;
}

TEST_F(SoakTest, EveryPictureMethodKeepsTheAuditCleanAndGivesEverythingBack) {
    StartSoakHost();
    H().SetNewPictureFilter(SmallEnough);
    SoakCaller caller(H(), 20261224);
    const auto &names = PictureMethodNames();
    const auto started = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < kCallsPerMethod * static_cast<int64_t>(names.size()); ++i) {
        const std::string problem = caller.CallOnce(names[i % names.size()]);
        ASSERT_EQ(problem, "");
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ExpectEverythingReturned();

    const SoakCounts &counts = caller.counts();
    std::printf("soak: %lld calls, %lld objects made, %.2f s\n",
                static_cast<long long>(counts.calls), static_cast<long long>(counts.objectsMade),
                seconds);
    EXPECT_EQ(counts.calls, kCallsPerMethod * static_cast<int64_t>(names.size()));
    for (const auto &name : names) {
        const MethodCounts &m = counts.methods.at(name);
        std::printf("  %-24s %6lld pictures (%lld the source itself), %6lld nil\n", name.c_str(),
                    static_cast<long long>(m.pictures), static_cast<long long>(m.sourceItself),
                    static_cast<long long>(m.nils));
        EXPECT_EQ(m.calls, kCallsPerMethod) << name;
        EXPECT_EQ(m.pictures + m.nils, m.calls) << name;
        EXPECT_GT(m.pictures, 0) << name;
        EXPECT_GT(m.nils, 0) << name;  // a nil source at least
    }
}

}  // namespace
}  // namespace vok::soak
