// GrayScale's luminance grey (types 0 and 1) over a run of pixels, with the
// arithmetic in vector lanes. Exact by construction: with
//     S = 587 G + 299 R + 114 B    and    E = 37 B - 304 G - 108 R,
// 1000 x the grey's sum in 2^-56 units is S x 2^56 + 8 E (the weights are
// 0.587, 0.299 and 0.114 off by -2432, -864 and 296 thousandths of a unit),
// so the grey is S / 1000 rounded down, less one when S is a multiple of
// 1000 and E < 0: (S - [E < 0]) / 1000 rounded down. In floats that is
// (S - [E < 0]) x 0.001f truncated: the product is at most 1.2e-5 above
// the quotient (0.001f is 0.001 (1 + 4.8e-8)) and rounds by at most 1.5e-5,
// while a quotient that is not whole lies 0.001 below the next whole number,
// and a whole one is not rounded below itself. The tests check every 24-bit
// colour against WeightedGrey.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vok/pixels/cpu_features.h"

namespace vok::effects {

// `pixels` pixels of `bytesPerPixel` (3 or 4) bytes: the three colour bytes
// of `out` take WeightedGrey of the pixel in `in`; the fourth byte of 32-bit
// pixels in `out` keeps its value. REQUIRES: `in` and `out` do not overlap.
using GreySpanFn = void (*)(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel);

// SSE2 for 32 bits (24 bits one pixel at a time), SSSE3 for 24 bits, AVX2
// for both, AVX-512 for 24 bits, by `level`.
GreySpanFn GreySpanFor(pixels::CpuLevel level);

// One pixel at a time by WeightedGrey: the reference of the tests.
void GreySpanPlain(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel);

// The same for type 2 (AverageGrey) and for every other type
// (IntegerWeightedGrey), on the same paths. Their sums t (at most 765 and
// 2295) are divided by a multiply taking the high half: t / 3 is
// t x 43691 >> 17 for t below 2^17 (3 x 43691 = 2^17 + 1), t / 9 is
// t x 7282 >> 16 for t below 2^15 (9 x 7282 = 2^16 + 2). The tests check
// every 24-bit colour against the formulas.
GreySpanFn AverageGreySpanFor(pixels::CpuLevel level);
GreySpanFn IntegerGreySpanFor(pixels::CpuLevel level);
void AverageGreySpanPlain(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel);
void IntegerGreySpanPlain(const uint8_t *in, uint8_t *out, size_t pixels, size_t bytesPerPixel);

}  // namespace vok::effects
