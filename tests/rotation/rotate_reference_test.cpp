// RotatePicture against a small reference written from the definition of the
// turns, on random pictures of both row orders, into results of both row
// orders, at many angles and with both kinds of sampling.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "rotation_fixture.h"

namespace vok::test {
namespace {

// A picture in storage order: pixel (x, y) is px[y * w + x].
struct Plain {
    // The pixels lie row after row without padding. `at` does not check its arguments, so callers
    // must stay within w and h.
    int w = 0, h = 0;
    std::vector<Word> px;
    Word at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// k counts from the low byte: for 0x00FF8040, k = 0 gives 0x40, the blue byte, and k = 3 gives the
// fourth byte, 0.
uint8_t Byte(Word v, int k) { return static_cast<uint8_t>(v >> (8 * k)); }

// The turn by the definition, in the source's storage coordinates.
Plain ReferenceTurn(const Plain &p, bool bottomUp, double angle, uint32_t backColor, int method) {
    // Top-down rows are stored in the opposite order to bottom-up ones, so the same turn on screen
    // runs the other way in storage. The two loops are enough here because the tests keep the
    // angle within 720 degrees either way.
    double a = bottomUp ? angle : -angle;
    while (a >= 360.0) a -= 360.0;
    while (a < 0.0) a += 360.0;
    Plain r;
    // Fills r row by row, asking `pixel` for the source pixel that belongs at result row i and
    // column j.
    auto exact = [&](int w, int h, auto pixel) {
        r.w = w, r.h = h, r.px.clear();
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) r.px.push_back(pixel(i, j));
    };
    const int W = p.w, H = p.h;
    if (a == 0.0) return p;
    // Quarter turns swap width and height. With stored rows [a b c] and [d e f], the first result
    // row reads p.at(0, 1) and p.at(0, 0), which gives [d a].
    if (a == 90.0)
        exact(H, W, [&](int i, int j) { return p.at(i, H - 1 - j); });
    else if (a == 180.0)
        exact(W, H, [&](int i, int j) { return p.at(W - 1 - j, H - 1 - i); });
    else if (a == 270.0)
        exact(H, W, [&](int i, int j) { return p.at(W - 1 - i, j); });
    if (a == 90.0 || a == 180.0 || a == 270.0) return r;

