#include "bmp_io.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "cli_error.h"

namespace vok::cli {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitfields = 3;
constexpr int32_t kPixelsPerMetre = 2835;  // 72 dots per inch

uint16_t ReadU16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
int32_t ReadI32(const uint8_t *p) { return int32_t(ReadU32(p)); }

void PutU16(std::vector<uint8_t> &out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The bit masks of the only bit-field layout accepted: 32-bit blue, green, red.
bool StandardMasks(const uint8_t *masks) {
    return ReadU32(masks) == 0x00FF0000u && ReadU32(masks + 4) == 0x0000FF00u &&
           ReadU32(masks + 8) == 0x000000FFu;
}

}  // namespace

Dib DecodeBmp(const std::vector<uint8_t> &file, const std::string &name) {
    auto corrupt = [&](const std::string &what) {
        return FileError(name, "corrupt BMP file: " + what);
    };
    auto truncated = [&]() { return FileError(name, "truncated BMP file"); };

    if (file.size() < kFileHeaderSize + 4) throw truncated();
    if (file[0] != 'B' || file[1] != 'M') throw corrupt("no BM signature");
    const uint32_t pixelOffset = ReadU32(&file[10]);
    const uint32_t headerSize = ReadU32(&file[14]);
    if (headerSize == 12) throw FileError(name, "unsupported BMP format (OS/2 header)");
    if (headerSize < kInfoHeaderSize) throw corrupt("header size " + std::to_string(headerSize));
    if (file.size() - kFileHeaderSize < headerSize) throw truncated();

    const uint8_t *info = &file[kFileHeaderSize];
    const int32_t width = ReadI32(info + 4);
    const int32_t rawHeight = ReadI32(info + 8);
    const uint16_t depth = ReadU16(info + 14);
    const uint32_t compression = ReadU32(info + 16);
    const uint32_t coloursUsed = ReadU32(info + 32);

    if (depth != 1 && depth != 24 && depth != 32)
        throw FileError(name, "unsupported BMP depth " + std::to_string(depth) +
                                  " (vok reads 1, 24 and 32 bits)");
    if (width <= 0) throw corrupt("width " + std::to_string(width));
    if (rawHeight == 0 || rawHeight == std::numeric_limits<int32_t>::min())
        throw corrupt("height " + std::to_string(rawHeight));

    // Where the colour table or the bit masks may lie: right after the header.
    size_t tableStart = kFileHeaderSize + headerSize;
    if (compression == kCompressionBitfields && depth == 32) {
        const uint8_t *masks = info + kInfoHeaderSize;
        if (headerSize == kInfoHeaderSize) {
            if (file.size() < tableStart + 12) throw truncated();
            masks = &file[tableStart];
            tableStart += 12;
        } else if (headerSize < kInfoHeaderSize + 12) {
            throw corrupt("header size " + std::to_string(headerSize));
        }
        if (!StandardMasks(masks)) throw FileError(name, "unsupported BMP bit masks");
    } else if (compression != kCompressionNone) {
        throw FileError(name, "unsupported BMP compression " + std::to_string(compression));
    }

    const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    auto geometry = ComputeDibGeometry(width, height, depth);
    if (!geometry)
        throw FileError(name, "BMP picture too large (" + std::to_string(width) + " x " +
                                  std::to_string(height) + ")");

    Dib dib;
    dib.width = width;
    dib.height = height;
    dib.depth = depth;
    dib.bottomUp = rawHeight > 0;
    dib.stride = geometry->stride;

    if (depth == 1) {
        uint32_t entries = coloursUsed == 0 ? 2 : coloursUsed;
        if (entries > 256) throw corrupt("colour table of " + std::to_string(entries) + " entries");
        size_t tableEnd = tableStart + size_t(entries) * 4;
        if (tableEnd > pixelOffset) throw corrupt("colour table overlaps the pixels");
        if (tableEnd > file.size()) throw truncated();
        std::memcpy(dib.colorTable.data(), &file[tableStart], std::min<size_t>(entries, 2) * 4);
    }

    if (pixelOffset < tableStart)
        throw corrupt("pixel offset " + std::to_string(pixelOffset) + " inside the header");
    if (pixelOffset > file.size() || file.size() - pixelOffset < geometry->pixelBytes)
        throw truncated();
    dib.pixels.assign(file.begin() + pixelOffset,
                      file.begin() + pixelOffset + geometry->pixelBytes);
    return dib;
}

std::vector<uint8_t> EncodeBmp(const Dib &dib) {
    const DibGeometry geometry = ComputeDibGeometry(dib.width, dib.height, dib.depth).value();
    const uint32_t tableBytes = dib.depth == 1 ? 8 : 0;
    const uint32_t pixelOffset = uint32_t(kFileHeaderSize) + kInfoHeaderSize + tableBytes;
    const size_t fileSize = pixelOffset + geometry.pixelBytes;

    std::vector<uint8_t> out;
    out.reserve(fileSize);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, uint32_t(fileSize));
    PutU32(out, 0);
    PutU32(out, pixelOffset);

    PutU32(out, kInfoHeaderSize);
    PutU32(out, uint32_t(dib.width));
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

    // Rows keep their bytes, padding included; a picture whose stride differs
    // from the file's aligned stride is cut or zero-extended to it.
    const size_t copied = std::min<size_t>(size_t(dib.stride), size_t(geometry.stride));
    for (int32_t r = 0; r < dib.height; ++r) {
        const uint8_t *row = dib.Row(r);
        out.insert(out.end(), row, row + copied);
        out.insert(out.end(), size_t(geometry.stride) - copied, 0);
    }
    return out;
}

}  // namespace vok::cli
