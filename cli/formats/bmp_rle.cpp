// RLE8 and RLE4: pairs of bytes. A non-zero first byte is an encoded run of
// that many pixels of the second byte's index (RLE4: its two nibbles in
// turn); a zero first byte is an escape: 0 end of line, 1 end of bitmap,
// 2 a delta (two more bytes: right, down in the file's row order), 3 to 255
// an absolute run of that many indices, padded to an even byte count.
#include <string>

#include "bmp_colours.h"
#include "cli_error.h"

namespace vok::cli {

ColourImage DecodeBmpRle(const std::vector<uint8_t> &file, const BmpHeader &header,
                         const std::vector<BmpColour> &palette, const std::string &name) {
    const bool rle8 = header.compression == kBmpRle8;
    const std::string kind = rle8 ? "RLE8 " : "RLE4 ";
    const int64_t width = header.width, height = header.height;

    ColourImage image;
    image.width = header.width;
    image.height = header.height;
    image.bgr.resize(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < image.bgr.size(); i += 3)
        for (size_t c = 0; c < 3; ++c) image.bgr[i + c] = palette[0][c];

    int64_t x = 0, line = 0;
    auto fault = [&](const std::string &what) { return FileError(name, kind + what); };
    auto row = [&]() { return " row " + std::to_string(line); };
    auto put = [&](uint32_t index) {
        if (index >= palette.size())
            throw fault("colour index " + std::to_string(index) + " beyond the palette of " +
                        std::to_string(palette.size()) + " entries in" + row());
        const int64_t y = header.bottomUp ? height - 1 - line : line;
        uint8_t *out = image.bgr.data() + size_t(y * width + x) * 3;
        out[0] = palette[index][0];
        out[1] = palette[index][1];
        out[2] = palette[index][2];
        ++x;
    };

    size_t at = header.pixelOffset;
    const size_t end = file.size();
    for (;;) {
        if (end - at < 2) {
            // Data that stops after the last row needs no end of bitmap.
            if (line >= height) break;
            throw FileError(name, "truncated BMP file");
        }
        const uint32_t count = file[at], value = file[at + 1];
        at += 2;
        if (count == 0 && value == 1) break;
        if (line >= height) throw fault("data past the last row");
        if (count > 0) {
            if (x + count > width) throw fault("run past the end of" + row());
            for (uint32_t i = 0; i < count; ++i)
                put(rle8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F));
        } else if (value == 0) {
            x = 0;
            ++line;
        } else if (value == 2) {
            if (end - at < 2) throw FileError(name, "truncated BMP file");
            const int64_t right = file[at], down = file[at + 1];
            at += 2;
            if (x + right > width) throw fault("delta past the end of" + row());
            if (line + down > height) throw fault("delta past the last row");
            x += right;
            line += down;
        } else {
            const size_t bytes = rle8 ? value : (value + 1) / 2;
            if (end - at < bytes + bytes % 2) throw FileError(name, "truncated BMP file");
            if (x + value > width) throw fault("absolute run past the end of" + row());
            for (uint32_t i = 0; i < value; ++i)
                put(rle8 ? file[at + i]
                         : (i % 2 == 0 ? file[at + i / 2] >> 4 : file[at + i / 2] & 0x0F));
            at += bytes + bytes % 2;
        }
    }
    return image;
}

}  // namespace vok::cli
