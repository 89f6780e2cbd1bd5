// PNG reading and writing through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dib.h"

namespace vok::cli {

// Decodes any PNG (palette, grey, 16-bit, interlaced, with or without alpha)
// into its colour bytes; an alpha channel is dropped. Throws CliError naming
// `name` for a truncated, corrupt or oversized file.
ColourImage DecodePng(const std::vector<uint8_t> &file, const std::string &name);

// Decodes as DecodePng but hands each row, top row first, to `sink` (width x
// blue, green, red) instead of keeping the picture; false, before any row,
// when the file's picture is not width x height. Interlaced files are decoded
// whole first. Throws as DecodePng.
bool DecodePngRows(const std::vector<uint8_t> &file, const std::string &name, int32_t width,
                   int32_t height, const ColourRowSink &sink);

// Encodes what a DIB shows: 24 and 32 bits as 8-bit RGB (the fourth byte is
// not written), 1 bit as a two-entry palette image built from its colour
// table. Throws CliError if libpng fails.
std::vector<uint8_t> EncodePng(const Dib &dib, const std::string &name);

}  // namespace vok::cli
