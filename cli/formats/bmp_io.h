// Reading and writing Windows BMP files. Read: 1, 4, 8, 16, 24 and 32 bits,
// uncompressed, RLE4, RLE8 or with bit masks, after any common header (OS/2,
// 40, 52, 56, 108 and 124 bytes), bottom-up or top-down. Written: 1, 24 and
// 32 bits, uncompressed. Every size in a file is validated before use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dib.h"

namespace vok::cli {

// The form a BMP that the command cannot keep as it is becomes.
struct BmpConversion {
    int32_t depth = 32;  // 32, 24 or 1
    bool bottomUp = true;
};

// Decodes a BMP file. 1-, 24- and plain 32-bit uncompressed files keep their
// depth, row order and row bytes (padding included); every other kind is
// converted to the colours it shows in the form `conversion` gives. Throws
// CliError naming `name` for a truncated, corrupt or unsupported file.
Dib DecodeBmp(const std::vector<uint8_t> &file, const std::string &name,
              const BmpConversion &conversion);
// As above, converting to 32 bits bottom-up.
Dib DecodeBmp(const std::vector<uint8_t> &file, const std::string &name);

// Encodes a DIB as a BMP file: a 14-byte file header, a 40-byte info header,
// the colour table for 1 bit, then every stored row with its DWORD-aligned
// stride. REQUIRES: the DIB's geometry is valid.
std::vector<uint8_t> EncodeBmp(const Dib &dib);
// The same bytes handed to `sink` in pieces (the headers, then each row), so
// that no copy of the whole file is made.
void WriteBmp(const Dib &dib, const std::function<void(const uint8_t *, size_t)> &sink);

}  // namespace vok::cli
