/*
 * Computes the expected colour bytes of a blur or a scaling straight from its formula, one pixel
 * and one channel at a time, for exact comparison with a result. The functions keep no state
 * between calls and each returns a new ColorBytes. The stretch and scale functions average source
 * pixels in boxes when no side grows, and sample bilinearly otherwise. Rows are taken in storage
 * order, so the blur has to allow for which way up the picture is. Fractions are cut off rather
 * than rounded, which makes the order of the arithmetic part of the answer.
 */
#include "reference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vok::test::reference {
namespace {

// A column and a stored row, whole numbers kept as doubles so that a point far outside the picture
// can be range-checked before it is cast to an integer.
struct Point {
    double x;
    double y;
};

// Step k of the path of pixel (r, c), truncated toward zero.
Point Step(int32_t blurType, int32_t k, int32_t r, int32_t c, const Image &s, int32_t reps,
           double angle, int32_t distance) {
    // Types of zero and below move along a straight line, 2 scales the distance from the centre,
    // and other values turn around the centre.
    if (blurType <= 0) {
        const double a = angle * 0.017453292519943295;
        const double dx = std::sin(a) * distance;
        const double dy = std::cos(a) * distance;
        return {std::trunc(k * dx + c), std::trunc(k * dy + r)};
    }
    const int32_t cx = s.width / 2, cy = s.height / 2;
    const int32_t dx = c - cx, dy = r - cy;
    if (blurType == 2) {
        // With distance 25, step 2 has scale 0.5, so a pixel 20 columns right of a centre at 50 is
        // sampled at column 60.
        const double scale = 1.0 - k * (distance / 100.0);
        return {std::trunc(dx * scale + cx), std::trunc(dy * scale + cy)};
    }
    const int64_t squares = int64_t{dx} * dx + int64_t{dy} * dy;
    const double rad = std::sqrt(static_cast<double>(squares));
    const double th = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    // Integer halving puts the steps on both sides of the pixel's own angle: with 5 repetitions k
    // runs from 1 to 4 and the factor from -1 to 2.
    const int64_t product = int64_t{k - reps / 2} * distance;
    const double thk = th + static_cast<double>(product) / 0.314159265359;
    return {std::trunc(std::cos(thk) * rad + cx), std::trunc(std::sin(thk) * rad + cy)};
}

}  // namespace

ColorBytes MotionBlur(const Image &source, int32_t repetitions, double angle, int32_t distance,
                      int32_t blurType, const Image *mask) {
    // An odd distance drops to the even number below: 7 becomes 6 and -3 becomes -4.
    if (blurType == 1 && distance % 2 != 0) distance -= 1;
    if (source.bottomUp) {
        // Stored rows of a bottom-up picture run up the screen, so the vertical part of the path
        // must change sign: 30 becomes -210 and then 150, which has the same sine and the opposite
        // cosine.
        angle = -(angle + 180);
        while (angle < 0) angle += 360;
    }
    while (angle > 360) angle -= 360;

    // Pixels without a sample or with a clear mask bit are not written below and so keep these
    // source colours.
    ColorBytes out = SourceColors(source);
    for (int32_t r = 0; r < source.height; ++r) {
        for (int32_t c = 0; c < source.width; ++c) {
            for (int ch = 0; ch < 3; ++ch) {
                int64_t sum = 0;
                int64_t n = 0;
                // Four repetitions average at most three samples, and one repetition takes none.
                for (int32_t k = 1; k < repetitions; ++k) {
                    const Point p = Step(blurType, k, r, c, source, repetitions, angle, distance);
                    // The path ends at its first point outside, even if a later one would be
                    // inside again. A position of -0.5 was truncated to zero and still counts as
                    // inside.
                    if (p.x < 0 || p.x >= source.width || p.y < 0 || p.y >= source.height) break;
                    sum += source.At(static_cast<int32_t>(p.y), static_cast<int32_t>(p.x), ch);
                    ++n;
                }
                bool through = true;
                // The mask row is counted from the other end for a bottom-up source: with a mask 3
                // rows high, stored row 0 reads mask row 2.
                if (mask != nullptr)
                    through = mask->Bit(source.bottomUp ? mask->height - 1 - r : r, c);
                if (n > 0 && through) out.At(r, c, ch) = static_cast<uint8_t>(sum / n);
            }
        }
    }
    return out;
}

