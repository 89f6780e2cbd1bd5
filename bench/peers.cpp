/*
 * Runs single picture operations for timing, some through pixman and some as plain C++ loops over
 * bytes. Each public function reads a PlainPicture without changing it, writes a newly allocated
 * result, makes that result count as used for the optimizer and then frees it. The pixman
 * functions wrap the source, composite it into a fresh image and keep that; geometric ones pass a
 * matrix from result to source coordinates to Resample. The per-pixel loops share EachPixel, while
 * trimming and monochrome expansion size and fill their own buffers. No state is carried from one
 * call to the next.
 */
#include "peers.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vok::bench {

namespace {

// ---- pixman helpers -----------------------------------------------------------------

struct ImageDeleter {
    // Dropping the last reference frees the image and the pixels pixman allocated for it, but not
    // a buffer that was passed in by Wrap.
    void operator()(pixman_image_t *image) const { pixman_image_unref(image); }
};
using Image = std::unique_ptr<pixman_image_t, ImageDeleter>;

// The source's pixels as a pixman image; pixman only reads them.
Image Wrap(const PlainPicture &picture, pixman_format_code_t format = PIXMAN_x8r8g8b8) {
    // The image borrows the picture's bytes, so the picture must outlive it. The const_cast is
    // there because pixman takes a non-const pointer even for a source. The stride is in bytes and
    // must be a multiple of four.
    return Image(pixman_image_create_bits(
        format, picture.width, picture.height,
        reinterpret_cast<uint32_t *>(const_cast<uint8_t *>(picture.pixels.data())),
        picture.stride));
}

// A zero-filled result, as newPicture makes one.
Image Fresh(int32_t width, int32_t height, pixman_format_code_t format = PIXMAN_x8r8g8b8) {
    // With a null buffer and a stride of 0, pixman picks the stride, allocates cleared memory and
    // frees it together with the image.
    return Image(pixman_image_create_bits(format, width, height, nullptr, 0));
}

// The pointer escapes and memory is clobbered, so the pixel writes count as observed and cannot be
// optimized away.
void Keep(const Image &result) {
    benchmark::DoNotOptimize(pixman_image_get_data(result.get()));
    benchmark::ClobberMemory();
}

void CopyInto(const Image &source, const Image &result, int32_t width, int32_t height) {
    // SRC replaces the destination without blending. Any transform, filter or repeat mode set on
    // the source takes effect during this call, and differing formats are converted.
    pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, result.get(), 0, 0, 0, 0, 0, 0,
                             width, height);
}

// Builds the affine map x' = a*x + b*y + c, y' = d*x + e*y + f in pixman's 16.16 fixed point. The
// identity set first supplies the bottom row 0, 0, 1, which the assignments leave alone.
pixman_transform_t Transform(double a, double b, double c, double d, double e, double f) {
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(a);
    t.matrix[0][1] = pixman_double_to_fixed(b);
    t.matrix[0][2] = pixman_double_to_fixed(c);
    t.matrix[1][0] = pixman_double_to_fixed(d);
    t.matrix[1][1] = pixman_double_to_fixed(e);
    t.matrix[1][2] = pixman_double_to_fixed(f);
    return t;
}

// Maps every result pixel back onto the source through `t` (result to
// source coordinates, as pixman transforms go) and samples it.
void Resample(const PlainPicture &source, int32_t width, int32_t height,
              const pixman_transform_t &t, pixman_filter_t filter) {
    Image src = Wrap(source);
    // The transform belongs to this call's own wrapper and not to the picture, so the next call
    // starts without it. The sampling itself happens in CopyInto.
    pixman_image_set_transform(src.get(), &t);
    pixman_image_set_filter(src.get(), filter, nullptr, 0);
    Image result = Fresh(width, height);
    CopyInto(src, result, width, height);
    Keep(result);
}

// ---- plain helpers ----------------------------------------------------------------------

