// Left-to-right mirroring of one stored row, on plain memory.
#pragma once

#include <cstdint>

namespace vok::rotation {

// Result pixel j = source pixel width - 1 - j, for every j: whole 4-byte
// words, the middle pixel of an odd width included. REQUIRES: both rows hold
// 4 x width bytes and do not overlap.
// Four pixels at a time with one SSE2 shuffle each.
void MirrorPixelRow32(const uint8_t *sourceRow, uint8_t *resultRow, int32_t width);

// The same one pixel at a time: the reference of the tests.
void MirrorPixelRow32Plain(const uint8_t *sourceRow, uint8_t *resultRow, int32_t width);

// Result bit j = source bit width - 1 - j, pixel x being bit 7 - x mod 8 of
// byte x / 8. Only the bits of pixels 0 to width - 1 are written: the bits
// behind the last pixel keep what the result row holds. REQUIRES: both rows
// hold (width + 7) / 8 bytes and do not overlap.
void MirrorBitRow(const uint8_t *sourceRow, uint8_t *resultRow, int32_t width);

}  // namespace vok::rotation
