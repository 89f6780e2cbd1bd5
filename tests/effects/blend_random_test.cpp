// BlendRows and BlendMasked against a reference written from the outside on
// random pictures: both depths, both row orders of source and fill, packed
// with row padding and DIB sections, locations and sizes inside, across and
// beyond every edge, masks of either row order (usable or not), every kind of
// opacity, in both finishing variants and at both Point data offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "blend_fixture.h"

namespace vok::test {
namespace {

using host::PictureInfo;
using host::PictureRecipe;
using host::PictureStorage;

// One random Blend call and the host settings for its result. MakeCase draws it, the tests turn
// its recipes into host pictures and call Blend, and Expected computes the same call from the same
// recipes, so both sides see identical bytes. An empty location means (0, 0), an empty size the
// whole fill, and mask counts only while hasMask is set.
struct BlendRandomCase {
    PictureRecipe source, fill;
    double opacity = 0.0;
    bool hasMask = false;
    PictureRecipe mask;
    PointXY location, size;
    host::PictureDefaults results;
};

double RandomOpacity(std::mt19937 &random) {
    // Exact ends, ordinary fractions and values outside 0 .. 1. NaN and -0.2 must act as 0 and 1.7
    // as 1, while 1e-300 is above 0 yet gives take 0 and keep 256.
    const double specials[] = {0.0, 1.0,  0.3,    0.5,
                               1.7, -0.2, 1e-300, std::numeric_limits<double>::quiet_NaN()};
    if (Pick(random, 0, 2) == 0) return specials[Pick(random, 0, 7)];
    return std::uniform_real_distribution<double>(0.0, 1.0)(random);
}

BlendRandomCase MakeCase(std::mt19937 &random) {
    BlendRandomCase c;
    const int32_t depth = Pick(random, 0, 1) ? 32 : 24;
    c.source = RandomPicture(random, depth, 40, 45);
    c.fill = RandomPicture(random, depth, 40, 45);
    // Now and then a fill exactly as large as the source, for the case
    // without a copy of the source.
    if (Pick(random, 0, 5) == 0) {
        // The stride and pixels drawn above belong to the old size, so both are made anew once the
        // size has changed.
        c.fill.width = c.source.width;
        c.fill.height = c.source.height;
        c.fill.stride = c.fill.storage == PictureStorage::PackedDib
                            ? host::DefaultStride(c.fill.width, depth)
                            : 0;
        FillRandom(c.fill, random);
    }
    c.opacity = RandomOpacity(random);
    const int32_t fw = c.fill.width, fh = c.fill.height;
    // The range reaches two pixels past touching on either side: with a fill 10 wide, x = -10
    // already puts it wholly left of the source, and -12 is the lowest draw.
    if (Pick(random, 0, 2) != 0)
        c.location = std::make_pair(Pick(random, -fw - 2, c.source.width + 2),
                                    Pick(random, -fh - 2, c.source.height + 2));
    // Negative and oversized values are drawn on purpose, since they select the whole fill extent;
    // 0 is a valid size that blends nothing.
    if (Pick(random, 0, 2) != 0)
        c.size = std::make_pair(Pick(random, -3, fw + 3), Pick(random, -3, fh + 3));
    if (Pick(random, 0, 2) == 0) {
        // The same fallback as in Expected, needed here so that the mask is sized against the used
        // part of the fill and not against the fill itself.
        const int32_t sw = c.size && c.size->first >= 0 && c.size->first <= fw ? c.size->first : fw;
        const int32_t sh =
            c.size && c.size->second >= 0 && c.size->second <= fh ? c.size->second : fh;
        // Values 1, 2 and 3 each spoil the mask one way: a column too few, a row too few, or a
        // depth of 24. The others leave it at least as large as the used part.
        const int shrink = Pick(random, 0, 7);
        c.mask = Recipe(sw + (shrink == 1 ? -1 : Pick(random, 0, 10)),
                        sh + (shrink == 2 ? -1 : Pick(random, 0, 3)), shrink == 3 ? 24 : 1);
        // A used extent of 0 can make the mask 0 or -1 wide or high; such a case runs without a
        // mask.
        c.hasMask = c.mask.width >= 1 && c.mask.height >= 1;
        c.mask.bottomUp = Pick(random, 0, 1) == 1;
        if (c.hasMask) FillRandom(c.mask, random);
    }
    c.results.storage =
        Pick(random, 0, 3) == 0 ? PictureStorage::DibSection : PictureStorage::PackedDib;
    c.results.bottomUp = Pick(random, 0, 3) != 0;
    c.results.extraRowBytes =
        c.results.storage == PictureStorage::PackedDib ? Pick(random, 0, 5) : 0;
    // A random background shows in each result byte that Blend leaves alone, such as row padding,
    // so a stray write there fails the comparison.
    c.results.fill = static_cast<uint8_t>(Pick(random, 0, 255));
    return c;
}

// The reference, pixel by pixel: result pixel (x, y) shows fill pixel
// (x - lx, y - ly) when that lies inside the used part of the fill.
std::vector<uint8_t> Expected(const BlendRandomCase &c, int32_t resultStride, Reports *reports) {
    const PictureRecipe &s = c.source, &f = c.fill;
    const int64_t sourceWidth = s.width, sourceHeight = s.height;
    const size_t bpp = static_cast<size_t>(s.depth / 8);
    const size_t inStride = static_cast<size_t>(StrideOf(s)),
                 fillStride = static_cast<size_t>(StrideOf(f));
    int64_t lx = c.location ? c.location->first : 0, ly = c.location ? c.location->second : 0;
    // Rows are counted in stored order from here on, so a bottom-up fill turns the vertical offset
    // round. With location y = 3, ly becomes -3 and stored fill row 3 meets stored source row 0.
    if (HeaderSaysBottomUp(f)) ly = -ly;
    const int64_t sw = c.size ? c.size->first : f.width, sh = c.size ? c.size->second : f.height;
    const int64_t usedWidth = sw > f.width || sw < 0 ? f.width : sw;
    const int64_t usedHeight = sh > f.height || sh < 0 ? f.height : sh;
    double o = c.opacity;
    if (std::isnan(o) || o < 0.0) o = 0.0;
    if (o > 1.0) o = 1.0;
    // Both weights are cut off separately, so their sum can be 255: opacity 0.3 gives take 76 and
    // keep 179. Fill 200 over source 100 is then (15200 + 17900) >> 8 = 129, and 255 over 255
    // gives 254.
    const int32_t keep = static_cast<int32_t>((1.0L - o) * 256.0L),
                  take = static_cast<int32_t>(o * 256.0L);

    std::vector<uint8_t> out(static_cast<size_t>(resultStride) * static_cast<size_t>(s.height),
                             c.results.fill);
    // In this one case the source is not copied first, so at 32 bits the fourth bytes of the
    // result keep the background value instead of the source's. A mask, even one that lets
    // everything through, rules it out.
    const bool coversAll =
        lx == 0 && ly == 0 && usedWidth == sourceWidth && usedHeight == sourceHeight && !c.hasMask;
    if (!coversAll)
        for (int32_t y = 0; y < s.height; ++y)
            std::copy_n(&s.pixels[static_cast<size_t>(y) * inStride],
                        static_cast<size_t>(s.width) * bpp,
                        &out[static_cast<size_t>(y) * static_cast<size_t>(resultStride)]);
    reports->clear();
    // With an unusable mask the result is the plain copy of the source, and only the final report
    // is made.
    const bool maskUsable =
        c.hasMask && c.mask.depth == 1 && c.mask.width >= usedWidth && c.mask.height >= usedHeight;
    if (!c.hasMask || maskUsable) {
        // Reports follow the source's row number, not the rows done so far. With ly = 15, 30 used
        // rows and a source 40 high, rows 15 to 39 are blended and the only report here is (20,
        // 40). Columns play no part: a fill wholly beside the source still reports.
        const int64_t endY = std::min(sourceHeight, usedHeight + ly);
        for (int64_t y = std::max<int64_t>(0, ly); y < endY; ++y)
            if (y % 20 == 0)
                reports->emplace_back(static_cast<int32_t>(y), static_cast<int32_t>(endY));
        for (int64_t y = 0; y < sourceHeight; ++y)
            for (int64_t x = 0; x < sourceWidth; ++x) {
                const int64_t fx = x - lx, fy = y - ly;
                if (fx < 0 || fx >= usedWidth || fy < 0 || fy >= usedHeight) continue;
                // For a bottom-up fill the mask row is counted back from the mask's last one: with
                // a mask 12 high, stored fill row 0 asks for row 11. A mask taller than the used
                // part is therefore lined up by its height, not by the fill's.
                if (c.hasMask && !MaskBit(c.mask,
                                          static_cast<int32_t>(
                                              HeaderSaysBottomUp(f) ? c.mask.height - 1 - fy : fy),
                                          static_cast<int32_t>(fx)))
                    continue;
                const uint8_t *in =
                    &s.pixels[static_cast<size_t>(y) * inStride + static_cast<size_t>(x) * bpp];
                const uint8_t *over =
                    &f.pixels[static_cast<size_t>(fy) * fillStride + static_cast<size_t>(fx) * bpp];
                uint8_t *o8 = &out[static_cast<size_t>(y) * static_cast<size_t>(resultStride) +
                                   static_cast<size_t>(x) * bpp];
                // Only three channels are blended; a fourth byte stays as the copy or the
                // background left it.
                for (size_t k = 0; k < 3; ++k)
                    o8[k] = static_cast<uint8_t>((over[k] * take + in[k] * keep) >> 8);
            }
    }
    reports->emplace_back(s.height, s.height);
    return out;
}

class BlendRandom : public BlendTest, public ::testing::WithParamInterface<double> {};

TEST_P(BlendRandom, MatchesTheReferenceOnRandomPictures) {
    Start(Config(GetParam()));
    // The seed depends on the parameter (817, 829 and 837), so each host runs its own sequence,
    // and a failing round comes back on the next run.
    std::mt19937 random(static_cast<uint32_t>(777 + GetParam() * 10));
    for (int round = 0; round < 700; ++round) {
        const BlendRandomCase c = MakeCase(random);
        auto point = [](const PointXY &p) {
            return p ? "(" + std::to_string(p->first) + "," + std::to_string(p->second) + ")"
                     : std::string("nil");
        };
        const std::string what =
            "round " + std::to_string(round) + ": " + std::to_string(c.source.width) + "x" +
            std::to_string(c.source.height) + "x" + std::to_string(c.source.depth) + " fill " +
            std::to_string(c.fill.width) + "x" + std::to_string(c.fill.height) +
            (c.fill.bottomUp ? " bottom-up" : " top-down") + " at " + point(c.location) + " size " +
            point(c.size) + " opacity " + std::to_string(c.opacity) +
            (c.source.storage == PictureStorage::DibSection ? " section" : "") +
            (c.fill.storage == PictureStorage::DibSection ? " section fill" : "") +
            (c.hasMask ? " masked" : "") +
            (c.results.storage == PictureStorage::DibSection ? " into a section" : "");
        // Must be set before the call, because Blend's result picture is created during it.
        H().mutableConfig().newPictures = c.results;
        VokPicture src = Source(c.source);
        VokPicture fill = Source(c.fill);
        VokPicture mask = c.hasMask ? Source(c.mask) : nullptr;
        VokObject handler = H().NewProgressHandler();
        VokPicture result = BlendWith(src, fill, c.opacity, mask, c.location, c.size, handler);
        ASSERT_NE(result, nullptr) << what;
        const PictureInfo out = H().Inspect(result);
        // The reference is laid out with the host's stride, so whole buffers, padding included,
        // can be compared.
        const int32_t resultStride =
            host::DefaultStride(c.source.width, c.source.depth) + c.results.extraRowBytes;
        ASSERT_EQ(out.stride, resultStride) << what;
        Reports reports;
        // Expected also fills reports, so this comparison has to come before the one of the
        // progress reports.
        ASSERT_EQ(out.pixels, Expected(c, resultStride, &reports)) << what;
        EXPECT_EQ(H().ProgressReports(handler), reports) << what;
        Release({result, mask, handler, fill, src});
    }
}

// Results of kStreamedBlendBytes (32 MiB) or more are written past the cache:
// sources just above that size at both depths, packed with row padding
// that moves each row's alignment, a fill inside the source (the copy and
// the blend in one pass) and one across its corner, against the reference.
TEST_F(BlendTest, LargeResultsWrittenPastTheCacheMatchTheReference) {
    Start();
    std::mt19937 random(4242);
    struct LargeCase {
        int32_t width, height, depth;
        PointXY location;
    };
    // The pixel data comes to 33651600 and 33669900 bytes, just over the limit of 33554432. In the
    // second case the fill loses its first 9 columns and, as 3100 + 333 passes 3300, its last 133
    // rows.
    const LargeCase cases[] = {{2901, 2900, 32, std::make_pair(301, 17)},
                               {3401, 3300, 24, std::make_pair(-9, 3100)}};
    for (const LargeCase &l : cases) {
        BlendRandomCase c;
        c.source = Recipe(l.width, l.height, l.depth);
        c.source.stride = host::DefaultStride(l.width, l.depth) + 3 * 4;
        FillRandom(c.source, random);
        c.fill = Recipe(777, 333, l.depth);
        c.fill.bottomUp = false;
        FillRandom(c.fill, random);
        c.opacity = 0.3;
        c.location = l.location;
        c.results.extraRowBytes = 5;
        c.results.fill = 0x5D;
        H().mutableConfig().newPictures = c.results;
        VokPicture src = Source(c.source);
        VokPicture fill = Source(c.fill);
        VokPicture result = BlendWith(src, fill, c.opacity, nullptr, c.location, c.size, nullptr);
        ASSERT_NE(result, nullptr) << l.depth;
        const PictureInfo out = H().Inspect(result);
        const int32_t resultStride = host::DefaultStride(l.width, l.depth) + 5;
        ASSERT_EQ(out.stride, resultStride);
        // Guards the sizes above: below the limit the test would still pass but no longer cover
        // the streamed path.
        ASSERT_GE(static_cast<int64_t>(l.height) * l.width * (l.depth / 8), int64_t{32} << 20);
        // Needed only as Expected's output argument; no progress handler is passed, so there is
        // nothing to compare it with.
        Reports reports;
        ASSERT_TRUE(out.pixels == Expected(c, resultStride, &reports)) << l.depth;
        Release({result, fill, src});
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, BlendRandom, ::testing::Values(4.0, 5.2, 6.0),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // parameter is turned into a word; 4.0, 5.2 and 6.0 fall into one
                             // range each, which keeps the names distinct.
                             return info.param < 5.0   ? std::string("Building")
                                    : info.param < 5.5 ? std::string("Offset28")
                                                       : std::string("Returning");
                         });

}  // namespace
}  // namespace vok::test
