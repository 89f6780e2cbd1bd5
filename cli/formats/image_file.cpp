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

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string LowerExtension(const std::string &path) {
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot);
    for (char &c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

ImageFormat SniffImageFormat(const std::vector<uint8_t> &bytes) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return ImageFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageFormat::Jpeg;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

std::vector<uint8_t> ReadFileBytes(const std::string &path) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) throw FileError(path, std::string("cannot open: ") + std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        if (bytes.size() + n > kMaxPixelBytes + (size_t{1} << 20))
            throw FileError(path, "file too large");
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (std::ferror(file.get()))
        throw FileError(path, std::string("cannot read: ") + std::strerror(errno));
    return bytes;
}

void WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) throw FileError(path, std::string("cannot write: ") + std::strerror(errno));
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed)
        throw FileError(path, std::string("cannot write: ") + std::strerror(errno));
}

Dib LoadPictureFile(const std::string &path, const DecodeOptions &options) {
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    switch (SniffImageFormat(bytes)) {
        case ImageFormat::Bmp:
            return DecodeBmp(bytes, path);
        case ImageFormat::Png:
            return DibFromColour(DecodePng(bytes, path), options.depth, options.bottomUp);
        case ImageFormat::Jpeg:
            return DibFromColour(DecodeJpeg(bytes, path), options.depth, options.bottomUp);
        case ImageFormat::Unknown:
            break;
    }
    throw FileError(path, "not a PNG, BMP or JPEG file");
}

ImageFormat OutputFormatFor(const std::string &path) {
    std::string extension = LowerExtension(path);
    if (extension == ".bmp") return ImageFormat::Bmp;
    if (extension == ".png") return ImageFormat::Png;
    throw UsageError(path + ": unknown output format (use a .bmp or .png file name)");
}

void SavePictureFile(const std::string &path, const Dib &dib) {
    if (OutputFormatFor(path) == ImageFormat::Bmp)
        WriteFileBytes(path, EncodeBmp(dib));
    else
        WriteFileBytes(path, EncodePng(dib, path));
}

}  // namespace vok::cli
