/*
 * Moves whole pictures between files or standard streams and Dibs. Loading reads all the bytes,
 * checks the declared size and then picks a decoder by content. Saving encodes the complete
 * picture in memory before the output is opened, so a failed encoding leaves an existing file as
 * it was. Failures are reported as exceptions that carry the path, or the stream's name in its
 * place.
 */
#include "image_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bmp_io.h"
#include "cli_error.h"
#include "jpeg_io.h"
#include "png_io.h"

namespace vok::cli {

namespace {

// The result of fclose is dropped here, which is enough for reading; WriteFileBytes closes its
// file itself because there the result matters. unique_ptr does not call the deleter for a null
// pointer, so a failed fopen needs no special case.
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string Lower(std::string text) {
    // tolower is undefined for negative values other than EOF, which a plain char above 127 may
    // be; the cast prevents that.
    for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string LowerExtension(const std::string &path) {
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a directory: "out.d/picture" has no extension,
    // while "out.d/A.PNG" gives ".png" with its dot.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return Lower(path.substr(dot));
}

bool IsStandardStream(const std::string &path) { return path == kStandardStream; }

}  // namespace

// These signature tests match those of ReadDeclaredSize and must stay in step with them: a format
// recognised only here would be decoded without its declared size having been checked.
ImageFormat SniffImageFormat(const std::vector<uint8_t> &bytes) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return ImageFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageFormat::Jpeg;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

std::string InputName(const std::string &path) { return IsStandardStream(path) ? "stdin" : path; }

std::string OutputName(const std::string &path) { return IsStandardStream(path) ? "stdout" : path; }

std::vector<uint8_t> ReadStreamBytes(std::FILE *stream, const std::string &name) {
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    // A short read is not treated as the end; only a read of 0 bytes stops the loop. That happens
    // at the end of the data and on an error alike, so ferror has to tell them apart afterwards.
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        // A stream's length is not known beforehand, so the limit is applied before each piece is
        // added. It allows the largest pixel area plus 1 MiB for everything else in the file.
        if (bytes.size() + n > kMaxPixelBytes + (size_t{1} << 20))
            throw FileError(name, "file too large");
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (std::ferror(stream))
        throw FileError(name, std::string("cannot read: ") + std::strerror(errno));
    return bytes;
}

std::vector<uint8_t> ReadFileBytes(const std::string &path) {
    if (IsStandardStream(path)) return ReadStreamBytes(stdin, InputName(path));
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) throw FileError(path, std::string("cannot open: ") + std::strerror(errno));
    return ReadStreamBytes(file.get(), path);
}

void WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    if (IsStandardStream(path)) {
        bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
        // Output to stdout is buffered, so a write error may appear only when it is flushed. The
        // stream stays open, as it is not owned here.
        if (!written || std::fflush(stdout) != 0)
            throw FileError(OutputName(path), std::string("cannot write: ") + std::strerror(errno));
        return;
    }
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) throw FileError(path, std::string("cannot write: ") + std::strerror(errno));
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // Closing writes out what is still buffered, so a full disk may be noticed only now. release()
    // gives up ownership first, or the deleter would close the file a second time. The file is
    // closed even when the write has failed.
    bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed)
        throw FileError(path, std::string("cannot write: ") + std::strerror(errno));
}

bool ReadMoreBytes(std::FILE *stream, const std::string &name, size_t count,
                   std::vector<uint8_t> &bytes) {
    const size_t start = bytes.size();
    // Makes room for the full count, then shrinks to what arrived, so earlier bytes stay in place
    // and a partial read is kept even when the result is false.
    bytes.resize(start + count);
    const size_t n = std::fread(bytes.data() + start, 1, count, stream);
    bytes.resize(start + n);
    if (std::ferror(stream))
        throw FileError(name, std::string("cannot read: ") + std::strerror(errno));
    return n == count;
}

void CheckDeclaredSize(const std::vector<uint8_t> &bytes, const std::string &name,
                       const DecodeOptions &options) {
    // A picture of exactly maxPixels passes. With the default limit, 20000 x 20000 = 400000000
    // pixels is refused. Bytes without a readable header pass too and are left to the decoder to
    // reject.
    if (auto size = ReadDeclaredSize(bytes); size && size->Pixels() > options.maxPixels)
        throw FileError(name, "the picture is " + std::to_string(size->width) + " x " +
                                  std::to_string(size->height) + " = " +
                                  std::to_string(size->Pixels()) + " pixels, more than " +
                                  std::to_string(options.maxPixels) +
                                  " (--max-pixels raises the limit)");
}

Dib DecodePictureBytes(const std::vector<uint8_t> &bytes, const std::string &name,
                       const DecodeOptions &options) {
    CheckDeclaredSize(bytes, name, options);
    switch (SniffImageFormat(bytes)) {
        case ImageFormat::Bmp:
            // For a BMP the depth and row order apply only if DecodeBmp has to convert it; PNG and
            // JPEG pictures below take them in every case.
            return DecodeBmp(bytes, name, BmpConversion{options.depth, options.bottomUp});
        case ImageFormat::Png:
            return DibFromColour(DecodePng(bytes, name), options.depth, options.bottomUp);
        case ImageFormat::Jpeg:
            return DibFromColour(DecodeJpeg(bytes, name), options.depth, options.bottomUp);
        case ImageFormat::Unknown:
            break;
    }
    throw FileError(name, "not a PNG, BMP or JPEG file");
}

Dib LoadPictureFile(const std::string &path, const DecodeOptions &options) {
    return DecodePictureBytes(ReadFileBytes(path), InputName(path), options);
}

// The path "-" has no extension and so ends in the usage error; for standard output the caller has
// to choose a format and use SavePicture.
ImageFormat OutputFormatFor(const std::string &path) {
    std::string extension = LowerExtension(path);
    if (extension == ".bmp") return ImageFormat::Bmp;
    if (extension == ".png") return ImageFormat::Png;
    if (extension == ".jpg" || extension == ".jpeg") return ImageFormat::Jpeg;
    throw UsageError(path + ": unknown output format (use a .bmp, .png, .jpg or .jpeg file name)");
}

// Words are matched without a dot: "PNG" is accepted, ".png" gives Unknown. Nothing is thrown, so
// the caller must test for Unknown before passing the result to EncodePicture.
ImageFormat FormatNamed(const std::string &word) {
    const std::string lower = Lower(word);
    if (lower == "bmp") return ImageFormat::Bmp;
    if (lower == "png") return ImageFormat::Png;
    if (lower == "jpeg" || lower == "jpg") return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

std::vector<uint8_t> EncodePicture(ImageFormat format, const Dib &dib, const EncodeOptions &options,
                                   const std::string &name) {
    switch (format) {
        case ImageFormat::Bmp:
            return EncodeBmp(dib);
        case ImageFormat::Png:
            return EncodePng(dib, name);
        case ImageFormat::Jpeg:
            return EncodeJpeg(dib, options.quality, name);
        case ImageFormat::Unknown:
            break;
    }
    throw CliError(kExitUsage, name + ": no output format");
}

void SavePicture(const std::string &path, ImageFormat format, const Dib &dib,
                 const EncodeOptions &options) {
    WriteFileBytes(path, EncodePicture(format, dib, options, OutputName(path)));
}

void SavePictureFile(const std::string &path, const Dib &dib, const EncodeOptions &options) {
    // The format is settled first, so an unsupported extension throws before any encoding work is
    // done.
    SavePicture(path, OutputFormatFor(path), dib, options);
}

}  // namespace vok::cli
