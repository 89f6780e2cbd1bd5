// Contrast's byte map in vector lanes. The map is ContrastTable (doubles);
// for each Value a fixed-point form
//     clamp(128 + ((256 x + j) M >> (16 + s))),   x = byte - 128,
// with a 16-bit M, a byte j and a shift s is searched that gives the table's
// byte for every one of the 256 bytes, and is used only when found (so equal
// by construction); otherwise the table is applied byte by byte. 256 x + j
// and M are signed 16-bit numbers, so one high-half multiply of 16-bit lanes
// and one shift give the form, and a saturating pack to signed bytes the
// clamp. The tests run every Value through both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tone_arithmetic.h"
#include "vok/pixels/cpu_features.h"

namespace vok::effects {

struct ContrastKernel {
    ByteTable table{};
    bool fixedPoint = false;  // the fixed-point form below equals `table`
    int32_t multiplier = 0;   // M, 0 .. 32767
    int32_t lowByte = 0;      // j, 0 .. 255
    int32_t shift = 0;        // s, 0 .. 7
};

// The table of `value` and, where one exists, its fixed-point form.
// REQUIRES: -100 <= value <= 100.
ContrastKernel MakeContrastKernel(int32_t value);

// `pixels` pixels of `bytesPerPixel` (3 or 4) bytes: each colour byte of `in`
// through the kernel's map into `out`; the fourth byte of 32-bit pixels in
// `out` keeps its value. `in` may be `out`; otherwise they do not overlap.
using ContrastSpanFn = void (*)(const ContrastKernel &kernel, const uint8_t *in, uint8_t *out,
                                size_t pixels, size_t bytesPerPixel);

// The fixed-point form in SSE2 or AVX2 lanes by `level` when the kernel has
// one; the table otherwise.
ContrastSpanFn ContrastSpanFor(const ContrastKernel &kernel, pixels::CpuLevel level);

// The table byte by byte: the reference of the tests.
void ContrastSpanPlain(const ContrastKernel &kernel, const uint8_t *in, uint8_t *out, size_t pixels,
                       size_t bytesPerPixel);

}  // namespace vok::effects
