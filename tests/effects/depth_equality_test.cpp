// The host's depth conversion behind EnsurePictureBits, on random pictures
// against the plain definition: every colour byte of the new picture is the
// source's colour at the same screen position (a 1-bit pixel through its
// colour table), and every other byte (the fourth byte of 32-bit pixels, the
// row padding) keeps the new picture's fill.
#include <gtest/gtest.h>

#include <random>

#include "effect_fixture.h"

namespace vok::test {
namespace {

using host::PictureInfo;
using host::PictureRecipe;

class DepthEqualityTest : public EffectTest {};

PictureRecipe RandomSource(std::mt19937 &random, int32_t depth) {
    if (depth != 1) return RandomPicture(random, depth, 70, 5);
    PictureRecipe s = Recipe(Pick(random, 1, 90), Pick(random, 1, 5), 1);
    s.bottomUp = Pick(random, 0, 1) == 1;
    s.storage = Pick(random, 0, 3) == 0 ? host::PictureStorage::DibSection
                                        : host::PictureStorage::PackedDib;
    FillRandom(s, random);
    for (uint8_t &entry : s.colorTable) entry = static_cast<uint8_t>(Pick(random, 0, 255));
    return s;
}

TEST_F(DepthEqualityTest, EveryByteOfRandomConversionsFollowsTheDefinition) {
    Start();
    std::mt19937 random(2024);
    const int32_t conversions[][2] = {{32, 24}, {24, 32}, {1, 32}, {1, 24}};
    for (int trial = 0; trial < 240; ++trial) {
        const int32_t from = conversions[trial % 4][0], to = conversions[trial % 4][1];
        VokPicture src = Source(RandomSource(random, from));
        VokPicture result = CallPicture("EnsurePictureBits", {Obj(src), Int(to)});
        ASSERT_NE(result, nullptr);
        const PictureInfo in = H().Inspect(src), out = H().Inspect(result);
        ASSERT_EQ(out.depth, to);
        const size_t step = static_cast<size_t>(to / 8);
        for (int32_t r = 0; r < out.height; ++r) {
            const int32_t y = out.bottomUp ? out.height - 1 - r : r;
            const int32_t sr = in.bottomUp ? in.height - 1 - y : y;
            const uint8_t *row = out.pixels.data() + static_cast<size_t>(r) * out.stride;
            for (size_t k = 0; k < static_cast<size_t>(out.stride); ++k) {
                const size_t x = k / step, channel = k % step;
                uint8_t expected = kNewPictureFill;
                if (x < static_cast<size_t>(out.width) && channel < 3) {
                    const int32_t column = static_cast<int32_t>(x);
                    expected = from == 1 ? in.colorTable[4 * in.At(sr, column) + channel]
                                         : in.At(sr, column, static_cast<int>(channel));
                }
                ASSERT_EQ(row[k], expected)
                    << "trial " << trial << " " << from << ">" << to << " row " << r << " byte "
                    << k << " width " << out.width;
            }
        }
        Release({result, src});
    }
}

}  // namespace
}  // namespace vok::test
