// The pixels of the BMP kinds that the command converts: uncompressed
// palette rows (1, 4 and 8 bits), 16 and 32 bits through bit masks, 24 bits
// after an OS/2 header; and run-length compressed palette rows (RLE4, RLE8).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bmp_header.h"
#include "dib.h"

namespace vok::cli {

// Decodes the uncompressed pixels of `header` to top-down colours. Throws
// CliError naming `name` for a truncated file or a colour index beyond the
// palette. REQUIRES: `header` came from ReadBmpHeader(file, ...) and its
// picture passed the size limits.
ColourImage ReadBmpColours(const std::vector<uint8_t> &file, const BmpHeader &header,
                           const std::vector<BmpColour> &palette, const std::string &name);

// Decodes RLE4 or RLE8 pixels to top-down colours; pixels that the data skips
// (by a delta, an early end of line or of bitmap) take palette entry 0. Throws
// CliError naming `name` for data that ends early, a run or delta past its row
// or past the last row, or a colour index beyond the palette; rows in the
// messages are counted in the file's order from 0. REQUIRES: as ReadBmpColours.
ColourImage DecodeBmpRle(const std::vector<uint8_t> &file, const BmpHeader &header,
                         const std::vector<BmpColour> &palette, const std::string &name);

}  // namespace vok::cli