ColorBytes Bilinear(const Image &source, int32_t width, int32_t height) {
    ColorBytes out;
    out.width = width;
    out.height = height;
    out.bgr.resize(static_cast<size_t>(width) * height * 3);
    const double xr = static_cast<double>(source.width) / width;
    const double yr = static_cast<double>(source.height) / height;
    for (int32_t y = 0; y < height; ++y) {
        const double fy = y * yr;
        const int32_t y0 = static_cast<int32_t>(fy);
        const int32_t y1 = y0 + 1 < source.height ? y0 + 1 : y0;
        const double wy = fy - y0;
        for (int32_t x = 0; x < width; ++x) {
            const double fx = x * xr;
            const int32_t x0 = static_cast<int32_t>(fx);
            // Going from 2 to 4 columns, x = 3 falls at 1.5: x0 is 1 and x1 stays at 1, so the
            // last pixel is blended with itself instead of being read past the edge.
            const int32_t x1 = x0 + 1 < source.width ? x0 + 1 : x0;
            const double wx = fx - x0;
            for (int ch = 0; ch < 3; ++ch) {
                const double p00 = source.At(y0, x0, ch), p01 = source.At(y0, x1, ch);
                const double p10 = source.At(y1, x0, ch), p11 = source.At(y1, x1, ch);
                const double v =
                    wy * (wx * p11 + (1 - wx) * p10) + (1 - wy) * (wx * p01 + (1 - wx) * p00);
                out.At(y, x, ch) = static_cast<uint8_t>(static_cast<int>(v));
            }
        }
    }
    return out;
}

namespace {
// One channel of one line shrunk to `count` values.
std::vector<int> BoxLine(const std::vector<int> &line, int32_t count) {
    // Shrinking 10, 20, 30, 40, 50 to two values gives R = 2.5. The 30 is split in half, so the
    // boxes hold 45 and 105 and the results are 18 and 42. R must be at least 1, since one value
    // can close only one box.
    const double R = static_cast<double>(line.size()) / count;
    std::vector<int> out(static_cast<size_t>(count), -1);
    double pos = 0.0;
    int64_t sum = 0;
    int32_t o = 0;
    for (int v : line) {
        pos = pos + 1.0;
        if (pos < R) {
            sum += v;
        } else {
            const double e = pos - R;
            const double w = 1.0 - e;
            // Each share of a split value is truncated by itself, so three values of 1 shrunk to
            // two give 0 and 0.
            sum += static_cast<int64_t>(v * w);
            if (o < count) out[o++] = static_cast<int>(sum / R);
            sum = static_cast<int64_t>(v * e);
            pos = e;
        }
    }
    // Rounding can leave pos just short of R after the last value; the open box is then divided by
    // the width it really covers.
    if (o < count && pos > 0.0) out[o] = static_cast<int>(sum / pos);
    return out;
}
}  // namespace

namespace {
// A non-fatal failure is used because gtest's fatal ones need a function returning void; the test
// goes on with the byte 255.
uint8_t Written(int value) {
    // The rule writes every result pixel of a line; -1 marks one it missed.
    if (value < 0) ADD_FAILURE() << "the box rule left a result pixel unwritten";
    return static_cast<uint8_t>(value);
}
}  // namespace

ColorBytes BoxRows(const ColorBytes &source, int32_t width) {
    ColorBytes out;
    out.width = width;
    out.height = source.height;
    out.bgr.resize(static_cast<size_t>(width) * source.height * 3);
    for (int32_t y = 0; y < source.height; ++y) {
        for (int ch = 0; ch < 3; ++ch) {
            std::vector<int> line;
            for (int32_t x = 0; x < source.width; ++x) line.push_back(source.At(y, x, ch));
            const std::vector<int> shrunk = BoxLine(line, width);
            for (int32_t x = 0; x < width; ++x) out.At(y, x, ch) = Written(shrunk[x]);
        }
    }
    return out;
}

ColorBytes BoxColumns(const ColorBytes &source, int32_t height) {
    ColorBytes out;
    out.width = source.width;
    out.height = height;
    out.bgr.resize(static_cast<size_t>(source.width) * height * 3);
    for (int32_t x = 0; x < source.width; ++x) {
        for (int ch = 0; ch < 3; ++ch) {
            std::vector<int> line;
            for (int32_t y = 0; y < source.height; ++y) line.push_back(source.At(y, x, ch));
            const std::vector<int> shrunk = BoxLine(line, height);
            for (int32_t y = 0; y < height; ++y) out.At(y, x, ch) = Written(shrunk[y]);
        }
    }
    return out;
}

ColorBytes StretchHorizontal(const Image &source, int32_t width) {
    if (width <= source.width) return BoxRows(SourceColors(source), width);
    return Bilinear(source, width, source.height);
}

ColorBytes StretchVertical(const Image &source, int32_t height) {
    if (height <= source.height) return BoxColumns(SourceColors(source), height);
    return Bilinear(source, source.width, height);
}

ColorBytes BilinearScale(const Image &source, int32_t width, int32_t height) {
    // The row pass is cut to bytes before the column pass, so swapping the two could change
    // results. If even one side grows, both go through the bilinear rule.
    if (width <= source.width && height <= source.height)
        return BoxColumns(BoxRows(SourceColors(source), width), height);
    return Bilinear(source, width, height);
}

}  // namespace vok::test::reference
