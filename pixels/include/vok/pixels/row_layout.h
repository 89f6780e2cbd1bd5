// The validated geometry of a locked picture's pixel rows. Every pixel
// routine reaches rows only through `rowStride` of a layout that MeasureRows
// has checked against the memory that holds it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vok/plugin_abi.h"
#include "vok/win32.h"

namespace vok::pixels {

// Bytes between the start of a packed DIB and its first pixel byte: the
// 40-byte header, plus the two-entry colour table of a 1-bit picture.
constexpr size_t kBitmapHeaderBytes = 40;
constexpr size_t kMonochromeColorTableBytes = 8;
size_t PackedPixelOffset(uint32_t depth);

struct RowLayout {
    uint8_t *firstRow = nullptr;  // stored row 0
    size_t rowStride = 0;         // biSizeImage / height: from one stored row to the next
    size_t rowBytes = 0;          // bytes holding the pixels at the start of each row
    size_t rowPadding = 0;        // rowStride - rowBytes: the RowPadding after the last pixel
    size_t bytesPerPixel = 0;     // 3 or 4; 0 for 1-bit rows
    int32_t width = 0;            // from the picture description
    int32_t height = 0;
    uint32_t depth = 0;     // biBitCount: 1, 24 or 32
    bool bottomUp = false;  // biHeight > 0: stored row 0 is the bottom row on screen

    // Stored row r. REQUIRES: 0 <= r < height.
    uint8_t *Row(int32_t r) const { return firstRow + static_cast<size_t>(r) * rowStride; }
};

// Checks the rows that `header` and `description` describe, starting at
// `firstRow` in memory of which `availableBytes` can be reached from there:
// width and height positive, a depth of 1, 24 or 32, a row stride
// (biSizeImage / height, unsigned) that holds at least one row of pixels, and
// stride x height within the memory. Fills `layout` and answers true when all
// hold; answers false and leaves `layout` alone otherwise.
bool MeasureRows(const BITMAPINFOHEADER &header, const PictureDescription &description,
                 uint8_t *firstRow, uint64_t availableBytes, RowLayout *layout);

}  // namespace vok::pixels
