#include "vok/pixels/row_layout.h"

namespace vok::pixels {

size_t PackedPixelOffset(uint32_t depth) {
    return kBitmapHeaderBytes + (depth == 1 ? kMonochromeColorTableBytes : 0);
}

bool MeasureRows(const BITMAPINFOHEADER &header, const PictureDescription &description,
                 uint8_t *firstRow, uint64_t availableBytes, RowLayout *layout) {
    // A picture without rows or columns, an image size of 0 (stride 0) and a
    // stride shorter than one row of pixels are refused rather than walked:
    // the effect then answers nil after giving back its locks.
    if (firstRow == nullptr || description.width <= 0 || description.height <= 0) return false;
    const uint32_t depth = header.biBitCount;
    if (depth != 1 && depth != 24 && depth != 32) return false;

    // 64-bit arithmetic throughout: width x 4 and stride x height cannot
    // overflow it, whatever a 32-bit size_t could hold.
    const uint64_t width = static_cast<uint64_t>(description.width);
    const uint64_t height = static_cast<uint64_t>(description.height);
    const uint64_t bytesPerPixel = depth == 1 ? 0 : depth / 8;
    const uint64_t rowBytes = depth == 1 ? (width + 7) / 8 : width * bytesPerPixel;
    const uint64_t rowStride = header.biSizeImage / height;  // 0 when biSizeImage is 0
    if (rowStride < rowBytes) return false;
    if (rowStride * height > availableBytes) return false;

    layout->firstRow = firstRow;
    layout->rowStride = static_cast<size_t>(rowStride);
    layout->rowBytes = static_cast<size_t>(rowBytes);
    layout->rowPadding = static_cast<size_t>(rowStride - rowBytes);
    layout->bytesPerPixel = static_cast<size_t>(bytesPerPixel);
    layout->width = description.width;
    layout->height = description.height;
    layout->depth = depth;
    layout->bottomUp = header.biHeight > 0;
    return true;
}

}  // namespace vok::pixels
