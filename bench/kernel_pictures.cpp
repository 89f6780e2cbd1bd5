/*
 * Builds the pictures the kernels read, each in one over-allocated block with a pixel layout laid
 * over it. PictureMemory finds the aligned start inside its block, asks for large pages and only
 * then zeroes the bytes. PlainRows sizes that memory with RowStride, describes it through Layout
 * and, if asked, paints the pattern over the zeros, which painting relies on.
 */
#include "kernel_pictures.h"

#include <cstring>
#include <stdexcept>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "case_list.h"
#include "pattern.h"

namespace vok::bench {

namespace {

// The boundary and size from which the host's GlobalAlloc
// (platform/src/global_memory.c) places and advises blocks; the picture's
// header before the pixels is the pixel layer's kBitmapHeaderBytes.
constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
constexpr size_t kAdvisedFrom = size_t{8} << 20;

void AdviseLargePages([[maybe_unused]] uint8_t *start, [[maybe_unused]] size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < kAdvisedFrom) return;
    // Rounds inwards, start up and end down, so the advice covers only whole large pages inside
    // the block: 9 MiB from a boundary gives 8 MiB advised.
    const uintptr_t first =
        (reinterpret_cast<uintptr_t>(start) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kLargePage - 1);
    if (end > first) madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#endif
}

}  // namespace

PictureMemory::PictureMemory(size_t bytes)
    // Not value-initialised: the pages are advised before their first write.
    : block_(new uint8_t[bytes + kLargePage + pixels::kBitmapHeaderBytes]), bytes_(bytes) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(block_.get());
    // Rounding up skips at most kLargePage - 1 bytes, so the extra room allocated leaves bytes_
    // bytes after data_.
    const uintptr_t boundary = (start + kLargePage - 1) & ~(kLargePage - 1);
    data_ = block_.get() + (boundary - start) + pixels::kBitmapHeaderBytes;
    AdviseLargePages(data_ - pixels::kBitmapHeaderBytes, bytes + pixels::kBitmapHeaderBytes);
    std::memset(data_, 0, bytes_);
}

size_t RowStride(int32_t width, int32_t depth) {
    // Rounds the bits up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, so 4 words or 16
    // bytes.
    return (static_cast<size_t>(width) * static_cast<size_t>(depth) + 31) / 32 * 4;
}

PlainRows::PlainRows(int32_t width, int32_t height, int32_t depth, bool pattern, int32_t border,
                     uint32_t borderColour)
    : memory_(RowStride(width, depth) * static_cast<size_t>(height)) {
    rows_ = Layout(width, height, depth);
    if (!pattern) return;
    for (int32_t r = 0; r < height; ++r) {
        // Stored row r is screen row height - 1 - r.
        const int32_t y = height - 1 - r;
        uint8_t *row = rows_.Row(r);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t bgr[3];
            FramedPixel(x, y, width, height, border, borderColour, bgr);
            if (depth == 1) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Clear bits
                // are never written.
                if (PatternBit(bgr)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            } else {
                // Copies three bytes at 32 bits too, so the fourth stays zero.
                std::memcpy(row + static_cast<size_t>(x) * static_cast<size_t>(depth / 8), bgr, 3);
            }
        }
    }
}

SourcePictures::SourcePictures(int32_t side)
    : size(side),
      source32(side, side, 32, true),
      source24(side, side, 24, true),
      fill32(side / 2, side / 2, 32, true),
      fill24(side / 2, side / 2, 24, true),
      framed32(side, side, 32, true, side / 8, kTrimFrameColour),
      framed24(side, side, 24, true, side / 8, kTrimFrameColour),
      monochrome(side, side, 1, true) {}

// Leaves rows_ and the pixels alone; the stride follows the width given, so a narrower layout's
// rows start elsewhere than those of rows_.
pixels::RowLayout PlainRows::Layout(int32_t width, int32_t height, int32_t depth) {
    const size_t stride = RowStride(width, depth);
    if (stride * static_cast<size_t>(height) > memory_.size())
        throw std::length_error("bench: a kernel's rows do not fit their buffer");
    pixels::RowLayout layout;
    layout.firstRow = memory_.data();
    layout.rowStride = stride;
    layout.bytesPerPixel = depth == 1 ? 0 : static_cast<size_t>(depth / 8);
    // At 1 bit a part-filled byte counts whole: width 10 gives 2 bytes and 2 of padding.
    layout.rowBytes = depth == 1 ? (static_cast<size_t>(width) + 7) / 8
                                 : static_cast<size_t>(width) * layout.bytesPerPixel;
    layout.rowPadding = stride - layout.rowBytes;
    layout.width = width;
    layout.height = height;
    layout.depth = static_cast<uint32_t>(depth);
    layout.bottomUp = true;
    return layout;
}

}  // namespace vok::bench
