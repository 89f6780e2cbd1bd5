/*
 * Turns the stored rows of an uncompressed BMP into a top-down image of three bytes per pixel in
 * blue, green, red order. It works from a header that has already been validated and the palette
 * read with it. One length check up front covers every row, so the pixel loops index the file
 * without further bounds tests, while palette indexes are checked pixel by pixel.
 */
#include "bmp_colours.h"

#include "cli_error.h"

namespace vok::cli {

namespace {

// One colour channel of a bit-field pixel, scaled to 0..255 with rounding.
class Channel {
public:
    // Finds the mask's lowest set bit and its largest value once, so that each pixel costs a shift
    // and a division. A zero mask returns early, because the search for a set bit would not end.
    explicit Channel(uint32_t mask) : mask_(mask) {
        if (mask == 0) return;
        while (((mask >> shift_) & 1) == 0) ++shift_;
        max_ = uint64_t(mask >> shift_);
    }
    uint8_t operator()(uint32_t pixel) const {
        if (mask_ == 0) return 0;
        const uint64_t value = (pixel & mask_) >> shift_;
        // Adding half of max_ rounds to nearest: with mask 0x7C00, max_ is 31 and a value of 16
        // gives (4080 + 15) / 31 = 132. The sum needs 64 bits, since a mask may cover all 32.
        return uint8_t((value * 255 + max_ / 2) / max_);
    }

private:
    uint32_t mask_;
    int shift_ = 0;
    uint64_t max_ = 1;
};

}  // namespace

ColourImage ReadBmpColours(const std::vector<uint8_t> &file, const BmpHeader &header,
                           const std::vector<BmpColour> &palette, const std::string &name) {
    // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits make (72 + 31) / 32 * 4 =
    // 12 bytes.
    const uint64_t stride =
        (uint64_t(uint32_t(header.width)) * uint64_t(header.depth) + 31) / 32 * 4;
    // ReadBmpHeader keeps pixelOffset within the file, so the subtraction cannot wrap. Dividing
    // avoids a product of stride and height that a forged size could inflate.
    if ((file.size() - header.pixelOffset) / stride < uint64_t(header.height))
        throw FileError(name, "truncated BMP file");

    ColourImage image;
    image.width = header.width;
    image.height = header.height;
    image.bgr.resize(size_t(header.width) * size_t(header.height) * 3);
    const Channel red(header.masks.red), green(header.masks.green), blue(header.masks.blue);
    const int32_t depth = header.depth;
    for (int32_t r = 0; r < header.height; ++r) {
        const uint8_t *row = &file[header.pixelOffset + size_t(r) * size_t(stride)];
        const int32_t y = header.bottomUp ? header.height - 1 - r : r;
        uint8_t *out = image.bgr.data() + size_t(y) * size_t(header.width) * 3;
        for (int32_t x = 0; x < header.width; ++x, out += 3) {
            if (depth <= 8) {
                const size_t bit = size_t(x) * size_t(depth);
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 starts
                // at bit 12, so byte 1 is shifted by 8 - 4 - 4 = 0 and its low half is taken.
                const uint32_t index =
                    (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
                // A palette may hold fewer than 2^depth entries, so an index that fits the depth
                // can still lie past its end.
                if (index >= palette.size())
                    throw FileError(name, std::to_string(depth) + "-bit colour index " +
                                              std::to_string(index) + " beyond the palette of " +
                                              std::to_string(palette.size()) + " entries in row " +
                                              std::to_string(r));
                out[0] = palette[index][0];
                out[1] = palette[index][1];
                out[2] = palette[index][2];
            } else if (depth == 24) {
                const uint8_t *p = row + size_t(x) * 3;
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
            } else {
                const uint8_t *p = row + size_t(x) * size_t(depth / 8);
                uint32_t pixel = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
                if (depth == 32) pixel |= (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
                out[0] = blue(pixel);
                out[1] = green(pixel);
                out[2] = red(pixel);
            }
        }
    }
    return image;
}

}  // namespace vok::cli
