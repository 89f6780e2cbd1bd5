// Pictures as the host stores them: a packed DIB in movable global memory, or
// a DIB section; 1, 24 or 32 bits; bottom-up or top-down; any row stride.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vok::host {

enum class PictureStorage { PackedDib, DibSection };

// What newPicture makes when a plug-in asks for a picture.
struct PictureDefaults {
    PictureStorage storage = PictureStorage::PackedDib;
    bool bottomUp = true;
    int32_t extraRowBytes = 0;  // added to the DWORD-aligned row stride
    uint8_t fill = 0;           // every pixel byte of a new picture
};

struct PictureRecipe {
    int32_t width = 1;
    int32_t height = 1;
    int32_t depth = 32;  // 1, 24 or 32
    PictureStorage storage = PictureStorage::PackedDib;
    bool bottomUp = true;
    // Row stride in bytes; 0 picks the DWORD-aligned stride. Must be at least
    // the bytes of one row.
    int32_t stride = 0;
    uint8_t fill = 0;  // every byte of the pixel rows (padding included)
    // Pixel rows in storage order, `stride` bytes each; empty keeps `fill`.
    std::vector<uint8_t> pixels;
    // 1-bit colour table (blue, green, red, reserved) x 2: black, white.
    uint8_t colorTable[8] = {0, 0, 0, 0, 255, 255, 255, 0};
};

// A snapshot of a picture for tests and the command line.
struct PictureInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    PictureStorage storage = PictureStorage::PackedDib;
    bool bottomUp = true;
    int32_t stride = 0;
    std::vector<uint8_t> pixels;  // rows in storage order, stride bytes each
    uint8_t colorTable[8] = {};

    // Byte k (0 blue, 1 green, 2 red, 3 fourth) of the pixel at stored row r,
    // column x, for 24 and 32 bits; the bit value for 1 bit (k ignored).
    uint8_t At(int32_t r, int32_t x, int k = 0) const;
};

// A live picture's pixel rows lent in place: stored row r starts at
// base + r * stride. Valid only during the call that lends them.
struct PictureRows {
    uint8_t *base = nullptr;
    int32_t stride = 0;
    int32_t height = 0;
    uint8_t *Row(int32_t storedRow) const {
        return base + static_cast<size_t>(storedRow) * static_cast<size_t>(stride);
    }
};

// Picture memory the host holds for live pictures, process-wide, in bytes
// (header, colour table and rows); `peak` is the high-water mark since the
// last reset and `allocations` the pictures made since then.
struct PictureMemoryUse {
    int64_t live = 0;
    int64_t peak = 0;
    int64_t allocations = 0;
};

// The DWORD-aligned stride of a row; 0 when it overflows.
int32_t DefaultStride(int32_t width, int32_t depth);

}  // namespace vok::host
