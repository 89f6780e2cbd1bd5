// The demo's built-in pictures, generated in code so every effect has
// gradients, hard edges, curves and fine detail to show itself on.
#pragma once

#include "dib.h"

namespace vok::cli {

constexpr int32_t kSampleWidth = 320;
constexpr int32_t kSampleHeight = 200;

// 320 x 200, 32 bits, bottom-up: colour bars, a hue and brightness gradient,
// overlapping colour circles, a checkerboard, rings, lettering, a grey ramp.
Dib SamplePicture();

// 320 x 200, 1 bit, bottom-up: set (white) in a central disc and in vertical
// stripes at the right, clear (black) elsewhere.
Dib SampleMask();

// 320 x 200, 32 bits: a different picture to lay over the sample.
Dib OverlayPicture();

// The sample on a plain white border of kFrameWidth pixels on every side.
constexpr int32_t kFrameWidth = 24;
Dib FramedPicture();

}  // namespace vok::cli