struct FreeDeleter {
    // Memory comes from calloc, so it has to go back through free; the default deleter would use
    // delete.
    void operator()(uint8_t *p) const { std::free(p); }
};
using Memory = std::unique_ptr<uint8_t, FreeDeleter>;

// Zeroed like the images from Fresh, so the loops pay for the same kind of result. Callbacks that
// write three bytes per pixel rely on this for the fourth, which stays 0.
Memory FreshBytes(size_t bytes) { return Memory(static_cast<uint8_t *>(std::calloc(bytes, 1))); }

void KeepBytes(const Memory &m) {
    benchmark::DoNotOptimize(m.get());
    benchmark::ClobberMemory();
}

// The range is checked before the cast because converting an out-of-range double to uint8_t is
// undefined. The cast truncates, so 231.68 becomes 231.
uint8_t Clamp(double t) { return t < 0.0 ? 0 : t > 255.0 ? 255 : static_cast<uint8_t>(t); }

// Applies `pixel` (source bytes, result bytes) to every 32-bit pixel.
template <typename PixelFn>
void EachPixel(const PlainPicture &source, PixelFn pixel) {
    // The result has the source's size and stride, so one row offset serves both buffers and any
    // row padding stays zero. The offsets are computed in size_t to keep large pictures from
    // overflowing 32 bits.
    Memory result = FreshBytes(source.bytes());
    for (int32_t y = 0; y < source.height; ++y) {
        const uint8_t *s =
            source.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(source.stride);
        uint8_t *d = result.get() + static_cast<size_t>(y) * static_cast<size_t>(source.stride);
        for (int32_t x = 0; x < source.width; ++x) pixel(s + 4 * x, d + 4 * x);
    }
    KeepBytes(result);
}

}  // namespace

// ---- pixman ---------------------------------------------------------------------------

void PixmanAddSolid(const PlainPicture &source, uint8_t red, uint8_t green, uint8_t blue) {
    Image src = Wrap(source);
    Image result = Fresh(source.width, source.height);
    CopyInto(src, result, source.width, source.height);
    // Multiplying by 257 spreads a byte over 16 bits: 255 becomes 65535 and 16 becomes 0x1010.
    pixman_color_t colour = {static_cast<uint16_t>(red * 257), static_cast<uint16_t>(green * 257),
                             static_cast<uint16_t>(blue * 257), 0};
    Image solid(pixman_image_create_solid_fill(&colour));
    // ADD combines with what the result already holds, so the source has to be copied first. Sums
    // saturate at full intensity.
    pixman_image_composite32(PIXMAN_OP_ADD, solid.get(), nullptr, result.get(), 0, 0, 0, 0, 0, 0,
                             source.width, source.height);
    Keep(result);
}

void PixmanBlend(const PlainPicture &source, const PlainPicture &fill, int32_t x, int32_t y,
                 double opacity) {
    Image src = Wrap(source);
    Image over = Wrap(fill);
    Image result = Fresh(source.width, source.height);
    CopyInto(src, result, source.width, source.height);
    // Only alpha matters in a mask. An opacity of 0.5 becomes 32767; values outside 0 to 1 would
    // not fit the 16 bits.
    pixman_color_t alpha = {0, 0, 0, static_cast<uint16_t>(opacity * 65535.0)};
    Image mask(pixman_image_create_solid_fill(&alpha));
    // The mask scales the fill before OVER, giving fill * opacity + picture * (1 - opacity). The
    // offsets x and y apply to the result only, and pixman clips whatever falls outside it.
    pixman_image_composite32(PIXMAN_OP_OVER, over.get(), mask.get(), result.get(), 0, 0, 0, 0, x, y,
                             fill.width, fill.height);
    Keep(result);
}

void PixmanTo24Bits(const PlainPicture &source) {
    Image src = Wrap(source);
    // The packed 24-bit target makes the composite drop each pixel's fourth byte.
    Image result = Fresh(source.width, source.height, PIXMAN_r8g8b8);
    CopyInto(src, result, source.width, source.height);
    Keep(result);
}

