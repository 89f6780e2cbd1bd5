// The command's own picture form: a device-independent bitmap in ordinary
// memory, laid out as the host stores picture pixels (rows in storage order,
// an explicit stride, blue-green-red bytes), plus the plain colour image that
// the PNG and JPEG decoders produce.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vok::cli {

// Largest pixel area the command accepts, so that a hostile file header
// cannot make it allocate without bound.
constexpr size_t kMaxPixelBytes = size_t{1} << 30;

struct Dib {
    int32_t width = 0;
    int32_t height = 0;  // always positive; the row order is in bottomUp
    int32_t depth = 32;  // 1, 24 or 32
    bool bottomUp = true;
    int32_t stride = 0;           // bytes from one stored row to the next
    std::vector<uint8_t> pixels;  // height rows in storage order
    // Rows lent by their owner (a host picture) in place of `pixels`, which
    // then stays empty; valid only while the owner lends them.
    uint8_t *lentRows = nullptr;
    // 1-bit only: the two entries (blue, green, red, reserved) for bit 0 and 1.
    std::array<uint8_t, 8> colorTable{0, 0, 0, 0, 255, 255, 255, 0};

    // The stored row that is shown at screen row y (0 = top).
    int32_t StoredRow(int32_t screenRow) const {
        return bottomUp ? height - 1 - screenRow : screenRow;
    }
    uint8_t *Row(int32_t storedRow) {
        return (lentRows ? lentRows : pixels.data()) + size_t(storedRow) * size_t(stride);
    }
    const uint8_t *Row(int32_t storedRow) const {
        return (lentRows ? lentRows : pixels.data()) + size_t(storedRow) * size_t(stride);
    }
};

// Sizes of a DIB of the given geometry with DWORD-aligned rows.
struct DibGeometry {
    int32_t stride = 0;
    size_t pixelBytes = 0;
};

// The aligned stride and total pixel bytes; nullopt when the width or height
// is not positive, the depth is not 1, 24 or 32, or the size overflows or
// exceeds kMaxPixelBytes.
std::optional<DibGeometry> ComputeDibGeometry(int32_t width, int32_t height, int32_t depth);

// A zero-filled DIB. REQUIRES: ComputeDibGeometry accepts the geometry.
Dib MakeDib(int32_t width, int32_t height, int32_t depth, bool bottomUp);

// Colour pixels as decoded from a file: top-down rows without padding, three
// bytes per pixel in the order blue, green, red.
struct ColourImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgr;
};

// Writes one row of decoded colours (width x blue, green, red) into a stored
// row of `depth` as DibFromColour does. REQUIRES: `out` is zero-filled.
void ColourRowToDib(const uint8_t *bgr, int32_t width, int32_t depth, uint8_t *out);

// Receives decoded rows top row first: `bgr` holds the row's width x blue,
// green, red bytes, valid during the call.
using ColourRowSink = std::function<void(int32_t y, const uint8_t *bgr)>;

// Converts decoded colours into a DIB of `depth` (32: the fourth byte is 0;
// 1: a pixel is white, bit 1, when its luminance is at least half).
Dib DibFromColour(const ColourImage &image, int32_t depth, bool bottomUp);

// The colours a DIB shows, top row first (1-bit pixels through the colour table).
ColourImage ColourFromDib(const Dib &dib);

}  // namespace vok::cli
