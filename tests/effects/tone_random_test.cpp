// Every tone row routine, plain and masked, against the plain formulas on
// random pictures: both depths, both row orders, packed with row padding and
// DIB sections, masks of either row order (usable or not), results made in
// every form the host can be set to, in both finishing variants.
#include <gtest/gtest.h>

#include "tone_fixture.h"

namespace vok::test {
namespace {

using host::PictureInfo;
using host::PictureStorage;

// One round's draw. The mask recipe counts only while hasMask is true, and results serves twice:
// as the host's setting for new pictures and as the source of the expected stride and fill.
struct ToneRandomCase {
    ToneCall call;
    host::PictureRecipe source;
    bool hasMask = false;
    host::PictureRecipe mask;
    host::PictureDefaults results;
};

ToneCall RandomCall(std::mt19937 &random) {
    switch (Pick(random, 0, 3)) {
        case 0: {
            // 0 and 1 share the weighted grey and 2 is the plain mean; the other four, negatives
            // included, must all fall through to the last formula.
            const int32_t types[] = {0, 1, 2, 3, 7, -1, -100000};
            return {"GrayScale", {types[Pick(random, 0, 6)]}};
        }
        case 1:
            return {"Brightness", {Pick(random, -255, 255)}};
        case 2:
            return {"Contrast", {Pick(random, -100, 100)}};
        default:
            // A braced list is evaluated left to right, so the draws come in the order red, green,
            // blue.
            return {"ColorFilter",
                    {Pick(random, -255, 255), Pick(random, -255, 255), Pick(random, -255, 255)}};
    }
}

ToneRandomCase MakeCase(std::mt19937 &random) {
    ToneRandomCase c;
    c.call = RandomCall(random);
    c.source = RandomPicture(random, Pick(random, 0, 1) ? 32 : 24, 37, 45);
    if (Pick(random, 0, 2) != 0) {
        c.hasMask = true;
        // 1 makes the mask one column too narrow, 2 one row too short and 3 gives it the wrong
        // depth; the other five values leave it usable, often larger than the source.
        const int shrink = Pick(random, 0, 7);
        c.mask =
            Recipe(c.source.width + (shrink == 1 ? -1 : Pick(random, 0, 12)),
                   c.source.height + (shrink == 2 ? -1 : Pick(random, 0, 4)), shrink == 3 ? 24 : 1);
        // A source one pixel wide with shrink 1 gives a mask width of 0, so such a round runs
        // without a mask.
        c.hasMask = c.mask.width >= 1 && c.mask.height >= 1;
        c.mask.bottomUp = Pick(random, 0, 1) == 1;
        if (c.hasMask) FillRandom(c.mask, random);
    }
    c.results.storage =
        Pick(random, 0, 3) == 0 ? PictureStorage::DibSection : PictureStorage::PackedDib;
    c.results.bottomUp = Pick(random, 0, 3) != 0;
    // Only packed results get extra row bytes; a section's stride stays the default one.
    c.results.extraRowBytes =
        c.results.storage == PictureStorage::PackedDib ? Pick(random, 0, 5) : 0;
    // A random fill exposes writes to bytes the filter must leave alone.
    c.results.fill = static_cast<uint8_t>(Pick(random, 0, 255));
    return c;
}

// The stored bytes the result must hold: the fill of a new picture, with the
// colour bytes of every pixel written (by the formula, or copied where the
// mask is clear) unless the mask cannot be used.
std::vector<uint8_t> Expected(const ToneRandomCase &c, int32_t resultStride, bool *walks) {
    const host::PictureRecipe &s = c.source;
    const size_t bpp = static_cast<size_t>(s.depth / 8),
                 inStride = static_cast<size_t>(StrideOf(s));
    // Row padding and the fourth byte of 32-bit pixels are never written below, so they must still
    // hold the fill.
    std::vector<uint8_t> out(static_cast<size_t>(resultStride) * static_cast<size_t>(s.height),
                             c.results.fill);
    const bool maskUsable =
        c.hasMask && c.mask.depth == 1 && c.mask.width >= s.width && c.mask.height >= s.height;
    *walks = !c.hasMask || maskUsable;
    if (!*walks) return out;
    for (int32_t r = 0; r < s.height; ++r) {
        // For a bottom-up source the mask is read back from its own last row, not the source's:
        // with 12 mask rows over 10 source rows, r = 0 reads row 11 and r = 9 reads row 2, leaving
        // rows 0 and 1 unused.
        const int32_t maskRow = HeaderSaysBottomUp(s) ? c.mask.height - 1 - r : r;
        for (int32_t x = 0; x < s.width; ++x) {
            const uint8_t *in =
                &s.pixels[static_cast<size_t>(r) * inStride + static_cast<size_t>(x) * bpp];
            // Row r goes to row r whatever results.bottomUp says; only the strides may differ.
            uint8_t *o = &out[static_cast<size_t>(r) * static_cast<size_t>(resultStride) +
                              static_cast<size_t>(x) * bpp];
            const bool apply = !c.hasMask || MaskBit(c.mask, maskRow, x);
            const std::array<uint8_t, 3> colour =
                apply ? ToneReference(c.call, in) : std::array<uint8_t, 3>{in[0], in[1], in[2]};
            for (size_t k = 0; k < 3; ++k) o[k] = colour[k];
        }
    }
    return out;
}

class ToneRandom : public ToneTest, public ::testing::WithParamInterface<double> {};

TEST_P(ToneRandom, EveryRoutineMatchesThePlainFormula) {
    Start(Config(GetParam()));
    // The seed is 20261263 for 4.0 and 20261283 for 6.0, so each variant repeats its own sequence
    // of cases.
    std::mt19937 random(static_cast<uint32_t>(20261223 + GetParam() * 10));
    for (int round = 0; round < 600; ++round) {
        const ToneRandomCase c = MakeCase(random);
        const std::string what =
            "round " + std::to_string(round) + " " + Describe(c.call) + " " +
            std::to_string(c.source.width) + "x" + std::to_string(c.source.height) + "x" +
            std::to_string(c.source.depth) + (c.source.bottomUp ? " bottom-up" : " top-down") +
            (c.source.storage == PictureStorage::DibSection ? " section" : "") +
            (c.hasMask ? " masked" : "") +
            (c.results.storage == PictureStorage::DibSection ? " into a section" : "");
        // Set before Tone runs, because the expected stride and fill are taken from the same
        // values.
        H().mutableConfig().newPictures = c.results;
        VokPicture src = Source(c.source);
        VokPicture mask = c.hasMask ? Source(c.mask) : nullptr;
        VokObject handler = H().NewProgressHandler();
        VokPicture result = Tone(c.call, src, mask, handler);
        ASSERT_NE(result, nullptr) << what;
        const PictureInfo out = H().Inspect(result);
        const int32_t resultStride =
            host::DefaultStride(c.source.width, c.source.depth) + c.results.extraRowBytes;
        // Checked before the bytes, since the expected buffer is laid out with this stride.
        ASSERT_EQ(out.stride, resultStride) << what;
        ASSERT_EQ(out.depth, c.source.depth) << what;
        bool walks = false;
        ASSERT_EQ(out.pixels, Expected(c, resultStride, &walks)) << what;
        const int32_t h = c.source.height;
        // An unusable mask still yields a picture, but with a single report of (h, h) in place of
        // the row reports.
        EXPECT_EQ(H().ProgressReports(handler), (walks ? RowReports(0, h, h, h) : Reports{{h, h}}))
            << what;
        Release({result, mask, handler, src});
    }
}

// The parameter goes to Config; 5.0 merely separates the two values when naming the tests.
INSTANTIATE_TEST_SUITE_P(Finishing, ToneRandom, ::testing::Values(4.0, 6.0), [](const auto &info) {
    return info.param < 5.0 ? std::string("Building") : std::string("Returning");
});

}  // namespace
}  // namespace vok::test
