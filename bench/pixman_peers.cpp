// pixman's nearest operations: composites with a solid source or mask,
// format conversions, convolutions and transforms.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <memory>
#include <vector>

#include "peers.h"

namespace vok::bench {

namespace {

struct ImageDeleter {
    // Releases the image and, for images from Fresh, the pixels pixman allocated; rows lent by
    // Wrap stay with their picture.
    void operator()(pixman_image_t *image) const { pixman_image_unref(image); }
};
using Image = std::unique_ptr<pixman_image_t, ImageDeleter>;

// Any depth other than 24 is taken as 32 bits, so 1-bit sources must be rejected before this, as
// PixmanPeer does.
pixman_format_code_t FormatOf(int32_t depth) {
    return depth == 24 ? PIXMAN_r8g8b8 : PIXMAN_x8r8g8b8;
}

// The rows as a pixman image; pixman only reads them.
Image Wrap(const PlainRows &picture) {
    // The image points into the picture's own rows, so the picture must outlive it. The stride is
    // passed in bytes, as pixman expects.
    const pixels::RowLayout &r = picture.rows();
    return Image(pixman_image_create_bits(FormatOf(static_cast<int32_t>(r.depth)), r.width,
                                          r.height, reinterpret_cast<uint32_t *>(r.firstRow),
                                          static_cast<int>(r.rowStride)));
}

// A zero-filled result, as newPicture makes one.
Image Fresh(int32_t width, int32_t height, int32_t depth) {
    // The null buffer makes pixman allocate and clear the pixels itself and choose a stride for
    // them; they are freed with the image.
    return Image(pixman_image_create_bits(FormatOf(depth), width, height, nullptr, 0));
}

// Exposes the pixel pointer and clobbers memory, so the compiler has to carry out the writes
// although no code reads the result.
void Keep(const Image &result) {
    benchmark::DoNotOptimize(pixman_image_get_data(result.get()));
    benchmark::ClobberMemory();
}

// Callers may pass nullptr as the mask: it becomes an empty Image whose get() is null, which
// pixman takes as no mask. The offsets x and y move the destination only; source and mask are read
// from their top left corner.
void Composite(pixman_op_t op, const Image &source, const Image &mask, const Image &result,
               int32_t x, int32_t y, int32_t width, int32_t height) {
    pixman_image_composite32(op, source.get(), mask.get(), result.get(), 0, 0, 0, 0, x, y, width,
                             height);
}

// The arguments are the two upper rows of the matrix, giving x' = a*x + b*y + c and y' = d*x + e*y
// + f. They become 16.16 fixed point, which truncates anything finer than 1/65536.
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

// Every result pixel mapped back onto the source through `t` and sampled.
void Resample(const PlainRows &source, int32_t width, int32_t height, int32_t depth,
              const pixman_transform_t &t, pixman_filter_t filter,
              const std::vector<pixman_fixed_t> &params = {}) {
    Image src = Wrap(source);
    pixman_image_set_transform(src.get(), &t);
    // Nearest and bilinear filters take no parameters, so an empty vector is passed as null with a
    // count of 0. Convolution filters need theirs.
    pixman_image_set_filter(src.get(), filter, params.empty() ? nullptr : params.data(),
                            static_cast<int>(params.size()));
    // The result's size and depth come from the caller, while the transform alone decides which
    // part of the source is sampled.
    Image result = Fresh(width, height, depth);
    Composite(PIXMAN_OP_SRC, src, nullptr, result, 0, 0, width, height);
    Keep(result);
}

// The source copied into a fresh result, then a solid colour composited
// over all of it with `op`.
void SolidOver(const PlainRows &source, pixman_op_t op, pixman_color_t colour) {
    const pixels::RowLayout &r = source.rows();
    const int32_t depth = static_cast<int32_t>(r.depth);
    Image src = Wrap(source);
    Image result = Fresh(r.width, r.height, depth);
    // The second composite combines the colour with what the result holds, so the copy has to come
    // first; on the zeroed image alone the source would play no part.
    Composite(PIXMAN_OP_SRC, src, nullptr, result, 0, 0, r.width, r.height);
    Image solid(pixman_image_create_solid_fill(&colour));
    Composite(op, solid, nullptr, result, 0, 0, r.width, r.height);
    Keep(result);
}

// Spreads each byte over 16 bits by multiplying by 257, so 255 becomes 65535; the arguments must
// lie in 0 to 255. Alpha is full because DIFFERENCE weighs the destination with the source's
// alpha, and inverting with white only works when white is opaque.
pixman_color_t Colour(int32_t red, int32_t green, int32_t blue) {
    return {static_cast<uint16_t>(red * 257), static_cast<uint16_t>(green * 257),
            static_cast<uint16_t>(blue * 257), 0xFFFF};
}

constexpr double kPi = 3.14159265358979323846;

// A turn about the centre into the box that holds it.
void Turn(const PlainRows &source, double degrees, int32_t side, pixman_filter_t filter) {
    const pixels::RowLayout &r = source.rows();
    double a = degrees * kPi / 180.0;
    double c = std::cos(a), s = std::sin(a);
    // At quarter turns one of the two should be 0 but comes out near 1e-16. Left in, it could pull
    // an offset just below a whole number, and the truncation to fixed point would then lower it
    // by a step.
    if (std::fabs(c) < 1e-12) c = 0.0;
    if (std::fabs(s) < 1e-12) s = 0.0;
    // Both result centres use `side`, as the result is square, while the source keeps its own
    // width and height.
    const double cx = side / 2.0, cy = side / 2.0, sx = r.width / 2.0, sy = r.height / 2.0;
    // Maps result to source: the turn, plus offsets that carry (cx, cy) onto (sx, sy). With side
    // 137 and a source width of 100, the point 68.5 lands on 50.
    pixman_transform_t t = Transform(c, s, sx - c * cx - s * cy, -s, c, sy + s * cx - c * cy);
    Resample(source, side, side, static_cast<int32_t>(r.depth), t, filter);
}

}  // namespace

// Picks the operation for a case and returns a closure that repeats it. Most closures hold
// references to the pictures in `sources`, so those must outlive the Peer; sizes, ratios and
// filter weights are captured by value. Wrapping the source and allocating the result happen
// inside each run and are timed with it.
Peer PixmanPeer(const CaseInfo &info, const SourcePictures &sources) {
    const int32_t size = sources.size, depth = info.sourceDepth;
    // Neither format in FormatOf fits 1-bit rows, so these cases get a Peer with an empty `run`.
    if (depth == 1) return {};
    const PlainRows &src = sources.Source(depth);
    const Extent e = ResultExtent(info.id, size);
    switch (info.id) {
        case CaseId::Invert:
            // The difference from opaque white is 255 minus the byte: 200 becomes 55.
            return {"difference with white",
                    [&src] { SolidOver(src, PIXMAN_OP_DIFFERENCE, Colour(255, 255, 255)); }};
        case CaseId::Brightness:
            // ADD saturates per channel, so bright pixels stop at 255 instead of wrapping.
            return {"add solid", [&src] {
                        SolidOver(src, PIXMAN_OP_ADD,
                                  Colour(kBrightnessValue, kBrightnessValue, kBrightnessValue));
                    }};
        case CaseId::ColorFilter:
            return {"add solid", [&src] {
                        SolidOver(src, PIXMAN_OP_ADD,
                                  Colour(kFilterRed, kFilterGreen, kFilterBlue));
                    }};
        case CaseId::Blend: {
            const PlainRows &fill = sources.Fill(depth);
            // The fill is captured by reference like the source, and both are wrapped anew in each
            // run.
            return {"over, solid mask", [&src, &fill, size, depth] {
                        const pixels::RowLayout &r = src.rows();
                        Image s = Wrap(src), over = Wrap(fill);
                        Image result = Fresh(r.width, r.height, depth);
                        Composite(PIXMAN_OP_SRC, s, nullptr, result, 0, 0, r.width, r.height);
                        // A mask contributes only its alpha, so the colour parts can stay 0. The
                        // opacity is scaled to the 16-bit range and truncated.
                        pixman_color_t alpha = {0, 0, 0,
                                                static_cast<uint16_t>(kBlendOpacity * 65535.0)};
                        Image mask(pixman_image_create_solid_fill(&alpha));
                        // The fill lands a quarter of the side in from the left and the top,
                        // weighted by the mask: fill * opacity + picture * (1 - opacity).
                        Composite(PIXMAN_OP_OVER, over, mask, result, size / 4, size / 4,
                                  fill.rows().width, fill.rows().height);
                        Keep(result);
                    }};
        }
        case CaseId::Bits32To24:
        case CaseId::Bits24To32: {
            // The result takes the case's target depth, not the source's; the differing formats
            // are what makes the SRC composite convert.
            const int32_t to = info.resultDepth;
            return {"src format conversion", [&src, to] {
                        const pixels::RowLayout &r = src.rows();
                        Image s = Wrap(src);
                        Image result = Fresh(r.width, r.height, to);
                        Composite(PIXMAN_OP_SRC, s, nullptr, result, 0, 0, r.width, r.height);
                        Keep(result);
                    }};
        }
        case CaseId::BlurLinear: {
            // The 9 samples of steps 1 .. 9 down the column.
            const int taps = kBlurSteps - 1;
            // Holds kernel width, kernel height and then one weight per tap, in fixed point. It is
            // built once here and copied into the closure, so runs do not pay for computing it.
            std::vector<pixman_fixed_t> params(2 + static_cast<size_t>(taps));
            params[0] = pixman_int_to_fixed(1);
            params[1] = pixman_int_to_fixed(taps);
            for (int k = 0; k < taps; ++k)
                params[2 + static_cast<size_t>(k)] = pixman_double_to_fixed(1.0 / taps);
            return {"1x9 convolution", [&src, params, size, depth] {
                        // Resample sets a transform in any case, so the blur passes the identity
                        // and each result pixel is centred on its own source pixel.
                        Resample(src, size, size, depth, Transform(1, 0, 0, 0, 1, 0),
                                 PIXMAN_FILTER_CONVOLUTION, params);
                    }};
        }
        case CaseId::ScaleUp:
        case CaseId::StretchHorizontal:
        case CaseId::StretchVertical:
            // The matrix holds source side over result side for each axis. Doubling the width
            // alone gives 0.5 across and 1 down, so one formula serves the scaling and both
            // stretches.
            return {"bilinear transform", [&src, e, size, depth] {
                        Resample(
                            src, e.width, e.height, depth,
                            Transform(double(size) / e.width, 0, 0, 0, double(size) / e.height, 0),
                            PIXMAN_FILTER_BILINEAR);
                    }};
        case CaseId::ScaleDown: {
            // One ratio, taken from the width, serves both axes, so the result has to shrink
            // equally in each. From 100 to 50 it is 2: each result step covers two source pixels.
            const double scale = double(size) / e.width;
            int n = 0;
            // pixman sizes the kernel from the scale, so a stronger reduction averages more source
            // pixels. It returns an allocated array and stores its length in `n`; the two zeros
            // ask for no subpixel phases.
            pixman_fixed_t *p = pixman_filter_create_separable_convolution(
                &n, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale), PIXMAN_KERNEL_BOX,
                PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
            // The weights are copied into a vector, so the closure owns them and pixman's array
            // can be freed at once. This all happens before timing starts.
            std::vector<pixman_fixed_t> params(p, p + n);
            std::free(p);
            return {"separable box convolution", [&src, e, scale, params, depth] {
                        Resample(src, e.width, e.height, depth, Transform(scale, 0, 0, 0, scale, 0),
                                 PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params);
                    }};
        }
        case CaseId::Rotate90:
        case CaseId::Rotate180:
        case CaseId::Rotate270: {
            const double degrees = info.id == CaseId::Rotate90    ? 90.0
                                   : info.id == CaseId::Rotate180 ? 180.0
                                                                  : 270.0;
            // A square source keeps its side through a quarter turn, so `size` serves as the
            // result side. Pixel centres fall on pixel centres, and nearest sampling is exact.
            return {"nearest transform",
                    [&src, degrees, size] { Turn(src, degrees, size, PIXMAN_FILTER_NEAREST); }};
        }
        case CaseId::Rotate30Nearest:
        case CaseId::Rotate30Bilinear: {
            const pixman_filter_t filter = info.id == CaseId::Rotate30Bilinear
                                               ? PIXMAN_FILTER_BILINEAR
                                               : PIXMAN_FILTER_NEAREST;
            // The source is square, so the box around the turned picture is too, and its width
            // alone gives the side. Result pixels that map outside the source stay zero.
            return {
                info.id == CaseId::Rotate30Bilinear ? "bilinear transform" : "nearest transform",
                [&src, e, filter] { Turn(src, kGeneralTurnDegrees, e.width, filter); }};
        }
        case CaseId::FlipHorizontal:
        case CaseId::FlipVertical: {
            const bool horizontal = info.id == CaseId::FlipHorizontal;
            // The mirrored axis maps x to size - x: for a size of 100, the centre 0.5 reads 99.5,
            // the last pixel. The other axis passes through unchanged.
            return {"nearest transform", [&src, size, depth, horizontal] {
                        Resample(src, size, size, depth,
                                 horizontal ? Transform(-1, 0, size, 0, 1, 0)
                                            : Transform(1, 0, 0, 0, -1, size),
                                 PIXMAN_FILTER_NEAREST);
                    }};
        }
        // GreyLuminance, Contrast, NTSC and Trim end up here and get an empty Peer, though
        // OpenCvPeer has an operation for each.
        default:
            return {};
    }
}

}  // namespace vok::bench
