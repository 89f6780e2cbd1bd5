// Depth conversion of runs of pixels: the row routine of the host's picture
// drawing. A 24- or 32-bit source gives its blue, green and red bytes; a
// 1-bit source gives the colour-table entry of each bit. Only the three
// colour bytes of each target pixel are written: the fourth byte of a 32-bit
// target pixel keeps what the target holds, and no byte past the run is
// touched. Plain memory, no host types, so the tests can prove every path
// equal to the pixel-at-a-time rule.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vok/pixels/cpu_features.h"

namespace vok::host {

// How a conversion is carried out.
enum class ConvertPath {
    Plain,  // one pixel at a time: the reference
    Sse2,   // SSE2 lanes; a 1-bit source by a table of four-pixel nibbles
    Ssse3,  // SSE2, with byte shuffles for 24 <-> 32
    Avx2,   // SSSE3, with 32-byte lanes for 24 <-> 32
};

// The path a level allows: Avx2 from AVX2 up, Ssse3 from SSSE3 up, else Sse2.
ConvertPath ConvertPathFor(pixels::CpuLevel level);

// A conversion from one depth to another, prepared once per drawing. Depths:
// source 1, 24 or 32; target 24 or 32.
struct PixelConversion {
    int32_t sourceDepth = 32;
    int32_t targetDepth = 32;
    ConvertPath path = ConvertPath::Plain;
    uint8_t table[8] = {};  // a 1-bit source's colour table: entries 0 and 1, BGR + spare
    // A 1-bit source on the table path: the target bytes of the four pixels
    // of each nibble (most significant bit first), spare bytes zero; 12
    // bytes an entry for a 24-bit target, 16 for a 32-bit one.
    alignas(16) uint8_t nibbles[16][16] = {};
};

// REQUIRES: the depths above; `table` holds 8 bytes (read for 1 bit only).
void PrepareConversion(int32_t sourceDepth, int32_t targetDepth, const uint8_t *table,
                       ConvertPath path, PixelConversion *conversion);

// Converts `count` pixels from `in` into `out`. For a 1-bit source `in` is
// the row's first byte and the run starts at bit column `firstBit`; for the
// others `in` is the run's first pixel and `firstBit` is ignored. Reads no
// source byte past the run's last pixel (its last bit's byte for 1 bit) and
// writes only the runs' colour bytes. REQUIRES: `in` and `out` do not overlap.
void ConvertRun(const PixelConversion &conversion, const uint8_t *in, int32_t firstBit,
                uint8_t *out, size_t count);

}  // namespace vok::host