void PixmanVerticalBlur(const PlainPicture &source, int taps) {
    // A convolution filter expects its width, its height and then width * height weights, all in
    // fixed point.
    std::vector<pixman_fixed_t> params(2 + static_cast<size_t>(taps));
    params[0] = pixman_int_to_fixed(1);
    params[1] = pixman_int_to_fixed(taps);
    // Equal weights give a plain average. Conversion truncates: for 9 taps each weight is 7281 of
    // 65536, and together they make 65529.
    for (int k = 0; k < taps; ++k)
        params[2 + static_cast<size_t>(k)] = pixman_double_to_fixed(1.0 / taps);
    Image src = Wrap(source);
    pixman_image_set_filter(src.get(), PIXMAN_FILTER_CONVOLUTION, params.data(),
                            static_cast<int>(params.size()));
    // PAD repeats the edge rows for samples above and below the picture. By default those samples
    // would be zero and darken the edges.
    pixman_image_set_repeat(src.get(), PIXMAN_REPEAT_PAD);
    Image result = Fresh(source.width, source.height);
    CopyInto(src, result, source.width, source.height);
    Keep(result);
}

void PixmanScale(const PlainPicture &source, int32_t width, int32_t height) {
    // The ratios are source over result because the matrix maps backwards: enlarging 100 pixels to
    // 200 gives 0.5. Neither target side may be 0.
    pixman_transform_t t =
        Transform(double(source.width) / width, 0, 0, 0, double(source.height) / height, 0);
    Resample(source, width, height, t, PIXMAN_FILTER_BILINEAR);
}

void PixmanRotate(const PlainPicture &source, double degrees, bool bilinear) {
    double a = degrees * M_PI / 180.0;
    double c = std::cos(a), s = std::sin(a);
    // Cosine and sine at quarter turns come out around 1e-16 instead of 0; snapping them keeps the
    // matrix exact.
    if (std::fabs(c) < 1e-12) c = 0.0;
    if (std::fabs(s) < 1e-12) s = 0.0;
    double w = source.width, h = source.height;
    // The box that holds the turned picture: 100 by 100 at 30 degrees needs 86.6 + 50 = 136.6, so
    // 137. The 1e-9 keeps rounding noise from pushing a whole number up by one.
    int32_t width = static_cast<int32_t>(std::ceil(std::fabs(w * c) + std::fabs(h * s) - 1e-9));
    int32_t height = static_cast<int32_t>(std::ceil(std::fabs(w * s) + std::fabs(h * c) - 1e-9));
    // Result centre onto source centre, turned back by the angle.
    double cx = width / 2.0, cy = height / 2.0, sx = w / 2.0, sy = h / 2.0;
    // The offsets are chosen so that (cx, cy) maps to (sx, sy): c*cx + s*cy + sx - c*cx - s*cy
    // leaves sx.
    pixman_transform_t t = Transform(c, s, sx - c * cx - s * cy, -s, c, sy + s * cx - c * cy);
    Resample(source, width, height, t, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST);
}

void PixmanFlip(const PlainPicture &source, bool horizontal) {
    // A mirrored axis maps x to width - x, so the first pixel centre 0.5 reads width - 0.5, the
    // last one. Centres meet centres, and nearest sampling loses nothing.
    pixman_transform_t t = horizontal ? Transform(-1, 0, source.width, 0, 1, 0)
                                      : Transform(1, 0, 0, 0, -1, source.height);
    Resample(source, source.width, source.height, t, PIXMAN_FILTER_NEAREST);
}

// ---- plain C++ loops --------------------------------------------------------------------

