// Picture files: input format recognised by content, output format by the
// file name's extension.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dib.h"

namespace vok::cli {

enum class ImageFormat { Unknown, Bmp, Png, Jpeg };

// The format that a file's first bytes announce.
ImageFormat SniffImageFormat(const std::vector<uint8_t> &bytes);

// How a decoded PNG or JPEG becomes a DIB; a BMP keeps what its file says.
struct DecodeOptions {
    int32_t depth = 32;  // 32, 24 or 1
    bool bottomUp = true;
};

// Reads a whole file. Throws CliError "PATH: cannot open: REASON".
std::vector<uint8_t> ReadFileBytes(const std::string &path);
// Writes a whole file. Throws CliError "PATH: cannot write: REASON".
void WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes);

// Loads a picture file of any supported format. Throws CliError naming the
// path for a missing, unreadable, unknown, truncated or corrupt file.
Dib LoadPictureFile(const std::string &path, const DecodeOptions &options);

// The output format for a file name: .bmp or .png, in any letter case.
// Throws a usage CliError for any other extension.
ImageFormat OutputFormatFor(const std::string &path);

// Writes `dib` in the format its name's extension asks for: BMP as the DIB
// is, PNG as the colours it shows.
void SavePictureFile(const std::string &path, const Dib &dib);

}  // namespace vok::cli
