// Reading and writing Windows BMP files: 1, 24 and 32 bits, bottom-up or
// top-down, uncompressed. Every size in a file is validated before use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dib.h"

namespace vok::cli {

// Decodes a BMP file, keeping its depth, row order and row bytes (padding
// included). Throws CliError naming `name` for a truncated, corrupt or
// unsupported file.
Dib DecodeBmp(const std::vector<uint8_t> &file, const std::string &name);

// Encodes a DIB as a BMP file: a 14-byte file header, a 40-byte info header,
// the colour table for 1 bit, then every stored row with its DWORD-aligned
// stride. REQUIRES: the DIB's geometry is valid.
std::vector<uint8_t> EncodeBmp(const Dib &dib);

}  // namespace vok::cli
