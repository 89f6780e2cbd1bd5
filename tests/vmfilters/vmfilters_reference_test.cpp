// Both methods against tiny independent references on random pictures: both
// depths, both row orders, packed and section storage, odd strides, masks of
// every kind, result pictures of varying layout, and random margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "vmfilters_test_support.h"

namespace vok::test {
namespace {

using host::HostConfig;

// Draws a few hundred random cases per test, builds each source picture in the host, calls the
// library method on it and compares the inspected result byte for byte with values computed from
// the inspected source. The fixture holds the random draws that both tests share, for source
// layouts, pixel bytes and the layout of result pictures. In each iteration the source is built
// first, then the layout for new pictures is set, then the method runs, and at the end the
// progress log is compared and the objects are released.
class VMFiltersReference : public HostTest {
protected:
    void SetUp() override {
        HostConfig config;
        StartHost(config, {"VokVMFilters"});
    }

    // The seed is fixed and the test framework builds a new fixture per test, so each test starts
    // from the same state. Adding, removing or reordering a draw changes the cases that follow it
    // in that test.
    std::mt19937 random_{20240611};

    int32_t Uniform(int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random_);
    }
    // The draw runs from 0 to 99, so 0 percent is never true and 100 percent is always true; the
    // TrimPicture test uses both ends as densities.
    bool Chance(int percent) { return Uniform(0, 99) < percent; }

    // A channel value, often at or next to the studio-range limits.
    uint8_t ChannelValue() {
        // The index drawn below runs from 0 to 9 and must follow the table's length. The values
        // sit on both sides of each limit: 15 becomes 16 and 236 becomes 235, while 17 and 234
        // stay.
        static const uint8_t kEdges[] = {0, 1, 15, 16, 17, 234, 235, 236, 254, 255};
        return Chance(40) ? kEdges[Uniform(0, 9)] : static_cast<uint8_t>(Uniform(0, 255));
    }

    // A random source picture recipe of `depth` with random row order, storage
    // and row padding; its pixels come from `pixel(row, x, k)`.
    template <typename PixelByte>
    PictureRecipe RandomRecipe(int32_t width, int32_t height, int32_t depth, PixelByte pixel) {
        PictureRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        recipe.depth = depth;
        recipe.bottomUp = Chance(50);
        recipe.storage = Chance(25) ? PictureStorage::DibSection : PictureStorage::PackedDib;
        // Only packed pictures get extra row bytes, up to 7, so their stride need not be a
        // multiple of four. A section keeps the default stride, because Windows lays out its rows
        // on four-byte boundaries.
        recipe.stride = host::DefaultStride(width, depth) +
                        (recipe.storage == PictureStorage::PackedDib ? Uniform(0, 7) : 0);
        recipe.pixels.resize(static_cast<size_t>(recipe.stride) * static_cast<size_t>(height));
        // This must come before the pixel loop, which overwrites the pixel bytes and leaves the
        // random values in the padding.
        for (uint8_t &b : recipe.pixels) b = static_cast<uint8_t>(Uniform(0, 255));  // padding too
        const size_t bytesPerPixel = static_cast<size_t>(depth) / 8;
        // The callback runs once per byte, in row, column, byte order. It may draw from the same
        // generator, so this order is part of what makes a case repeatable.
        for (int32_t r = 0; r < height; ++r)
            for (int32_t x = 0; x < width; ++x)
                for (size_t k = 0; k < bytesPerPixel; ++k)
                    recipe.pixels[static_cast<size_t>(r) * static_cast<size_t>(recipe.stride) +
                                  static_cast<size_t>(x) * bytesPerPixel + k] =
                        pixel(r, x, static_cast<int>(k));
        return recipe;
    }

