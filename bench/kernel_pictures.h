// Pictures in ordinary memory for the kernels: pixel rows described by the
// pixel layer's RowLayout, as a plug-in sees a locked picture, but made and
// owned here, with no host. Portable to the Windows build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "vok/pixels/row_layout.h"

namespace vok::bench {

// Zeroed memory whose first byte sits where the host puts a large picture's
// first pixel: 40 bytes (the picture's header) past a 2 MiB boundary, so
// that a kernel's loads and stores meet the same 64-byte lines as the
// plug-in's do in a call; blocks of 8 MiB and more are asked for huge pages
// before their first write (Linux), as the host's GlobalAlloc asks for a
// picture's. Every byte is written here, so no page fault is left for a
// timed run.
class PictureMemory {
public:
    explicit PictureMemory(size_t bytes);

    uint8_t *data() const { return data_; }
    size_t size() const { return bytes_; }

private:
    std::unique_ptr<uint8_t[]> block_;
    uint8_t *data_ = nullptr;
    size_t bytes_ = 0;
};

// Rows of `height` x `stride` bytes (DWORD-aligned rows, stored bottom-up
// like the host's pictures), every byte written once, so no page fault is
// left for a timed run.
class PlainRows {
public:
    PlainRows() = default;
    // The pattern (with a `border` frame of `borderColour`), or zeros when
    // `pattern` is false. depth is 32, 24 or 1.
    PlainRows(int32_t width, int32_t height, int32_t depth, bool pattern, int32_t border = 0,
              uint32_t borderColour = 0);

    const pixels::RowLayout &rows() const { return rows_; }
    size_t bytes() const { return memory_.size(); }
    uint8_t *data() const { return memory_.data(); }

    // A layout of width x height at `depth` over the start of this memory.
    // REQUIRES: it fits in bytes().
    pixels::RowLayout Layout(int32_t width, int32_t height, int32_t depth);

private:
    PictureMemory memory_;
    pixels::RowLayout rows_;
};

// The sources every case reads, at one side: the pattern at 32 and 24 bits,
// the same framed for trimming, a half-side fill for blending, and a 1-bit
// picture.
struct SourcePictures {
    explicit SourcePictures(int32_t size);

    const PlainRows &Source(int32_t depth) const { return depth == 24 ? source24 : source32; }
    const PlainRows &Fill(int32_t depth) const { return depth == 24 ? fill24 : fill32; }
    const PlainRows &Framed(int32_t depth) const { return depth == 24 ? framed24 : framed32; }

    int32_t size;
    PlainRows source32, source24, fill32, fill24, framed32, framed24, monochrome;
};

// DWORD-aligned bytes of one row.
size_t RowStride(int32_t width, int32_t depth);

}  // namespace vok::bench
