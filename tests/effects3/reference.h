// A tiny, independent statement of what the VokEffects3 methods compute, for
// comparison with the plug-in on small pictures. Written from the rules, one
// sample and one channel at a time, with nothing shared with the plug-in's
// code. Angles must be small enough for step-by-step reduction.
#pragma once

#include "picture_fixture.h"

namespace vok::test::reference {

// The colour bytes that MotionBlur gives for `source` (24 or 32 bits).
// `mask` is null for none, else a 1-bit image at least as large.
ColorBytes MotionBlur(const Image &source, int32_t repetitions, double angle, int32_t distance,
                      int32_t blurType, const Image *mask = nullptr);

// BilinearResample from the whole source to width x height.
ColorBytes Bilinear(const Image &source, int32_t width, int32_t height);
// Box shrinking of every row to `width` (width <= source width).
ColorBytes BoxRows(const ColorBytes &source, int32_t width);
// Box shrinking of every column to `height` (height <= source height).
ColorBytes BoxColumns(const ColorBytes &source, int32_t height);

ColorBytes StretchHorizontal(const Image &source, int32_t width);
ColorBytes StretchVertical(const Image &source, int32_t height);
ColorBytes BilinearScale(const Image &source, int32_t width, int32_t height);

}  // namespace vok::test::reference