    // The mix of float and double below is part of the definition. Sizes and source positions are
    // cut to whole numbers and the tests demand equal pixels, so rounding at another step could
    // move a value across a whole number and change the result.
    const float rad = static_cast<float>(a * 6.283185307179586 / 360);
    const float c = static_cast<float>(std::cos(static_cast<double>(rad)));
    const float s = static_cast<float>(std::sin(static_cast<double>(rad)));
    const float Wc = static_cast<float>(static_cast<double>(W) * c);
    const float Ws = static_cast<float>(static_cast<double>(W) * s);
    const float Hc = static_cast<float>(static_cast<double>(H) * c);
    // The turned corners (0, 0), (W, 0), (0, H) and (W, H), by x * c - y * s and x * s + y * c.
    // Their smallest and largest values frame the result.
    const double cx[4] = {0, Wc, -static_cast<double>(H) * s, Wc - static_cast<double>(H) * s};
    const double cy[4] = {0, Ws, static_cast<double>(H) * c,
                          static_cast<double>(Hc) + static_cast<double>(Ws)};
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    for (int k = 0; k < 4; ++k) {
        xmin = std::min(xmin, cx[k]), xmax = std::max(xmax, cx[k]);
        ymin = std::min(ymin, cy[k]), ymax = std::max(ymax, cy[k]);
    }
    // For 3 x 2 by 30 degrees x runs from -1 to 2.598 and y from 0 to 3.232. Adding 1 and cutting
    // gives 4 x 4.
    r.w = static_cast<int>(xmax - xmin + 1.0);
    r.h = static_cast<int>(ymax - ymin + 1.0);
    const Word fill = backColor & 0x00FFFFFFu;
    // Each neighbour is checked by itself, so at the picture's edge source pixels are blended with
    // the fill instead of being read out of range.
    auto tap = [&](int x, int y) {
        return (x >= 0 && x < W && y >= 0 && y < H) ? p.at(x, y) : fill;
    };
    for (int y = 0; y < r.h; ++y) {
        for (int x = 0; x < r.w; ++x) {
            // Works backwards from each result pixel: shift it into the frame of the turned
            // corners, then undo the turn to find its place in the source. This way every result
            // pixel gets exactly one value.
            const double X = x + xmin, Y = y + ymin;
            const double sx = X * c + Y * s;
            const double sy = Y * c - X * s;
            if (method != 1) {
                // The cast cuts towards zero, so positions between -1 and 0 still count as column
                // or row 0. In the 3 x 2 example by 30 degrees, result pixel (0, 0) maps to about
                // (-0.87, 0.5) and takes source pixel (0, 0).
                const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
                r.px.push_back((ix >= 0 && ix < W && iy >= 0 && iy < H) ? p.at(ix, iy) : fill);
                continue;
            }
            // Blending needs the neighbour below the position, so 1 is taken off negative values:
            // -0.87 gives -1, not 0. An exact -1.0 gives -2, but its weight then is 0 and the
            // neighbour at -1 counts in full.
            const int x0 = static_cast<int>(sx) - (sx < 0 ? 1 : 0),
                      y0 = static_cast<int>(sy) - (sy < 0 ? 1 : 0);
            // The weight of the left column in 256ths; the right one gets the rest. For sx = 2.25
            // it is 256 * (3 - 2.25) = 192, leaving 64.
            const int wx = static_cast<int>(256 * ((x0 + 1) - sx));
            const int wy = static_cast<int>(256 * ((y0 + 1) - sy));
            const Word t00 = tap(x0, y0), t10 = tap(x0 + 1, y0), t01 = tap(x0, y0 + 1),
                       t11 = tap(x0 + 1, y0 + 1);
            // The fourth byte is copied from the first neighbour and not blended.
            Word out = static_cast<Word>(Byte(t00, 3)) << 24;
            for (int k = 0; k < 3; ++k) {
                // The two weights add up to 256, so the shift brings the sum back to a byte and no
                // clamping is needed: 200 on the left and 100 on the right with wx = 192 give
                // (6400 + 38400) >> 8 = 175.
                const int upper = (Byte(t10, k) * (256 - wx) + Byte(t00, k) * wx) >> 8;
                const int lower = (Byte(t11, k) * (256 - wx) + Byte(t01, k) * wx) >> 8;
                // The columns are blended first and cut to whole values, then the rows. One
                // combined step would round differently and no longer match.
                out |= static_cast<Word>((lower * (256 - wy) + upper * wy) >> 8) << (8 * k);
            }
            r.px.push_back(out);
        }
    }
    return r;
}

// Cuts the pixels into rows of w words, the form in which pictures are made and compared.
WordRows RowsOf(const Plain &p) {
    WordRows rows;
    for (int y = 0; y < p.h; ++y)
        rows.emplace_back(p.px.begin() + y * p.w, p.px.begin() + (y + 1) * p.w);
    return rows;
}

// A turned picture against the reference turn: its size, and its rows read
// in the source's row order.
void ExpectTurnedAsTheReference(const host::PictureInfo &info, bool sourceBottomUp,
                                const Plain &expected) {
    // The reference works in the source's storage order, so a result stored the other way round is
    // reversed before the comparison.
    WordRows stored = StoredWords(info);
    if (info.bottomUp != sourceBottomUp) stored = WordRows(stored.rbegin(), stored.rend());
    ASSERT_EQ(info.width, expected.w);
    ASSERT_EQ(info.height, expected.h);
    ASSERT_EQ(stored, RowsOf(expected));
}

// One sixth each goes to exact quarter turns, to angles within a millionth of a degree of one, and
// to whole degrees; the other half is arbitrary. The near misses check that only exact quarter
// turns take the whole-pixel path.
double RandomAngle(std::mt19937 &random) {
    std::uniform_int_distribution<int> kind(0, 5), quarter(-8, 8);
    std::uniform_real_distribution<double> any(-720.0, 720.0), tiny(-1e-6, 1e-6);
    switch (kind(random)) {
        case 0:
            return 90.0 * quarter(random);
        case 1:
            return 90.0 * quarter(random) + tiny(random);
        case 2:
            return std::round(any(random));
        default:
            return any(random);
    }
}

TEST_F(RotationTest, TurnsEqualTheReferenceOnRandomPictures) {
    // The fixed seed repeats the same trials on every run. All values come from this one
    // generator, so adding or moving a draw changes every later picture.
    std::mt19937 random(5150);
    std::uniform_int_distribution<int> size(1, 13), padding(0, 6), method(-1, 2);
    std::uniform_int_distribution<uint32_t> word;
    for (bool resultsBottomUp : {true, false}) {
        host::HostConfig config = Config();
        config.newPictures.bottomUp = resultsBottomUp;
        config.newPictures.extraRowBytes = 2;
        Start(config);
        for (int trial = 0; trial < 400; ++trial) {
            Plain p;
            p.w = size(random), p.h = size(random);
            for (int k = 0; k < p.w * p.h; ++k) p.px.push_back(word(random));
            const bool bottomUp = (random() & 1) != 0;
            const double angle = RandomAngle(random);
            const int32_t m = method(random);
            const uint32_t backColor = word(random);
            VokPicture src = Source(Picture32(RowsOf(p), bottomUp, padding(random)));
            VokPicture result = Rotate(src, angle, backColor, m);
            ASSERT_NE(result, nullptr);
            const Plain expected = ReferenceTurn(p, bottomUp, angle, backColor, m);
            SCOPED_TRACE(testing::Message()
                         << p.w << " x " << p.h << (bottomUp ? " bottom-up" : " top-down") << " by "
                         << angle << " method " << m);
            // Without a turn the method hands back the source with one more reference, so both
            // names refer to one picture and both references are released.
            if (result == src) {
                EXPECT_EQ(expected.px, p.px);
                Release({result, src});
                continue;
            }
            const host::PictureInfo info = H().Inspect(result);
            ASSERT_NO_FATAL_FAILURE(ExpectTurnedAsTheReference(info, bottomUp, expected));
            // The padding must still hold the bytes the host filled in, which shows that no row
            // was written past its last pixel.
            ASSERT_EQ(PaddingBytes(info), std::vector<uint8_t>(PaddingBytes(info).size(), 0xCD));
            Release({result, src});
        }
        TearDown();
    }
}

// Pictures large enough for the general turns' rows to run far inside the
// source, where the plug-in takes its vector paths and asks for source lines
// ahead: the same pixels as the reference, for both row orders of the
// source and of the result.
TEST_F(RotationTest, LargerGeneralTurnsEqualTheReference) {
    std::mt19937 random(9030);
    std::uniform_int_distribution<int> size(60, 150), padding(0, 6);
    std::uniform_real_distribution<double> any(-720.0, 720.0);
    std::uniform_int_distribution<uint32_t> word;
    for (bool resultsBottomUp : {true, false}) {
        host::HostConfig config = Config();
        config.newPictures.bottomUp = resultsBottomUp;
        Start(config);
        // The trial number spreads the combinations: row orders alternate, trials 1 and 5 fix the
        // angle at 30 degrees, and trials 0, 3 and 6 take the nearest pixel while the others
        // interpolate.
        for (int trial = 0; trial < 8; ++trial) {
            Plain p;
            p.w = size(random), p.h = size(random);
            for (int k = 0; k < p.w * p.h; ++k) p.px.push_back(word(random));
            const bool bottomUp = trial % 2 == 0;
            const double angle = trial % 4 == 1 ? 30.0 : any(random);
            const int32_t m = trial % 3 == 0 ? 0 : 1;
            const uint32_t backColor = word(random);
            VokPicture src = Source(Picture32(RowsOf(p), bottomUp, padding(random)));
            VokPicture result = Rotate(src, angle, backColor, m);
            ASSERT_NE(result, nullptr);
            ASSERT_NE(result, src);
            const Plain expected = ReferenceTurn(p, bottomUp, angle, backColor, m);
            SCOPED_TRACE(testing::Message()
                         << p.w << " x " << p.h << (bottomUp ? " bottom-up" : " top-down") << " by "
                         << angle << " method " << m);
            const host::PictureInfo info = H().Inspect(result);
            ASSERT_NO_FATAL_FAILURE(ExpectTurnedAsTheReference(info, bottomUp, expected));
            Release({result, src});
        }
        TearDown();
    }
}

}  // namespace
}  // namespace vok::test
