// JPEG reading through libjpeg-turbo.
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

}  // namespace vok::cli
