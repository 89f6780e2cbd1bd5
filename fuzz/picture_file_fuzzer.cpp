// Fuzz target for the vok command's picture-file readers: the input is a
// whole file, recognised by its content as LoadPictureFile does, then decoded
// by the BMP, PNG or JPEG reader. A corrupt file may only be refused with a
// CliError; a decoded picture must be well formed, and must come back
// unchanged through the BMP and PNG writers and readers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bmp_io.h"
#include "cli_error.h"
#include "dib.h"
#include "fuzz_check.h"
#include "image_file.h"
#include "jpeg_io.h"
#include "png_io.h"

namespace {

using vok::cli::CliError;
using vok::cli::ColourImage;
using vok::cli::Dib;
using vok::cli::ImageFormat;
using vok::fuzz::Check;

constexpr size_t kMaxInputBytes = 64 * 1024;
// Larger pictures are legal but only slow the search down: a few compressed
// bytes can announce hundreds of megabytes of pixels, and the faults sit in
// headers, strides and sizes, which small pictures reach as well (sizes beyond
// what the command takes are still tried: they are refused before anything is
// allocated). At 2^22 pixels the decoding of the large ones held a process at
// a few hundred inputs a second.
constexpr uint64_t kMaxDecodedPixels = uint64_t{1} << 16;
// Round trips through the writers are made for pictures up to this size.
constexpr uint64_t kMaxRoundTripPixels = uint64_t{1} << 16;
const std::string kName = "fuzz-input";

uint32_t BigEndian16(const uint8_t *p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t BigEndian32(const uint8_t *p) { return BigEndian16(p) << 16 | BigEndian16(p + 2); }
uint32_t LittleEndian32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The size a PNG, JPEG or RLE-compressed BMP file announces before any pixel is decoded, when it
// can be found cheaply; 0 otherwise (the decoder then decides).
uint64_t AnnouncedPixels(const std::vector<uint8_t> &file, ImageFormat format) {
    if (format == ImageFormat::Png) {
        // The IHDR chunk comes first: width and height at bytes 16 and 20.
        if (file.size() < 24) return 0;
        return uint64_t{BigEndian32(&file[16])} * BigEndian32(&file[20]);
    }
    if (format == ImageFormat::Bmp) {
        // Only run-length data can announce more pixels than the file holds.
        // Every header of 40 bytes or more (the reader takes sizes between
        // the known ones too) has the width, height and compression there.
        if (file.size() < 34 || LittleEndian32(&file[14]) < 40) return 0;
        const uint32_t compression = LittleEndian32(&file[30]);
        if (compression != 1 && compression != 2) return 0;
        const int64_t width = int32_t(LittleEndian32(&file[18]));
        const int64_t height = int32_t(LittleEndian32(&file[22]));
        return uint64_t(std::abs(width)) * uint64_t(std::abs(height));
    }
    if (format != ImageFormat::Jpeg) return 0;
    // Walk the marker segments to the first frame header (SOF0..SOF15 but
    // DHT, JPG and DAC), which holds the height and width. Like libjpeg,
    // skip whatever stands between segments up to the next 0xFF.
    size_t at = 2;
    while (at + 1 < file.size()) {
        if (file[at] != 0xFF) {
            ++at;
            continue;
        }
        uint8_t marker = file[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        bool standalone = marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
        if (standalone) {
            at += 2;
            continue;
        }
        if (at + 4 > file.size()) return 0;
        size_t length = BigEndian16(&file[at + 2]);
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > file.size()) return 0;
            return uint64_t{BigEndian16(&file[at + 5])} * BigEndian16(&file[at + 7]);
        }
        if (marker == 0xDA) return 0;
        at += 2 + std::max<size_t>(length, 2);  // libjpeg skips nothing for a length below 2
    }
    return 0;
}

size_t RowBytes(const Dib &dib) {
    return dib.depth == 1 ? (size_t(dib.width) + 7) / 8 : size_t(dib.width) * size_t(dib.depth / 8);
}

void CheckWellFormed(const Dib &dib, const std::string &what) {
    Check(dib.width > 0 && dib.height > 0, what + ": empty picture accepted");
    Check(dib.depth == 1 || dib.depth == 24 || dib.depth == 32,
          what + ": depth " + std::to_string(dib.depth));
    auto geometry = vok::cli::ComputeDibGeometry(dib.width, dib.height, dib.depth);
    Check(geometry.has_value(), what + ": geometry the command itself refuses");
    Check(dib.stride >= 0 && size_t(dib.stride) >= RowBytes(dib),
          what + ": stride shorter than a row");
    Check(dib.pixels.size() == size_t(dib.stride) * size_t(dib.height),
          what + ": pixel bytes do not fill the rows");
}

void CheckColourImage(const ColourImage &image, const std::string &what) {
    Check(image.width > 0 && image.height > 0, what + ": empty picture accepted");
    Check(image.bgr.size() == size_t(image.width) * size_t(image.height) * 3,
          what + ": colour bytes do not fill the picture");
}

// What a DIB shows must survive the BMP writer and reader byte for byte, and
// the PNG writer and reader colour for colour.
void CheckRoundTrips(const Dib &dib) {
    if (uint64_t(dib.width) * uint64_t(dib.height) > kMaxRoundTripPixels) return;
    ColourImage shown = vok::cli::ColourFromDib(dib);
    CheckColourImage(shown, "ColourFromDib");

    Dib again = vok::cli::DecodeBmp(vok::cli::EncodeBmp(dib), kName);
    Check(again.width == dib.width && again.height == dib.height && again.depth == dib.depth &&
              again.bottomUp == dib.bottomUp,
          "BMP round trip changed the geometry");
    if (dib.stride == again.stride)
        Check(again.pixels == dib.pixels, "BMP round trip changed pixel bytes");
    Check(vok::cli::ColourFromDib(again).bgr == shown.bgr, "BMP round trip changed colours");
    if (dib.depth == 1)
        Check(std::equal(dib.colorTable.begin(), dib.colorTable.end(), again.colorTable.begin()),
              "BMP round trip changed the colour table");

    ColourImage png = vok::cli::DecodePng(vok::cli::EncodePng(dib, kName), kName);
    Check(png.width == shown.width && png.height == shown.height && png.bgr == shown.bgr,
          "PNG round trip changed colours");
}

// A BMP read in the other forms the command asks for: a kind that is kept
// as it is ignores them, a converted one shows the same colours in each.
void CheckBmpConversions(const std::vector<uint8_t> &file, const Dib &dib) {
    if (uint64_t(dib.width) * uint64_t(dib.height) > kMaxRoundTripPixels) return;
    const ColourImage shown = vok::cli::ColourFromDib(dib);
    for (const vok::cli::BmpConversion conversion :
         {vok::cli::BmpConversion{24, false}, vok::cli::BmpConversion{1, true}}) {
        const Dib other = vok::cli::DecodeBmp(file, kName, conversion);
        CheckWellFormed(other, "DecodeBmp with a conversion");
        if (other.depth == dib.depth && other.bottomUp == dib.bottomUp) {
            Check(other.pixels == dib.pixels, "DecodeBmp's conversion changed a kept picture");
            continue;
        }
        Check(dib.depth == 32 && dib.bottomUp, "DecodeBmp converted to another form by default");
        Check(other.depth == conversion.depth && other.bottomUp == conversion.bottomUp,
              "DecodeBmp ignored its conversion");
        if (other.depth == 24)
            Check(vok::cli::ColourFromDib(other).bgr == shown.bgr,
                  "DecodeBmp's conversions show different colours");
        else
            Check(other.pixels == vok::cli::DibFromColour(shown, 1, true).pixels,
                  "DecodeBmp's 1-bit conversion differs from the command's");
    }
}

void CheckDecodedColours(const ColourImage &image) {
    CheckColourImage(image, "decoder");
    bool small = uint64_t(image.width) * uint64_t(image.height) <= kMaxRoundTripPixels;
    // Every form the command can load a PNG or JPEG as; only the default one
    // for large pictures.
    for (int32_t depth : {32, 24, 1}) {
        for (bool bottomUp : {true, false}) {
            Dib dib = vok::cli::DibFromColour(image, depth, bottomUp);
            CheckWellFormed(dib, "DibFromColour");
            Check(dib.bottomUp == bottomUp && dib.depth == depth,
                  "DibFromColour ignored its options");
            if (depth != 1)
                Check(vok::cli::ColourFromDib(dib).bgr == image.bgr,
                      "DibFromColour changed colours");
            CheckRoundTrips(dib);
            if (!small) return;
        }
    }
}

// Runs `decode`; true with `out` set when the file was accepted, false when
// it was refused with a message that names the file, as every refusal of the
// command does.
template <typename T, typename Decode>
bool Decoded(T &out, Decode decode) {
    try {
        out = decode();
        return true;
    } catch (const CliError &error) {
        std::string message = error.what();
        Check(message.rfind(kName + ": ", 0) == 0, "refusal without the file name: " + message);
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInputBytes) return -1;
    const std::vector<uint8_t> file(data, data + size);
    const ImageFormat format = vok::cli::SniffImageFormat(file);
    // Pictures too large for the command are still tried: they are refused
    // before anything is allocated.
    uint64_t announced = AnnouncedPixels(file, format);
    if (announced > kMaxDecodedPixels && announced <= vok::cli::kMaxPixelBytes / 4) return -1;

    // The checks run outside the decoders' refusals: a writer or reader that
    // refuses what the command itself produced is a fault.
    switch (format) {
        case ImageFormat::Bmp: {
            Dib dib;
            if (Decoded(dib, [&] { return vok::cli::DecodeBmp(file, kName); })) {
                CheckWellFormed(dib, "DecodeBmp");
                CheckRoundTrips(dib);
                CheckBmpConversions(file, dib);
            }
            break;
        }
        case ImageFormat::Png: {
            ColourImage image;
            if (Decoded(image, [&] { return vok::cli::DecodePng(file, kName); }))
                CheckDecodedColours(image);
            break;
        }
        case ImageFormat::Jpeg: {
            ColourImage image;
            if (Decoded(image, [&] { return vok::cli::DecodeJpeg(file, kName); }))
                CheckDecodedColours(image);
            break;
        }
        case ImageFormat::Unknown:
            Check(size < 2 || !(file[0] == 'B' && file[1] == 'M'), "BM signature not recognised");
            break;
    }
    return 0;
}
