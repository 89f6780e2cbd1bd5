// JPEG reading and writing through libjpeg-turbo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dib.h"

namespace vok::cli {

// Decodes a baseline or progressive JPEG (grey, colour or CMYK) into its
// colour bytes. A file that ends early is an error, not a grey-filled
// picture. Throws CliError naming `name`.
ColourImage DecodeJpeg(const std::vector<uint8_t> &file, const std::string &name);

// Decodes as DecodeJpeg but hands each row, top row first, to `sink` instead
// of keeping the picture; false, before any row, when the file's picture is
// not width x height. Throws as DecodeJpeg.
bool DecodeJpegRows(const std::vector<uint8_t> &file, const std::string &name, int32_t width,
                    int32_t height, const ColourRowSink &sink);

// The quality EncodeJpeg uses unless told otherwise, and its range.
constexpr int kDefaultJpegQuality = 90;
constexpr int kMinJpegQuality = 1;
constexpr int kMaxJpegQuality = 100;

// Encodes what a DIB shows as a baseline colour JPEG at `quality` (1 to 100),
// read row by row from the DIB (1-bit pixels through its colour table; the
// fourth byte of 32-bit pixels is not written). Throws CliError naming
// `name` if libjpeg fails. REQUIRES: the DIB's geometry is valid.
std::vector<uint8_t> EncodeJpeg(const Dib &dib, int quality, const std::string &name);

}  // namespace vok::cli
