// Mirroring of stored rows, on plain memory: one row left to right, and the
// copy of a row into its mirrored place for a top-to-bottom flip.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vok::rotation {

// Result pixel j = source pixel width - 1 - j, for every j: whole 4-byte
// words, the middle pixel of an odd width included. REQUIRES: both rows hold
// 4 x width bytes and do not overlap.
// Eight pixels at a time with one AVX2 permutation where the processor has
// AVX2 (cpu_features.h), else four at a time with one SSE2 shuffle each.
// `streamed` asks for the AVX2 stores to go past the cache (streaming
// stores, 32-byte aligned; rows of 64 pixels or more whose result is 4-byte
// aligned), for the rows of pictures of kStreamedMirrorBytes or more; the
// bytes written are the same either way. A caller that streams rows calls
// pixels::FinishStreamedRows once after the last one, before the result is
// handed over (one fence a picture: a fence after every row took back all
// that streaming saves).
void MirrorPixelRow32(const uint8_t *sourceRow, uint8_t *resultRow, int32_t width,
                      bool streamed = false);

// Why 32 MiB, as for kStreamedRowOrderBytes below: a picture this large
// outgrows the last-level cache of most processors, so neither its source
// lines nor the fresh memory newPicture gave the result are still there;
// streaming then saves reading every result line before writing it (the
// mirror alone a fifth faster at 64 MiB, the whole call some 8 %). Below it
// the fresh result lines are mostly cached, and streaming past them made
// the whole call slower at 16 MiB, though the mirror alone, into a result
// it has written before, gains a quarter there.
constexpr uint64_t kStreamedMirrorBytes = uint64_t{32} << 20;

// The same one pixel at a time: the reference of the tests.
void MirrorPixelRow32Plain(const uint8_t *sourceRow, uint8_t *resultRow, int32_t width);

// Result bit j = source bit width - 1 - j, pixel x being bit 7 - x mod 8 of
// byte x / 8. Only the bits of pixels 0 to width - 1 are written: the bits
// behind the last pixel keep what the result row holds. REQUIRES: both rows
// hold (width + 7) / 8 bytes and do not overlap.
void MirrorBitRow(const uint8_t *sourceRow, uint8_t *resultRow, int32_t width);

// Stored result row height - 1 - i = the first `rowBytes` bytes of stored
// source row i (whole pixels, fourth bytes included; the RowPadding is not
// written), for every row i in [first, first + count), in that order: the
// rows of FlipVertical. Rows of a picture of kStreamedRowOrderBytes or more
// (height x rowBytes) are written with SSE2 streaming stores, past the cache.
// REQUIRES: 0 <= first, first + count <= height, both pictures `height` rows
// of their strides, not overlapping.
//
// Why 32 MiB: a picture that large outgrows the last-level cache of most
// processors, so neither its rows nor the fresh memory newPicture zeroed
// for them are still there; streaming then saves reading every result line
// before writing it. Below it the zeroed lines are often still cached, and
// streaming past them would cost more than it saves.
constexpr uint64_t kStreamedRowOrderBytes = uint64_t{32} << 20;
void ReverseRowOrder(const uint8_t *sourceFirstRow, size_t sourceStride, uint8_t *resultFirstRow,
                     size_t resultStride, int32_t height, int32_t first, int32_t count,
                     size_t rowBytes);

}  // namespace vok::rotation
