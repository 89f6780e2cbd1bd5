/*
 * Works out the memory layout of bitmaps and converts between that layout and plain colour images.
 * ComputeDibGeometry accepts or rejects a size, and MakeDib allocates from its answer.
 * DibFromColour and ColourFromDib walk the screen rows from the top and leave row order and stride
 * to StoredRow and Row.
 */
#include "dib.h"

#include <limits>

namespace vok::cli {

std::optional<DibGeometry> ComputeDibGeometry(int32_t width, int32_t height, int32_t depth) {
    if (width <= 0 || height <= 0) return std::nullopt;
    if (depth != 1 && depth != 24 && depth != 32) return std::nullopt;
    uint64_t rowBits = uint64_t(uint32_t(width)) * uint64_t(depth);
    // Rounds up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, so 3 words or 12 bytes; 33
    // pixels at 1 bit take 2 words or 8 bytes.
    uint64_t stride = (rowBits + 31) / 32 * 4;
    if (stride > uint64_t(std::numeric_limits<int32_t>::max())) return std::nullopt;
    // Both factors are below 2^31 here, so the product cannot overflow 64 bits before it is
    // compared with the limit.
    uint64_t bytes = stride * uint64_t(uint32_t(height));
    if (bytes > kMaxPixelBytes) return std::nullopt;
    return DibGeometry{int32_t(stride), size_t(bytes)};
}

Dib MakeDib(int32_t width, int32_t height, int32_t depth, bool bottomUp) {
    DibGeometry geometry = ComputeDibGeometry(width, height, depth).value();
    Dib dib;
    dib.width = width;
    dib.height = height;
    dib.depth = depth;
    dib.bottomUp = bottomUp;
    dib.stride = geometry.stride;
    dib.pixels.assign(geometry.pixelBytes, 0);
    return dib;
}

namespace {

// Rec. 601 luma in integer arithmetic, 0..255.
int Luminance(int blue, int green, int red) {
    // The weights add up to 1000, so white gives exactly 255. Pure green gives 149 and turns white
    // at 1 bit; pure red gives 76 and turns black.
    return (299 * red + 587 * green + 114 * blue) / 1000;
}

}  // namespace

void ColourRowToDib(const uint8_t *in, int32_t width, int32_t depth, uint8_t *out) {
    for (int32_t x = 0; x < width; ++x, in += 3) {
        if (depth == 1) {
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Bits are only
            // ever set, so leftovers in the row would show as white pixels.
            if (Luminance(in[0], in[1], in[2]) >= 128) out[x / 8] |= uint8_t(0x80 >> (x % 8));
        } else {
            uint8_t *pixel = out + size_t(x) * size_t(depth / 8);
            pixel[0] = in[0];
            pixel[1] = in[1];
            pixel[2] = in[2];
        }
    }
}

Dib DibFromColour(const ColourImage &image, int32_t depth, bool bottomUp) {
    // MakeDib supplies the zeroed rows that ColourRowToDib needs, and the default colour table,
    // black then white, matches the bits it sets.
    Dib dib = MakeDib(image.width, image.height, depth, bottomUp);
    for (int32_t y = 0; y < image.height; ++y)
        ColourRowToDib(image.bgr.data() + size_t(y) * size_t(image.width) * 3, image.width, depth,
                       dib.Row(dib.StoredRow(y)));
    return dib;
}

ColourImage ColourFromDib(const Dib &dib) {
    ColourImage image;
    image.width = dib.width;
    image.height = dib.height;
    image.bgr.resize(size_t(dib.width) * size_t(dib.height) * 3);
    uint8_t *out = image.bgr.data();
    for (int32_t y = 0; y < dib.height; ++y) {
        const uint8_t *row = dib.Row(dib.StoredRow(y));
        for (int32_t x = 0; x < dib.width; ++x, out += 3) {
            const uint8_t *colour;
            if (dib.depth == 1) {
                // Undoes the packing of ColourRowToDib: x = 10 shifts byte 1 right by 5. The bit
                // then selects a 4-byte table entry.
                int bit = (row[x / 8] >> (7 - x % 8)) & 1;
                colour = dib.colorTable.data() + 4 * bit;
            } else {
                colour = row + size_t(x) * size_t(dib.depth / 8);
            }
            out[0] = colour[0];
            out[1] = colour[1];
            out[2] = colour[2];
        }
    }
    return image;
}

}  // namespace vok::cli
