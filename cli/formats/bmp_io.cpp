/*
 * Turns BMP bytes into a Dib and back. Decoding parses the header first and then takes one of two
 * paths: a file in a form that a Dib can hold has its pixel rows copied untouched, while other
 * files are decoded to a top-down ColourImage that DibFromColour converts. Encoding has a single
 * implementation, WriteBmp, which passes the headers and then the rows to a sink; EncodeBmp only
 * gathers those pieces in a vector.
 */
#include "bmp_io.h"

#include <algorithm>
#include <cstring>

#include "bmp_colours.h"
#include "bmp_header.h"
#include "cli_error.h"

namespace vok::cli {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr int32_t kPixelsPerMetre = 2835;  // 72 dots per inch

// BMP fields are little-endian, so shifting the low byte out first gives the right order on any
// machine: 40 becomes 28 00.
void PutU16(std::vector<uint8_t> &out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

Dib DecodeBmp(const std::vector<uint8_t> &file, const std::string &name,
              const BmpConversion &conversion) {
    const BmpHeader header = ReadBmpHeader(file, name);
    auto tooLarge = [&]() {
        return FileError(name, "BMP picture too large (" + std::to_string(header.width) + " x " +
                                   std::to_string(header.height) + ")");
    };

    if (!header.KeepsExactForm()) {
        // The colours are decoded at 3 bytes a pixel before the conversion.
        if (!ComputeDibGeometry(header.width, header.height, 32) ||
            !ComputeDibGeometry(header.width, header.height, conversion.depth))
            throw tooLarge();
        const std::vector<BmpColour> palette = ReadBmpPalette(file, header);
        const bool rle = header.compression == kBmpRle8 || header.compression == kBmpRle4;
        const ColourImage colours = rle ? DecodeBmpRle(file, header, palette, name)
                                        : ReadBmpColours(file, header, palette, name);
        return DibFromColour(colours, conversion.depth, conversion.bottomUp);
    }

    auto geometry = ComputeDibGeometry(header.width, header.height, header.depth);
    if (!geometry) throw tooLarge();
    Dib dib;
    dib.width = header.width;
    dib.height = header.height;
    dib.depth = header.depth;
    dib.bottomUp = header.bottomUp;
    dib.stride = geometry->stride;
    // Each entry takes 4 bytes. If the file lists one colour, the second keeps the Dib's default
    // white; entries past the second are ignored.
    if (header.depth == 1)
        std::memcpy(dib.colorTable.data(), &file[header.paletteStart],
                    std::min<size_t>(header.paletteEntries, 2) * 4);
    // Comparing what is left of the file avoids a sum that could overflow, but it needs
    // pixelOffset to be at most file.size(), or the unsigned difference would wrap.
    if (file.size() - header.pixelOffset < geometry->pixelBytes)
        throw FileError(name, "truncated BMP file");
    dib.pixels.assign(file.begin() + long(header.pixelOffset),
                      file.begin() + long(header.pixelOffset + geometry->pixelBytes));
    return dib;
}

Dib DecodeBmp(const std::vector<uint8_t> &file, const std::string &name) {
    return DecodeBmp(file, name, BmpConversion{});
}

std::vector<uint8_t> EncodeBmp(const Dib &dib) {
    std::vector<uint8_t> out;
    WriteBmp(dib, [&](const uint8_t *bytes, size_t count) {
        out.insert(out.end(), bytes, bytes + count);
    });
    return out;
}

void WriteBmp(const Dib &dib, const std::function<void(const uint8_t *, size_t)> &sink) {
    // For a geometry that ComputeDibGeometry rejects, value() throws std::bad_optional_access
    // before the sink has received anything.
    const DibGeometry geometry = ComputeDibGeometry(dib.width, dib.height, dib.depth).value();
    const uint32_t tableBytes = dib.depth == 1 ? 8 : 0;
    // Pixels start at 14 + 40 + 8 = 62 for 1 bit and at 54 otherwise. As pixelBytes is at most
    // 2^30, the file size fits its 32-bit field.
    const uint32_t pixelOffset = uint32_t(kFileHeaderSize) + kInfoHeaderSize + tableBytes;
    const size_t fileSize = pixelOffset + geometry.pixelBytes;

    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutU32(out, uint32_t(fileSize));
    PutU32(out, 0);
    PutU32(out, pixelOffset);

    PutU32(out, kInfoHeaderSize);
    PutU32(out, uint32_t(dib.width));
    // The sign of the height carries the row order: a top-down picture 2 rows high stores -2, the
    // bytes FE FF FF FF. The rows can therefore be written below in storage order without being
    // flipped.
    PutU32(out, uint32_t(dib.bottomUp ? dib.height : -dib.height));
    PutU16(out, 1);
    PutU16(out, uint16_t(dib.depth));
    PutU32(out, kCompressionNone);
    PutU32(out, uint32_t(geometry.pixelBytes));
    PutU32(out, uint32_t(kPixelsPerMetre));
    PutU32(out, uint32_t(kPixelsPerMetre));
    PutU32(out, dib.depth == 1 ? 2 : 0);
    PutU32(out, 0);
    if (dib.depth == 1) out.insert(out.end(), dib.colorTable.begin(), dib.colorTable.end());
    sink(out.data(), out.size());

    // Rows keep their bytes, padding included; a picture whose stride differs
    // from the file's aligned stride is cut or zero-extended to it.
    const size_t copied = std::min<size_t>(size_t(dib.stride), size_t(geometry.stride));
    // For example, 3 pixels at 24 bits need a file stride of 12; a Dib with a stride of 9 sends 9
    // bytes and then 3 zeros for each row.
    const std::vector<uint8_t> zeros(size_t(geometry.stride) - copied, 0);
    for (int32_t r = 0; r < dib.height; ++r) {
        sink(dib.Row(r), copied);
        if (!zeros.empty()) sink(zeros.data(), zeros.size());
    }
}

}  // namespace vok::cli
