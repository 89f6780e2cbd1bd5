// The row routines of the turns on plain memory: the exact turns as pixel
// permutations, the fill pixel, and nearest and bilinear sampling at chosen
// source positions.
#include "turn_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vok::rotation {
namespace {

using Pixel = std::array<uint8_t, 4>;

// A 32-bit source in plain memory whose rows are `stride` bytes apart; the
// bytes between rows are 0xEE, which no test pixel holds.
class PlainSource {
public:
    PlainSource(int32_t width, int32_t height, size_t stride)
        : bytes_(stride * static_cast<size_t>(height), 0xEE) {
        view_ = {bytes_.data(), stride, width, height};
    }
    void Set(int32_t x, int32_t y, Pixel p) {
        uint8_t *at =
            bytes_.data() + static_cast<size_t>(y) * view_.rowStride + static_cast<size_t>(x) * 4;
        for (int k = 0; k < 4; ++k) at[k] = p[k];
    }
    const SourcePixels &view() const { return view_; }

private:
    std::vector<uint8_t> bytes_;
    SourcePixels view_;
};

std::vector<Pixel> RowOf(const std::vector<uint8_t> &row) {
    std::vector<Pixel> pixels(row.size() / 4);
    for (size_t j = 0; j < pixels.size(); ++j)
        for (int k = 0; k < 4; ++k) pixels[j][k] = row[j * 4 + k];
    return pixels;
}

// The six pixels of the 3 x 2 example, stored rows [a b c] and [d e f].
const Pixel a{0x01, 0x02, 0x03, 0x04}, b{0x11, 0x12, 0x13, 0x14}, c{0x21, 0x22, 0x23, 0x24},
    d{0x31, 0x32, 0x33, 0x34}, e{0x41, 0x42, 0x43, 0x44}, f{0x51, 0x52, 0x53, 0x54};

PlainSource ThreeByTwo() {
    PlainSource source(3, 2, 3 * 4 + 5);  // the stride carries 5 bytes of padding
    source.Set(0, 0, a), source.Set(1, 0, b), source.Set(2, 0, c);
    source.Set(0, 1, d), source.Set(1, 1, e), source.Set(2, 1, f);
    return source;
}

TEST(ExactTurnRows, ThreeByTwoExampleForAllThreeTurns) {
    using RowRoutine = void (*)(const SourcePixels &, int32_t, uint8_t *);
    struct Case {
        const char *name;
        RowRoutine routine;
        std::vector<std::vector<Pixel>> rows;
    };
    const Case cases[] = {
        {"quarter", QuarterTurnRow, {{d, a}, {e, b}, {f, c}}},
        {"half", HalfTurnRow, {{f, e, d}, {c, b, a}}},
        {"three-quarter", ThreeQuarterTurnRow, {{c, f}, {b, e}, {a, d}}},
    };
    const PlainSource source = ThreeByTwo();
    for (const Case &t : cases) {
        for (size_t i = 0; i < t.rows.size(); ++i) {
            // One byte more than the row, to show nothing is written beyond it.
            std::vector<uint8_t> row(t.rows[i].size() * 4 + 1, 0xCD);
            t.routine(source.view(), static_cast<int32_t>(i), row.data());
            EXPECT_EQ(row.back(), 0xCD) << t.name;
            row.pop_back();
            EXPECT_EQ(RowOf(row), t.rows[i]) << t.name << " row " << i;
        }
    }
}

TEST(FillPixel, ColorBitsGiveBlueGreenRedAndAZeroFourthByte) {
    const FillPixel fill = FillPixelFromColor(0x00FF8040);
    EXPECT_EQ(Pixel({fill.bytes[0], fill.bytes[1], fill.bytes[2], fill.bytes[3]}),
              Pixel({64, 128, 255, 0}));
    const FillPixel topByteSet = FillPixelFromColor(0xAA123456);
    EXPECT_EQ(
        Pixel({topByteSet.bytes[0], topByteSet.bytes[1], topByteSet.bytes[2], topByteSet.bytes[3]}),
        Pixel({0x56, 0x34, 0x12, 0}));
}

const FillPixel kFill = {{0x90, 0xA0, 0xB0, 0}};
const Pixel kFillPixel{0x90, 0xA0, 0xB0, 0};

Pixel Nearest(const PlainSource &source, double sx, double sy) {
    Pixel out{0xCD, 0xCD, 0xCD, 0xCD};
    SampleNearest(source.view(), sx, sy, kFill, out.data());
    return out;
}

Pixel Bilinear(const PlainSource &source, double sx, double sy) {
    Pixel out{0xCD, 0xCD, 0xCD, 0xCD};
    SampleBilinear(source.view(), sx, sy, kFill, out.data());
    return out;
}

TEST(NearestSampling, TruncatesTowardZeroAndFillsOutside) {
    const PlainSource source = ThreeByTwo();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double sx, sy;
        Pixel expected;
    };
    const Case cases[] = {
        {0.0, 0.0, a},
        {-0.5, 0.0, a},
        {-0.999, -0.999, a},
        {-1.0, 0.0, kFillPixel},
        {0.0, -1.0, kFillPixel},
        {2.9999, 1.9999, f},
        {1.5, 0.5, b},
        {3.0, 0.0, kFillPixel},
        {0.0, 2.0, kFillPixel},
        {1e18, 0.0, kFillPixel},
        {-1e18, 1.0, kFillPixel},
        {inf, 0.0, kFillPixel},
        {0.0, std::nan(""), kFillPixel},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Nearest(source, c.sx, c.sy), c.expected) << c.sx << ", " << c.sy;
}

