// Blend's pixel arithmetic over a run of pixels: each colour byte becomes
// (fill x take + source x keep) >> 8. Works on plain memory, so the tests
// and benchmarks call the very code the plug-in runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vok/pixels/cpu_features.h"

namespace vok::effects {

// `pixels` pixels of `bytesPerPixel` (3 or 4) bytes: colour bytes of `out`
// from `fill` and `in`; the fourth byte of 32-bit pixels in `out` keeps its
// value. REQUIRES: 0 <= keep, take and keep + take <= 256 (the products
// then fit 16 bits); the three rows do not overlap, but `in` may be `out`.
using BlendSpanFn = void (*)(const uint8_t *fill, const uint8_t *in, uint8_t *out, size_t pixels,
                             size_t bytesPerPixel, int32_t take, int32_t keep);

// 16-bit lanes: SSE2, or AVX2 by `level`.
BlendSpanFn BlendSpanFor(pixels::CpuLevel level);

// The same, but the fourth byte of 32-bit pixels in `out` becomes the one of
// `in`: the blend over a copy of the source, made in the same pass. SSE2,
// AVX2 or AVX-512 by `level`.
BlendSpanFn BlendOverSourceSpanFor(pixels::CpuLevel level);

// BlendOverSourceSpanFor whose AVX2 loops store past the cache (streaming
// stores, where the result reaches a 32-byte boundary), for the rows of
// results of kStreamedBlendBytes or more; the same bytes. REQUIRES: `in` is
// not `out`. The SSE2 form writes through the cache.
BlendSpanFn BlendOverSourceStreamedSpanFor(pixels::CpuLevel level);

// One result row of a blend over a copy of its source row, in one pass:
// pixels 0 .. first - 1 and first + count .. width - 1 are copied whole from
// `in` (by CopySourceRow), pixels first .. first + count - 1 blended by
// `overSource` (a BlendOverSourceSpanFor or, with `streamed`,
// BlendOverSourceStreamedSpanFor function) with the fill run starting at
// `fill`. REQUIRES: first + count <= width; as BlendSpanFn, and `in` is not
// `out`.
void BlendRowOverSource(BlendSpanFn overSource, const uint8_t *fill, const uint8_t *in,
                        uint8_t *out, size_t width, size_t first, size_t count,
                        size_t bytesPerPixel, int32_t take, int32_t keep, bool streamed = false);

// `bytes` of a source row into the result: pixels::CopyRow, or with
// `streamed` pixels::StreamRow. REQUIRES: no overlap. A caller that streams rows calls
// pixels::FinishStreamedRows once after the last one.
void CopySourceRow(const uint8_t *in, uint8_t *out, size_t bytes, bool streamed);

// The result size (stored rows x row bytes) from which Blend over a copy of
// its source streams its rows. A result this large outgrows the last-level
// cache of most processors, and with it the fresh memory newPicture gave
// it: streaming saves reading each result line before writing it and keeps
// the source's lines cached (at 64 MiB the blend alone a fifth faster, the
// whole call some 13 % at 32 bits and as fast at 24). Below it the fresh
// result lines are mostly still cached, and streaming past them made the
// whole call a third slower at 16 MiB.
constexpr uint64_t kStreamedBlendBytes = uint64_t{32} << 20;

// One byte at a time: the reference of the tests (fourth bytes kept).
void BlendSpanPlain(const uint8_t *fill, const uint8_t *in, uint8_t *out, size_t pixels,
                    size_t bytesPerPixel, int32_t take, int32_t keep);

}  // namespace vok::effects
