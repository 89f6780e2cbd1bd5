// The headers of a BMP file, read and validated before any pixel is: the
// file header, the info header in any of its sizes (OS/2 12 bytes; 40, 52,
// 56, 108 and 124 bytes), the bit masks and the colour table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vok::cli {

enum BmpCompression : uint32_t {
    kBmpRgb = 0,
    kBmpRle8 = 1,
    kBmpRle4 = 2,
    kBmpBitfields = 3,
    kBmpJpeg = 4,
    kBmpPng = 5,
    kBmpAlphaBitfields = 6,
};

// Where red, green and blue lie in a 16- or 32-bit pixel (alpha is not read).
struct BmpMasks {
    uint32_t red = 0, green = 0, blue = 0;
};

struct BmpHeader {
    int32_t width = 0;
    int32_t height = 0;  // positive; the row order is in bottomUp
    bool bottomUp = true;
    int32_t depth = 0;  // 1, 4, 8, 16, 24 or 32
    uint32_t compression = kBmpRgb;
    bool os2 = false;  // a 12-byte header, whose colour entries take 3 bytes
    BmpMasks masks;    // 16 and 32 bits: from the file, or the BI_RGB layout
    size_t paletteStart = 0;
    uint32_t paletteEntries = 0;  // entries that pixels may use (up to 2^depth)
    size_t pixelOffset = 0;

    // True for what the command keeps byte for byte: 1, 24 and 32 bits
    // uncompressed (32 bits also with the masks of the plain layout) after a
    // header of 40 bytes or more.
    bool KeepsExactForm() const;
};

// Reads and checks every header field, the masks and the colour table's
// place against the file's size. Throws CliError naming `name` for a
// truncated, corrupt or unsupported file.
BmpHeader ReadBmpHeader(const std::vector<uint8_t> &file, const std::string &name);

// A colour table entry: blue, green, red.
using BmpColour = std::array<uint8_t, 3>;

// The header's colour table entries. REQUIRES: `header` came from
// ReadBmpHeader(file, ...).
std::vector<BmpColour> ReadBmpPalette(const std::vector<uint8_t> &file, const BmpHeader &header);

}  // namespace vok::cli
