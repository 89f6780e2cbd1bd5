// The same calls on a host whose newPicture fails now and then: each call
// gives a picture or nil, and every lock and reference comes back.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "soak_fixture.h"

namespace vok::soak {
namespace {

// Tally of the filter's answers: refused counts just what refuseNow turned down, while a result
// rejected for its size adds to asked alone.
struct Refusals {
    int64_t asked = 0;
    int64_t refused = 0;
};

// Makes half of kCallsPerMethod for each method, 1200 x 17 = 20400 calls when it is 2400, under a
// filter that asks refuseNow first and applies the size limit after it. ASSERT_EQ leaves this
// helper only, so the calling test still goes on to its own checks.
void SoakWithRefusals(host::Host &host, size_t startObjects, const std::function<bool()> &refuseNow,
                      Refusals &refusals, uint64_t seed) {
    host.SetNewPictureFilter([&](int32_t width, int32_t height, int32_t) {
        ++refusals.asked;
        if (refuseNow()) {
            ++refusals.refused;
            return false;
        }
        // Widening before the product keeps large sides from overflowing 32 bits. 256 x 256 =
        // 65536 still passes, 257 x 256 does not.
        return int64_t{width} * height <= SoakCaller::kMaxResultPixels;
    });
    SoakCaller caller(host, seed);
    const auto &names = PictureMethodNames();
    const int64_t calls = kCallsPerMethod / 2 * static_cast<int64_t>(names.size());
    for (int64_t i = 0; i < calls; ++i) {
        const std::string problem = caller.CallOnce(names[i % names.size()]);
        ASSERT_EQ(problem, "");
        ASSERT_EQ(host.LiveObjectCount(), startObjects) << "after call " << i;
    }
    const SoakCounts &counts = caller.counts();
    int64_t pictures = 0;
    int64_t nils = 0;
    for (const auto &[name, m] : counts.methods) {
        pictures += m.pictures;
        nils += m.nils;
    }
    std::printf(
        "refusing soak: %lld calls, %lld objects made, newPicture %lld times, "
        "%lld refused; %lld pictures, %lld nil\n",
        static_cast<long long>(counts.calls), static_cast<long long>(counts.objectsMade),
        static_cast<long long>(refusals.asked), static_cast<long long>(refusals.refused),
        static_cast<long long>(pictures), static_cast<long long>(nils));
    EXPECT_EQ(counts.calls, calls);
    EXPECT_EQ(pictures + nils, calls);
    EXPECT_GT(refusals.refused, 0);
    EXPECT_GT(pictures, 0);
    host.SetNewPictureFilter({});
}

// n counts questions to the filter, not method calls, and rises in step with asked. With 25 asked,
// the 10th and 20th are refused, and 25 / 10 = 2 agrees.
TEST_F(SoakTest, NewPictureFailingEveryTenthCallGivesNilAndReturnsEverything) {
    StartSoakHost();
    Refusals refusals;
    int64_t n = 0;
    SoakWithRefusals(
        H(), startObjects_, [&] { return ++n % 10 == 0; }, refusals, 1224);
    EXPECT_EQ(refusals.refused, refusals.asked / 10);
    ExpectEverythingReturned();
}

// The refusals draw from a generator of their own, so they do not shift the arguments the caller
// draws from seed 4321.
TEST_F(SoakTest, NewPictureFailingAtRandomGivesNilAndReturnsEverything) {
    StartSoakHost();
    Refusals refusals;
    SoakRandom random(77);
    SoakWithRefusals(
        H(), startObjects_, [&] { return random.OneIn(10); }, refusals, 4321);
    ExpectEverythingReturned();
}

}  // namespace
}  // namespace vok::soak
