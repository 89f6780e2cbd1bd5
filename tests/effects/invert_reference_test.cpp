// InvertPicture against a tiny independent reference on random pictures of
// every depth, row order, storage form and row padding, with and without
// masks (usable or not), results made in either row order, both finishing
// variants, and progress.
#include <gtest/gtest.h>

#include <random>

#include "invert_fixture.h"

namespace vok::test {
namespace {

using host::PictureInfo;
using host::PictureStorage;

// One round's inputs. The mask counts only while hasMask is set, and results says how the host
// makes new pictures: their storage, row order, extra row bytes and fill.
struct RandomCase {
    host::PictureRecipe source;
    bool hasMask = false;
    host::PictureRecipe mask;
    host::PictureDefaults results;
    double version = 6.0;
};

// The reference: what the result's stored bytes must be, from the inputs
// alone. Rows are taken in storage order: stored row r of the source, of the
// mask and of the result belong together, whatever their row orders.
std::vector<uint8_t> ReferenceInvert(const RandomCase &c, int32_t resultStride, bool *maskUsable) {
    const host::PictureRecipe &s = c.source;
    const int32_t w = s.width, h = s.height;
    const size_t inStride = static_cast<size_t>(StrideOf(s));
    // Starting from the host's fill means that bytes which must stay unwritten, such as row
    // padding and the fourth byte of a 32-bit pixel, show up as a mismatch if they are touched.
    std::vector<uint8_t> out(static_cast<size_t>(resultStride) * h, c.results.fill);
    *maskUsable = c.hasMask && c.mask.depth == 1 && c.mask.width >= w && c.mask.height >= h;
    const size_t maskStride = c.hasMask ? static_cast<size_t>(StrideOf(c.mask)) : 0;
    for (int32_t r = 0; r < h; ++r) {
        const int32_t outRow = r;
        const uint8_t *in = &s.pixels[r * inStride];
        uint8_t *o = &out[static_cast<size_t>(outRow) * resultStride];
        if (s.depth == 1) {
            // One-bit rows are inverted as whole bytes, padding included, and ignore the mask.
            // With strides of 6 and 5 five bytes are inverted; a longer result row keeps the fill
            // in its tail.
            for (size_t k = 0; k < std::min(inStride, static_cast<size_t>(resultStride)); ++k)
                o[k] = static_cast<uint8_t>(0xFF ^ in[k]);
            continue;
        }
        // An unusable mask leaves the whole colour result as the host filled it.
        if (c.hasMask && !*maskUsable) continue;
        const int bpp = s.depth / 8;
        for (int32_t x = 0; x < w; ++x) {
            bool invert = true;
            // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
            if (c.hasMask) invert = (c.mask.pixels[r * maskStride + x / 8] >> (7 - x % 8)) & 1;
            for (int k = 0; k < 3; ++k) {
                const uint8_t v = in[x * bpp + k];
                o[x * bpp + k] = invert ? static_cast<uint8_t>(255 - v) : v;
            }
        }
    }
    return out;
}

// A walk reports each twentieth row before the total: height 45 gives 0, 20, 40, 45 and height 20
// gives 0, 20. Without a walk only the total is left.
Reports ReferenceReports(int32_t height, bool walks) {
    Reports reports;
    if (walks)
        for (int32_t r = 0; r < height; r += 20) reports.emplace_back(r, height);
    reports.emplace_back(height, height);
    return reports;
}

RandomCase MakeCase(std::mt19937 &random) {
    // Both bounds are inclusive. Each call draws from the shared generator, so adding or moving
    // one changes the cases that follow.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    RandomCase c;
    const int32_t depths[] = {1, 24, 32};
    c.source.depth = depths[pick(0, 2)];
    c.source.width = pick(1, 70);
    c.source.height = pick(1, 45);
    c.source.bottomUp = pick(0, 1) == 1;
    c.source.storage = pick(0, 3) == 0 ? PictureStorage::DibSection : PictureStorage::PackedDib;
    const int32_t aligned = host::DefaultStride(c.source.width, c.source.depth);
    // Only packed DIBs get extra row bytes here. A DIB section keeps stride 0, and StrideOf
    // supplies the row length below.
    c.source.stride = c.source.storage == PictureStorage::PackedDib ? aligned + pick(0, 5) : 0;
    c.source.pixels.resize(static_cast<size_t>(StrideOf(c.source)) * c.source.height);
    for (uint8_t &b : c.source.pixels) b = static_cast<uint8_t>(pick(0, 255));
    if (pick(0, 2) != 0) {
        c.hasMask = true;
        c.mask.depth = pick(0, 5) == 0 ? 24 : 1;
        // Mostly large enough, sometimes one pixel short either way.
        const int shrink = pick(0, 5);
        // At most one dimension falls short: shrink 1 makes the mask a pixel narrower, shrink 2 a
        // pixel shorter.
        c.mask.width = c.source.width + (shrink == 1 ? -1 : pick(0, 9));
        c.mask.height = c.source.height + (shrink == 2 ? -1 : pick(0, 3));
        // A source one pixel wide or high can shrink the mask to nothing, so that round runs
        // without one.
        if (c.mask.width < 1 || c.mask.height < 1) c.hasMask = false;
        c.mask.bottomUp = pick(0, 1) == 1;
        c.mask.storage = pick(0, 3) == 0 ? PictureStorage::DibSection : PictureStorage::PackedDib;
        c.mask.pixels.resize(static_cast<size_t>(StrideOf(c.mask)) *
                             (c.hasMask ? c.mask.height : 0));
        for (uint8_t &b : c.mask.pixels) b = static_cast<uint8_t>(pick(0, 255));
    }
    c.results.storage = pick(0, 3) == 0 ? PictureStorage::DibSection : PictureStorage::PackedDib;
    c.results.bottomUp = pick(0, 3) != 0;
    c.results.extraRowBytes = c.results.storage == PictureStorage::PackedDib ? pick(0, 3) : 0;
    c.results.fill = static_cast<uint8_t>(pick(0, 255));
    const double versions[] = {4.0, 5.0, 5.2, 6.0};
    c.version = versions[pick(0, 3)];
    return c;
}

TEST(InvertReference, MasksOfTheReferenceReadTheirBitsMostSignificantFirst) {
    // The reference itself, on one hand-made case.
    RandomCase c;
    c.source = Recipe(3, 1, 24);
    c.source.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    // Ten bytes are padded to the 12 of one aligned 24-bit row.
    c.source.pixels.resize(12, 0);
    c.hasMask = true;
    c.mask = Recipe(3, 1, 1);
    // 0x40 sets column 1 only, so 4, 5, 6 become 251, 250, 249 while the neighbours are copied and
    // the three padding bytes keep 0xEE.
    c.mask.pixels = {0x40, 0, 0, 0};
    c.results.fill = 0xEE;
    bool usable = false;
    EXPECT_EQ(ReferenceInvert(c, 12, &usable),
              (std::vector<uint8_t>{1, 2, 3, 251, 250, 249, 7, 8, 9, 0xEE, 0xEE, 0xEE}));
    EXPECT_TRUE(usable);
}

class InvertRandom : public InvertTest {};

TEST_F(InvertRandom, MatchesTheReferenceOnRandomPictures) {
    // The fixed seed repeats the same rounds on each run with one standard library.
    std::mt19937 random(20260123);
    for (int round = 0; round < 300; ++round) {
        const RandomCase c = MakeCase(random);
        host::HostConfig config = Config(c.version);
        config.newPictures = c.results;
        Start(config);
        VokPicture p = Source(c.source);
        VokPicture mask = nullptr;
        if (c.hasMask) {
            mask = H().NewPicture(c.mask);
            H().WatchUnchanged(mask);
        }
        VokObject handler = H().NewProgressHandler();
        VokPicture result = Invert(p, mask, handler);
        const std::string what =
            "round " + std::to_string(round) + ": " + std::to_string(c.source.width) + "x" +
            std::to_string(c.source.height) + "x" + std::to_string(c.source.depth);
        ASSERT_NE(result, nullptr) << what;
        const PictureInfo out = H().Inspect(result);
        // The result's stride comes from its own width, depth and extra bytes; the source's
        // padding has no part in it.
        const int32_t resultStride =
            host::DefaultStride(c.source.width, c.source.depth) + c.results.extraRowBytes;
        bool maskUsable = false;
        const std::vector<uint8_t> expected = ReferenceInvert(c, resultStride, &maskUsable);
        ASSERT_EQ(out.stride, resultStride) << what;
        ASSERT_EQ(out.pixels, expected) << what;
        // A one-bit source is walked whatever its mask, so only a colour source with an unusable
        // mask gets the closing report alone.
        EXPECT_EQ(
            H().ProgressReports(handler),
            ReferenceReports(c.source.height, c.source.depth == 1 || !c.hasMask || maskUsable))
            << what;
        // Everything is released before the audit, so that what this round still holds is not
        // taken for a leak.
        Release({result, mask, handler, p});
        for (const std::string &problem : H().AuditProblems())
            ADD_FAILURE() << what << ": " << problem;
        host_.reset();
    }
}

}  // namespace
}  // namespace vok::test