    // What newPicture makes next: random fill, row order, storage and padding.
    void RandomizeNewPictures() {
        host::PictureDefaults &d = H().mutableConfig().newPictures;
        d.fill = static_cast<uint8_t>(Uniform(0, 255));
        d.bottomUp = Chance(50);
        d.storage = Chance(25) ? PictureStorage::DibSection : PictureStorage::PackedDib;
        d.extraRowBytes = Uniform(0, 6);
    }
};

// ---- NTSCColorFilter --------------------------------------------------------

uint8_t ReferenceLimit(uint8_t v) {
    // Widening to int gives both calls a single argument type. For example 0 gives 16, 100 stays
    // 100, and 240 gives 235.
    return static_cast<uint8_t>(std::min(235, std::max(16, int(v))));
}

TEST_F(VMFiltersReference, NTSCColorFilterMatchesTheReference) {
    for (int iteration = 0; iteration < 300; ++iteration) {
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        const int32_t depth = Chance(50) ? 24 : 32;
        const int32_t width = Uniform(1, 37);
        const int32_t height = Uniform(1, 45);
        VokPicture src = H().NewPicture(RandomRecipe(
            width, height, depth, [&](int32_t, int32_t, int) { return ChannelValue(); }));
        ASSERT_NE(src, nullptr);
        H().WatchUnchanged(src);

        // No mask, a fitting mask, or one that may be too small.
        VokPicture mask = nullptr;
        bool maskUsable = false;
        // Kind 0 passes no mask, kind 1 makes one at least as large as the source, and kind 2
        // varies each side by at most one pixel, so it may fall short.
        const int maskKind = Uniform(0, 2);
        if (maskKind != 0) {
            const int32_t maskWidth =
                std::max(1, width + (maskKind == 1 ? Uniform(0, 9) : Uniform(-1, 1)));
            const int32_t maskHeight =
                std::max(1, height + (maskKind == 1 ? Uniform(0, 3) : Uniform(-1, 1)));
            // Both sides must cover the source: for a 10 x 8 picture a 9 x 9 mask is unusable
            // although it is tall enough. The lower bound of 1 above means a source side of 1 is
            // always covered.
            maskUsable = maskWidth >= width && maskHeight >= height;
            PictureRecipe maskRecipe;
            maskRecipe.width = maskWidth;
            maskRecipe.height = maskHeight;
            maskRecipe.depth = 1;
            maskRecipe.bottomUp = Chance(50);
            maskRecipe.storage =
                Chance(25) ? PictureStorage::DibSection : PictureStorage::PackedDib;
            maskRecipe.stride =
                host::DefaultStride(maskWidth, 1) +
                (maskRecipe.storage == PictureStorage::PackedDib ? 4 * Uniform(0, 1) : 0);
            maskRecipe.pixels.resize(static_cast<size_t>(maskRecipe.stride) *
                                     static_cast<size_t>(maskHeight));
            // Random bytes also land in the unused bits after the last mask column and in the row
            // padding, so reading past the mask's width would show up as wrong pixels.
            for (uint8_t &b : maskRecipe.pixels) b = static_cast<uint8_t>(Uniform(0, 255));
            mask = H().NewPicture(maskRecipe);
            ASSERT_NE(mask, nullptr);
        }

        RandomizeNewPictures();
        // Read after the randomizing call, since this is the value expected in each result byte
        // that the filter leaves alone.
        const uint8_t fill = H().config().newPictures.fill;
        VokObject handler = H().NewProgressHandler();
        VokPicture result = H().Call("NTSCColorFilter", {Value::Object(src), Value::Object(mask),
                                                         Value::Object(handler)})
                                .object;
        ASSERT_NE(result, nullptr);

        const PictureInfo in = H().Inspect(src);
        const PictureInfo out = H().Inspect(result);
        ASSERT_EQ(out.width, width);
        ASSERT_EQ(out.height, height);
        ASSERT_EQ(out.depth, depth);
        // A mask that is too small still yields a result picture, but none of its pixels are
        // written: all bytes are expected to hold the fill.
        const bool written = mask == nullptr || maskUsable;
        PictureInfo maskInfo;
        if (mask) maskInfo = H().Inspect(mask);
        for (int32_t r = 0; r < height; ++r) {
            const size_t rowStart = static_cast<size_t>(r) * static_cast<size_t>(out.stride);
            for (int32_t x = 0; x < width; ++x)
                for (int k = 0; k < depth / 8; ++k) {
                    // Fill is the default expectation and stays in force for the fourth byte of
                    // 32-bit pixels, which is not copied from the source. With a source byte of
                    // 250, a set mask bit gives 235 and a clear one gives 250.
                    uint8_t want = fill;
                    if (written && k < 3) {
                        const bool applies = mask == nullptr || maskInfo.At(r, x) != 0;
                        want = applies ? ReferenceLimit(in.At(r, x, k)) : in.At(r, x, k);
                    }
                    ASSERT_EQ(out.At(r, x, k), want)
                        << "row " << r << ", column " << x << ", byte " << k;
                }
            // From the end of the last pixel to the stride, each row must still hold the fill, so
            // a write that runs past the width is caught.
            for (size_t b = static_cast<size_t>(width) * (depth / 8);
                 b < static_cast<size_t>(out.stride); ++b)
                ASSERT_EQ(out.pixels[rowStart + b], fill) << "padding of row " << r;
        }

        // A height of 45 gives reports at 0, 20, 40 and then 45. With an unusable mask no rows are
        // processed and only the closing report remains.
        ProgressLog expected;
        if (written)
            for (int32_t r = 0; r < height; r += 20) expected.push_back({r, height});
        expected.push_back({height, height});
        EXPECT_EQ(H().ProgressReports(handler), expected);

        H().Release(result);
        H().Release(handler);
        if (mask) H().Release(mask);
        H().Release(src);
    }
}

// ---- TrimPicture ------------------------------------------------------------

struct ReferenceBox {
    // Right and bottom are exclusive. The 64-bit fields let any 32-bit margin be added or
    // subtracted without overflow, including INT_MIN, whose negation does not fit in 32 bits.
    int64_t left, top, right, bottom;
};

// The content box by columns and rows: the first and last column holding a
// differing pixel, the first and last such row; then the margin, clamped.
ReferenceBox ReferenceTrimBox(const PictureInfo &p, uint32_t trim, int32_t margin) {
    // The low byte comes first, matching the stored order blue, green, red: 0x102030 becomes 0x30,
    // 0x20, 0x10.
    const uint8_t want[3] = {uint8_t(trim & 0xFF), uint8_t((trim >> 8) & 0xFF),
                             uint8_t((trim >> 16) & 0xFF)};
    auto differs = [&](int32_t r, int32_t x) {
        for (int k = 0; k < 3; ++k)
            if (p.At(r, x, k) != want[k]) return true;
        return false;
    };
    auto columnDiffers = [&](int32_t x) {
        for (int32_t r = 0; r < p.height; ++r)
            if (differs(r, x)) return true;
        return false;
    };
    auto rowDiffers = [&](int32_t r) {
        for (int32_t x = 0; x < p.width; ++x)
            if (differs(r, x)) return true;
        return false;
    };
    // These starting values survive when nothing differs, and the margin then works on them: in a
    // 10 x 10 picture a margin of 6 gives columns 10 - 6 = 4 up to 0 + 6 = 6, exclusive.
    ReferenceBox box{p.width, p.height, 0, 0};
    for (int32_t x = 0; x < p.width; ++x)
        if (columnDiffers(x)) {
            // Columns are visited in ascending order, so the minimum keeps the first hit while the
            // right edge is overwritten until it is one past the last.
            box.left = std::min<int64_t>(box.left, x);
            box.right = x + 1;
        }
    for (int32_t r = 0; r < p.height; ++r)
        if (rowDiffers(r)) {
            box.top = std::min<int64_t>(box.top, r);
            box.bottom = r + 1;
        }
    // Each edge is clamped only on its own outer side. A negative margin can therefore make the
    // edges cross: left 3 and right 4 with margin -1 become 4 and 3, which the test treats as
    // empty.
    box.left = std::max<int64_t>(box.left - margin, 0);
    box.top = std::max<int64_t>(box.top - margin, 0);
    box.right = std::min<int64_t>(box.right + margin, p.width);
    box.bottom = std::min<int64_t>(box.bottom + margin, p.height);
    return box;
}

TEST_F(VMFiltersReference, TrimPictureMatchesTheReference) {
    for (int iteration = 0; iteration < 300; ++iteration) {
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        const int32_t depth = Chance(50) ? 24 : 32;
        const int32_t width = Uniform(1, 33);
        // Heights go beyond 200 so that the scan, which reports every 100 rows, can produce up to
        // three reports.
        const int32_t height = Uniform(1, 230);
        const uint32_t trim = static_cast<uint32_t>(Uniform(0, 0xFFFFFF));
        const uint8_t trimBytes[3] = {uint8_t(trim & 0xFF), uint8_t((trim >> 8) & 0xFF),
                                      uint8_t((trim >> 16) & 0xFF)};
        // Content inside a random rectangle (possibly none), trim colour
        // around it; content pixels are sometimes trim-coloured too, and
        // sometimes differ from it in a single channel.
        const int32_t contentLeft = Uniform(0, width), contentRight = Uniform(contentLeft, width);
        // The end bounds are exclusive and may equal the start, which leaves no content rows.
        const int32_t contentTop = Uniform(0, height), contentBottom = Uniform(contentTop, height);
        const int density = Uniform(0, 100);
        // The kind is settled per pixel beforehand because the recipe asks for one byte at a time,
        // and the bytes of a pixel must agree on it.
        std::vector<int> pixelKind(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        for (int32_t r = contentTop; r < contentBottom; ++r)
            for (int32_t x = contentLeft; x < contentRight; ++x)
                pixelKind[static_cast<size_t>(r) * width + x] = Chance(density) ? Uniform(1, 4) : 0;
        VokPicture src =
            H().NewPicture(RandomRecipe(width, height, depth, [&](int32_t r, int32_t x, int k) {
                const int kind = pixelKind[static_cast<size_t>(r) * width + x];
                // Kinds 1 to 3 flip the lowest bit of one colour byte, the smallest possible
                // difference, such as 0x10 to 0x11. Kind 4 draws each colour byte freely and may
                // happen to match the trim colour.
                if (k == 3) return static_cast<uint8_t>(Uniform(0, 255));  // never compared
                if (kind == 0) return trimBytes[k];
                if (kind <= 3)
                    return k == kind - 1 ? static_cast<uint8_t>(trimBytes[k] ^ 1) : trimBytes[k];
                return static_cast<uint8_t>(Uniform(0, 255));
            }));
        ASSERT_NE(src, nullptr);
        H().WatchUnchanged(src);

        static const int32_t kExtremeMargins[] = {INT_MIN, INT_MIN + 1, -1000,
                                                  1000,    INT_MAX - 1, INT_MAX};
        const int32_t margin = Chance(10) ? kExtremeMargins[Uniform(0, 5)] : Uniform(-6, 20);

        RandomizeNewPictures();
        VokObject handler = H().NewProgressHandler();
        // Counted once the source and handler exist, so an empty outcome must bring the host back
        // to exactly this number.
        const size_t liveBefore = H().LiveObjectCount();
        VokPicture result = H().Call("TrimPicture", {Value::Object(src), Value::Colour(trim),
                                                     Value::Int(margin), Value::Object(handler)})
                                .object;

        const PictureInfo in = H().Inspect(src);
        const ReferenceBox box = ReferenceTrimBox(in, trim, margin);
        ProgressLog expected;
        // The scan covers the first half of the scale and reports even when the box turns out
        // empty. For height 230 it gives 0, 50 and 100.
        for (int32_t y = 0; y < height; y += 100) expected.push_back({y / 2, height});
        // One empty axis is enough for a nil result, and then neither copy reports nor a closing
        // report are expected.
        if (box.left >= box.right || box.top >= box.bottom) {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(H().LiveObjectCount(), liveBefore);
        } else {
            ASSERT_NE(result, nullptr);
            const PictureInfo out = H().Inspect(result);
            ASSERT_EQ(out.width, box.right - box.left);
            ASSERT_EQ(out.height, box.bottom - box.top);
            ASSERT_EQ(out.depth, depth);
            // The fourth byte is compared here too: it has no say in the box but must be copied.
            for (int32_t j = 0; j < out.height; ++j)
                for (int32_t x = 0; x < out.width; ++x)
                    for (int k = 0; k < depth / 8; ++k)
                        ASSERT_EQ(out.At(j, x, k), in.At(static_cast<int32_t>(box.top) + j,
                                                         static_cast<int32_t>(box.left) + x, k))
                            << "row " << j << ", column " << x << ", byte " << k;
            // The copy starts at half the source height, whatever the result's own height: with
            // 230 source rows and 120 result rows it reports 115 and 165, then 230 closes.
            for (int32_t j = 0; j < out.height; j += 100)
                expected.push_back({height / 2 + j / 2, height});
            expected.push_back({height, height});
            H().Release(result);
        }
        EXPECT_EQ(H().ProgressReports(handler), expected);
        H().Release(handler);
        H().Release(src);
    }
}

}  // namespace
}  // namespace vok::test
