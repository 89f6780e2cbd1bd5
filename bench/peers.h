// What each picture method is measured against besides memcpy: the
// equivalent operation of pixman where it has one, and a straightforward
// plain C++ loop (no peer library) where it has none.
//
// Every routine works on 32-bit pictures unless it says otherwise, makes its
// result in fresh memory (as a plug-in gets its result from newPicture),
// writes it, and frees it before returning.
#pragma once

#include <cstdint>

#include "bench_host.h"

namespace vok::bench {

// ---- pixman ---------------------------------------------------------------------
// Source copied, then a solid colour added with saturation (PIXMAN_OP_ADD):
// Brightness and ColorFilter with values that are not negative.
void PixmanAddSolid(const PlainPicture &source, uint8_t red, uint8_t green, uint8_t blue);
// Source copied, then `fill` laid over it at (x, y) through a solid mask of
// `opacity` (PIXMAN_OP_OVER with a mask): Blend.
void PixmanBlend(const PlainPicture &source, const PlainPicture &fill, int32_t x, int32_t y,
                 double opacity);
// 32-bit to 24-bit pixels (PIXMAN_OP_SRC into r8g8b8): EnsurePictureBits.
void PixmanTo24Bits(const PlainPicture &source);
// A vertical box convolution of `taps` pixels (PIXMAN_FILTER_CONVOLUTION):
// MotionBlur along one axis with as many samples.
void PixmanVerticalBlur(const PlainPicture &source, int taps);
// Scaling to width x height with PIXMAN_FILTER_BILINEAR: BilinearScale and
// the stretches.
void PixmanScale(const PlainPicture &source, int32_t width, int32_t height);
// A turn by `degrees` about the centre into the bounding size (bilinear or
// nearest): RotatePicture.
void PixmanRotate(const PlainPicture &source, double degrees, bool bilinear);
// A mirror image with PIXMAN_FILTER_NEAREST: FlipHorizontal, FlipVertical.
void PixmanFlip(const PlainPicture &source, bool horizontal);

// ---- plain C++ loops (not a peer library) --------------------------------------------
void PlainInvert(const PlainPicture &source);
// The weighted grey of GrayScale type 0.
void PlainGrayScale(const PlainPicture &source);
void PlainContrast(const PlainPicture &source, int32_t value);
// Every channel limited to 16..235: NTSCColorFilter.
void PlainStudioRange(const PlainPicture &source);
// The box of pixels that differ from `colour`, copied out: TrimPicture.
void PlainTrim(const PlainPicture &source, uint32_t colour);
// A 1-bit picture expanded to 32 bits through its colour table:
// EnsurePictureCompatible.
void PlainExpandMonochrome(const PlainPicture &source);

}  // namespace vok::bench