void PlainInvert(const PlainPicture &source) {
    EachPixel(source, [](const uint8_t *s, uint8_t *d) {
        // The complement is taken on a promoted int, hence the cast back to a byte.
        d[0] = static_cast<uint8_t>(~s[0]);
        d[1] = static_cast<uint8_t>(~s[1]);
        d[2] = static_cast<uint8_t>(~s[2]);
    });
}

void PlainGrayScale(const PlainPicture &source) {
    EachPixel(source, [](const uint8_t *s, uint8_t *d) {
        // The bytes lie in the order blue, green, red. The sum is truncated: pure green gives
        // 149.685 and is stored as 149.
        long double g = 0.587L * s[1] + 0.299L * s[2] + 0.114L * s[0];
        d[0] = d[1] = d[2] = static_cast<uint8_t>(g);
    });
}

void PlainContrast(const PlainPicture &source, int32_t value) {
    // A value of 20 gives 1.44 after squaring, and -100 gives 0, which turns every byte into 128.
    double f = (value + 100.0) / 100.0;
    f = f * f;
    EachPixel(source, [f](const uint8_t *s, uint8_t *d) {
        for (int k = 0; k < 3; ++k) d[k] = Clamp((s[k] - 128) * f + 128.0);
    });
}

void PlainStudioRange(const PlainPicture &source) {
    EachPixel(source, [](const uint8_t *s, uint8_t *d) {
        for (int k = 0; k < 3; ++k) d[k] = s[k] < 16 ? 16 : s[k] > 235 ? 235 : s[k];
    });
}

void PlainTrim(const PlainPicture &source, uint32_t colour) {
    const uint8_t b = static_cast<uint8_t>(colour), g = static_cast<uint8_t>(colour >> 8),
                  r = static_cast<uint8_t>(colour >> 16);
    // The bounds start inside out, so the first differing pixel sets all four. Right and bottom
    // are exclusive.
    int32_t left = source.width, top = source.height, right = 0, bottom = 0;
    for (int32_t y = 0; y < source.height; ++y) {
        const uint8_t *row =
            source.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(source.stride);
        for (int32_t x = 0; x < source.width; ++x) {
            const uint8_t *p = row + 4 * x;
            // Only the three colour bytes are compared; the fourth has no say.
            if (p[0] != b || p[1] != g || p[2] != r) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                // Rows are visited in rising order, so the latest hit is the lowest and no max is
                // needed.
                bottom = y + 1;
            }
        }
    }
    // A picture wholly in the frame colour never moves the bounds, and the function returns
    // without allocating a result.
    if (left >= right || top >= bottom) return;
    // Result rows are packed without padding: columns 10 to 90 take 320 bytes, whatever the source
    // stride.
    size_t rowBytes = static_cast<size_t>(right - left) * 4;
    Memory result = FreshBytes(rowBytes * static_cast<size_t>(bottom - top));
    for (int32_t y = top; y < bottom; ++y)
        std::memcpy(result.get() + rowBytes * static_cast<size_t>(y - top),
                    source.pixels.data() +
                        static_cast<size_t>(y) * static_cast<size_t>(source.stride) +
                        4 * static_cast<size_t>(left),
                    rowBytes);
    KeepBytes(result);
}

void PlainExpandMonochrome(const PlainPicture &source) {
    size_t stride = static_cast<size_t>(source.width) * 4;
    Memory result = FreshBytes(stride * static_cast<size_t>(source.height));
    for (int32_t y = 0; y < source.height; ++y) {
        const uint8_t *s =
            source.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(source.stride);
        uint8_t *d = result.get() + stride * static_cast<size_t>(y);
        for (int32_t x = 0; x < source.width; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right
            // by 5.
            int bit = (s[x / 8] >> (7 - x % 8)) & 1;
            // Colour table entries are four bytes apart, but only three are copied; the result's
            // fourth byte keeps its zero.
            std::memcpy(d + 4 * x, source.colorTable + 4 * bit, 3);
        }
    }
    KeepBytes(result);
}

}  // namespace vok::bench