// A 2 x 2 source with colour bytes chosen so that every blend can be
// computed by hand.
PlainSource TwoByTwo() {
    PlainSource source(2, 2, 8);
    source.Set(0, 0, {10, 100, 200, 0x77});  // P(0, 0)
    source.Set(1, 0, {21, 50, 0, 0x88});     // P(1, 0)
    source.Set(0, 1, {0, 255, 40, 0x99});    // P(0, 1)
    source.Set(1, 1, {255, 0, 81, 0xAA});    // P(1, 1)
    return source;
}

TEST(BilinearSampling, WholePositionsGiveTheSourcePixel) {
    const PlainSource source = TwoByTwo();
    EXPECT_EQ(Bilinear(source, 0.0, 0.0), Pixel({10, 100, 200, 0x77}));
    EXPECT_EQ(Bilinear(source, 1.0, 0.0), Pixel({21, 50, 0, 0x88}));
    EXPECT_EQ(Bilinear(source, 0.0, 1.0), Pixel({0, 255, 40, 0x99}));
    EXPECT_EQ(Bilinear(source, 1.0, 1.0), Pixel({255, 0, 81, 0xAA}));
}

TEST(BilinearSampling, BlendsWithEightBitWeightsAndDropsFractions) {
    const PlainSource source = TwoByTwo();
    struct Case {
        double sx, sy;
        Pixel expected;
    };
    const Case cases[] = {
        // wx = 128: (21 x 128 + 10 x 128) >> 8 = 15; (50 + 100) / 2; (0 + 200) / 2.
        {0.5, 0.0, {15, 75, 100, 0x77}},
        // wx = 192: (21 x 64 + 10 x 192) >> 8 = 12; (50 x 64 + 100 x 192) >> 8 = 87; 150.
        {0.25, 0.0, {12, 87, 150, 0x77}},
        // wy = 128 down column 0: (0 + 10) / 2; (255 + 100) / 2; (40 + 200) / 2.
        {0.0, 0.5, {5, 177, 120, 0x77}},
        // Both halves: upper 15, 75, 100; lower (255 + 0) / 2 = 127, 127, 60.
        {0.5, 0.5, {71, 101, 80, 0x77}},
        // The fourth byte follows the (x0, y0) tap: P(1, 0) at sx = 1.5.
        {1.5,
         0.0,
         {(0x90 * 128 + 21 * 128) >> 8, (0xA0 * 128 + 50 * 128) >> 8, (0xB0 * 128) >> 8, 0x88}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Bilinear(source, c.sx, c.sy), c.expected) << c.sx << ", " << c.sy;
}

TEST(BilinearSampling, FillBlendsIntoTheBorder) {
    const PlainSource source = TwoByTwo();
    // sx = -0.5: x0 = -1 is outside, so T00 is the fill pixel (fourth byte 0).
    EXPECT_EQ(Bilinear(source, -0.5, 0.0),
              Pixel({(10 * 128 + 0x90 * 128) >> 8, (100 * 128 + 0xA0 * 128) >> 8,
                     (200 * 128 + 0xB0 * 128) >> 8, 0}));
    // sy = -0.25: row y0 = -1 is fill, weight 64; row 0 gets 192.
    EXPECT_EQ(Bilinear(source, 0.0, -0.25),
              Pixel({(10 * 192 + 0x90 * 64) >> 8, (100 * 192 + 0xA0 * 64) >> 8,
                     (200 * 192 + 0xB0 * 64) >> 8, 0}));
    // At -1.0 and beyond, and past the far edges, only the fill is left.
    for (double outside : {-1.0, -1.5, 2.0, 1e18, -1e18})
        for (const auto &[sx, sy] : {std::pair{outside, 0.5}, std::pair{0.5, outside}})
            EXPECT_EQ(Bilinear(source, sx, sy), kFillPixel) << sx << ", " << sy;
}

}  // namespace
}  // namespace vok::rotation
