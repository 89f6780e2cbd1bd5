// Picture files: input format recognised by content, output format by the
// file name's extension (or, on standard output, as named). The name "-"
// stands for standard input or output; messages then say "stdin"/"stdout".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "declared_size.h"
#include "dib.h"
#include "jpeg_io.h"

namespace vok::cli {

enum class ImageFormat { Unknown, Bmp, Png, Jpeg };

// The path that stands for standard input or output.
constexpr const char kStandardStream[] = "-";

// The format that a file's first bytes announce.
ImageFormat SniffImageFormat(const std::vector<uint8_t> &bytes);

// How a decoded PNG or JPEG becomes a DIB; a BMP keeps what its file says.
struct DecodeOptions {
    int32_t depth = 32;  // 32, 24 or 1
    bool bottomUp = true;
    // Any file whose header declares more pixels is refused before decoding.
    int64_t maxPixels = kDefaultMaxPixels;
};

// How a picture is encoded: the JPEG quality, 1 to 100.
struct EncodeOptions {
    int quality = kDefaultJpegQuality;
};

// Reads a whole file ("-": standard input, named "stdin" in messages).
// Throws CliError "PATH: cannot open: REASON" or "PATH: cannot read: REASON".
std::vector<uint8_t> ReadFileBytes(const std::string &path);
// Reads a whole stream; messages name `name`. Does not close `stream`.
std::vector<uint8_t> ReadStreamBytes(std::FILE *stream, const std::string &name);
// Writes a whole file ("-": standard output, named "stdout", flushed).
// Throws CliError "PATH: cannot write: REASON".
void WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes);

// The name of a path in messages: "stdin" for "-" when reading.
std::string InputName(const std::string &path);
// The name of a path in messages: "stdout" for "-" when writing.
std::string OutputName(const std::string &path);

// Throws CliError naming `name` when the header in `bytes` declares more
// pixels than options.maxPixels.
void CheckDeclaredSize(const std::vector<uint8_t> &bytes, const std::string &name,
                       const DecodeOptions &options);

// Reads at most `count` more bytes of `stream` onto `bytes`; false at the end
// of the stream. Messages name `name`.
bool ReadMoreBytes(std::FILE *stream, const std::string &name, size_t count,
                   std::vector<uint8_t> &bytes);

// Decodes a picture file of any supported format from its bytes. Throws
// CliError naming `name` for an unknown, truncated or corrupt file, and,
// before anything is decoded, for a header declaring more pixels than
// options.maxPixels.
Dib DecodePictureBytes(const std::vector<uint8_t> &bytes, const std::string &name,
                       const DecodeOptions &options);

// Loads a picture file of any supported format ("-": from standard input).
// Throws CliError naming the path (or stdin) for a missing, unreadable,
// unknown, truncated or corrupt file.
Dib LoadPictureFile(const std::string &path, const DecodeOptions &options);

// The output format for a file name: .bmp, .png, .jpg or .jpeg, in any
// letter case. Throws a usage CliError for any other extension.
ImageFormat OutputFormatFor(const std::string &path);

// The format a --format word names: png, bmp, jpeg or jpg, in any letter
// case; Unknown for anything else.
ImageFormat FormatNamed(const std::string &word);

// The file bytes of `dib` in `format`: BMP as the DIB is, PNG and JPEG as
// the colours it shows. Messages name `name`. REQUIRES: format is not Unknown.
std::vector<uint8_t> EncodePicture(ImageFormat format, const Dib &dib, const EncodeOptions &options,
                                   const std::string &name);

// Writes `dib` in the format its name's extension asks for.
void SavePictureFile(const std::string &path, const Dib &dib, const EncodeOptions &options = {});

// Writes `dib` in `format` to `path` ("-": standard output).
void SavePicture(const std::string &path, ImageFormat format, const Dib &dib,
                 const EncodeOptions &options);

}  // namespace vok::cli
