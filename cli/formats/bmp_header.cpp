/*
 * Validates a BMP file's headers and records where its colour table and pixels lie. ReadBmpHeader
 * checks the signature and that the whole info header is present, then passes it to one of two
 * readers chosen by its size. Those check the fields and return a BmpHeader, which ReadBmpHeader
 * completes with default masks and the bounds of the colour table. The order matters: the readers
 * index the file without testing its length again, and ReadBmpPalette relies on the bounds settled
 * here.
 */
#include "bmp_header.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "cli_error.h"

namespace vok::cli {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kOs2HeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kMasksInHeaderSize = 52;  // the smallest header that holds the masks

// Both readers assemble little-endian values byte by byte, so neither the alignment of p nor the
// host's byte order matters. The caller must know that the bytes exist.
uint16_t ReadU16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// Builds the errors for one file and leaves throwing them to the caller. It holds a reference to
// the name, which must outlive it.
struct Checker {
    const std::string &name;
    CliError Corrupt(const std::string &what) const {
        return FileError(name, "corrupt BMP file: " + what);
    }
    CliError Truncated() const { return FileError(name, "truncated BMP file"); }
};

// Each mask one run of bits within the pixel, no two sharing a bit.
void CheckMasks(const BmpMasks &masks, int32_t depth, const Checker &check) {
    const struct {
        const char *name;
        uint32_t mask;
    } channels[3] = {{"red", masks.red}, {"green", masks.green}, {"blue", masks.blue}};
    // One or two zero masks are accepted, and such a channel reads as 0; only all three being zero
    // is refused.
    if ((masks.red | masks.green | masks.blue) == 0) throw check.Corrupt("bit masks all zero");
    uint32_t seen = 0;
    for (const auto &c : channels) {
        // The depth test also guards the shift, since shifting a 32-bit value by 32 is undefined.
        // At 16 bits, mask 0x00010000 leaves 1 and is refused.
        if (depth < 32 && (c.mask >> depth) != 0)
            throw check.Corrupt(std::string(c.name) + " mask " + Hex(c.mask) + " wider than " +
                                std::to_string(depth) + " bits");
        if (c.mask != 0) {
            // Isolates the lowest set bit. Adding it to 0x7C00 gives 0x8000, which shares no bit
            // with the mask, so the run is unbroken; 0x5C00 gives 0x6000, which still shares
            // 0x4000, so the mask has a gap.
            uint32_t low = c.mask & (~c.mask + 1);
            uint32_t run = c.mask + low;  // carries through the run; zero when it reaches bit 32
            if ((run & c.mask) != 0)
                throw check.Corrupt(std::string(c.name) + " mask " + Hex(c.mask) +
                                    " not one run of bits");
        }
        if ((seen & c.mask) != 0)
            throw check.Corrupt(std::string(c.name) + " mask " + Hex(c.mask) +
                                " overlaps another mask");
        seen |= c.mask;
    }
}

// Width and height are unsigned 16-bit values here, so there is no negative height and bottomUp
// keeps its default of true. paletteEntries stays 0 until ReadBmpHeader works it out from the
// pixel offset.
BmpHeader ReadOs2Header(const std::vector<uint8_t> &file, const Checker &check) {
    const uint8_t *info = &file[kFileHeaderSize];
    BmpHeader header;
    header.os2 = true;
    header.width = ReadU16(info + 4);
    header.height = ReadU16(info + 6);
    header.depth = ReadU16(info + 10);
    if (header.depth != 1 && header.depth != 4 && header.depth != 8 && header.depth != 24)
        throw FileError(check.name, "unsupported BMP depth " + std::to_string(header.depth) +
                                        " (vok reads 1, 4, 8 and 24 bits with an OS/2 header)");
    if (header.width == 0) throw check.Corrupt("width 0");
    if (header.height == 0) throw check.Corrupt("height 0");
    header.paletteStart = kFileHeaderSize + kOs2HeaderSize;
    return header;
}

// REQUIRES: all headerSize bytes are in the file and headerSize is at least 40; ReadBmpHeader
// checks both before calling.
BmpHeader ReadInfoHeader(const std::vector<uint8_t> &file, uint32_t headerSize,
                         const Checker &check) {
    const uint8_t *info = &file[kFileHeaderSize];
    BmpHeader header;
    header.width = int32_t(ReadU32(info + 4));
    const int32_t rawHeight = int32_t(ReadU32(info + 8));
    header.depth = ReadU16(info + 14);
    header.compression = ReadU32(info + 16);
    const int32_t d = header.depth;
    if (d != 1 && d != 4 && d != 8 && d != 16 && d != 24 && d != 32)
        throw FileError(check.name, "unsupported BMP depth " + std::to_string(d) +
                                        " (vok reads 1, 4, 8, 16, 24 and 32 bits)");
    switch (header.compression) {
        case kBmpRgb:
            break;
        case kBmpRle8:
        case kBmpRle4:
            // Each run-length compression goes with exactly one depth, 8 bits for RLE8 and 4 for
            // RLE4.
            if (d != (header.compression == kBmpRle8 ? 8 : 4))
                throw check.Corrupt(std::string(header.compression == kBmpRle8 ? "RLE8" : "RLE4") +
                                    " compression with " + std::to_string(d) + " bits");
            break;
        case kBmpBitfields:
        case kBmpAlphaBitfields:
            if (d != 16 && d != 32)
                throw check.Corrupt("bit masks with " + std::to_string(d) + " bits");
            break;
        case kBmpJpeg:
            throw FileError(check.name, "unsupported BMP compression 4 (JPEG)");
        case kBmpPng:
            throw FileError(check.name, "unsupported BMP compression 5 (PNG)");
        default:
            throw FileError(check.name,
                            "unsupported BMP compression " + std::to_string(header.compression));
    }
    // The field was read as signed, so a stored width of 2^31 or more shows up as negative and is
    // refused here too.
    if (header.width <= 0) throw check.Corrupt("width " + std::to_string(header.width));
    // The smallest 32-bit value is refused because its negation below would overflow.
    if (rawHeight == 0 || rawHeight == std::numeric_limits<int32_t>::min())
        throw check.Corrupt("height " + std::to_string(rawHeight));
    // A negative height marks rows stored from the top: -480 becomes height 480 with bottomUp
    // false.
    header.height = rawHeight < 0 ? -rawHeight : rawHeight;
    header.bottomUp = rawHeight > 0;

    // The masks follow a 40-byte header; larger headers hold them.
    header.paletteStart = kFileHeaderSize + headerSize;
    if (header.compression == kBmpBitfields || header.compression == kBmpAlphaBitfields) {
        const uint8_t *masks = info + kInfoHeaderSize;
        if (headerSize == kInfoHeaderSize) {
            // The fourth mask, alpha, is not read but its bytes still count. Moving paletteStart
            // past the masks, from 54 to 66 or 70, lets ReadBmpHeader refuse a pixel offset that
            // falls among them.
            const size_t maskBytes = header.compression == kBmpAlphaBitfields ? 16 : 12;
            if (file.size() < header.paletteStart + maskBytes) throw check.Truncated();
            masks = &file[header.paletteStart];
            header.paletteStart += maskBytes;
        } else if (headerSize < kMasksInHeaderSize) {
            throw check.Corrupt("header size " + std::to_string(headerSize));
        }
        header.masks = {ReadU32(masks), ReadU32(masks + 4), ReadU32(masks + 8)};
        CheckMasks(header.masks, d, check);
    }
    const uint32_t coloursUsed = ReadU32(info + 32);
    if (d <= 8) {
        // Zero stands for a full table, such as 16 entries at 4 bits. A count above 2^depth passes
        // here as long as it is at most 256; ReadBmpHeader trims it after measuring the table.
        const uint32_t entries = coloursUsed == 0 ? uint32_t{1} << d : coloursUsed;
        if (entries > 256)
            throw check.Corrupt("colour table of " + std::to_string(entries) + " entries");
        header.paletteEntries = entries;
    }
    return header;
}

}  // namespace

// Depths of 4 and 8 bits give false even when uncompressed, as do 32-bit pixels whose masks put
// the channels elsewhere.
bool BmpHeader::KeepsExactForm() const {
    if (os2) return false;
    if (compression == kBmpRgb) return depth == 1 || depth == 24 || depth == 32;
    const bool plainMasks =
        masks.red == 0x00FF0000u && masks.green == 0x0000FF00u && masks.blue == 0x000000FFu;
    return (compression == kBmpBitfields || compression == kBmpAlphaBitfields) && depth == 32 &&
           plainMasks;
}

BmpHeader ReadBmpHeader(const std::vector<uint8_t> &file, const std::string &name) {
    const Checker check{name};
    // The four extra bytes are the info header's size field, which is read before the header's
    // length is known.
    if (file.size() < kFileHeaderSize + 4) throw check.Truncated();
    if (file[0] != 'B' || file[1] != 'M') throw check.Corrupt("no BM signature");
    const uint32_t pixelOffset = ReadU32(&file[10]);
    const uint32_t headerSize = ReadU32(&file[14]);
    if (headerSize != kOs2HeaderSize && headerSize < kInfoHeaderSize)
        throw check.Corrupt("header size " + std::to_string(headerSize));
    // The test above guarantees at least 18 bytes, so this subtraction cannot wrap.
    if (file.size() - kFileHeaderSize < headerSize) throw check.Truncated();

    BmpHeader header = headerSize == kOs2HeaderSize ? ReadOs2Header(file, check)
                                                    : ReadInfoHeader(file, headerSize, check);
    // Uncompressed files carry no masks, so the fixed layouts are filled in: five bits per channel
    // at 16 bits, eight at 32. The pixel reader can then treat both compressions alike.
    if (!header.os2 && header.compression == kBmpRgb) {
        if (header.depth == 16) header.masks = {0x7C00u, 0x03E0u, 0x001Fu};
        if (header.depth == 32) header.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    }

    size_t tableEnd = header.paletteStart;
    if (header.depth <= 8) {
        const size_t entryBytes = header.os2 ? 3 : 4;
        uint32_t stored = header.paletteEntries;
        if (header.os2) {
            // OS/2 files store 2^depth entries, or as many as fit before the pixels.
            stored = uint32_t{1} << header.depth;
            // With the table at 26 and the pixels at 50, a 4-bit file has room for (50 - 26) / 3 =
            // 8 entries instead of 16. If the pixels start before the table, the count stays full
            // and the overlap check below refuses the file.
            if (pixelOffset >= tableEnd && (pixelOffset - tableEnd) / entryBytes < stored)
                stored = uint32_t((pixelOffset - tableEnd) / entryBytes);
            if (stored == 0) throw check.Corrupt("colour table overlaps the pixels");
        }
        tableEnd += size_t(stored) * entryBytes;
        if (tableEnd > pixelOffset) throw check.Corrupt("colour table overlaps the pixels");
        if (tableEnd > file.size()) throw check.Truncated();
        // Trimmed only after the stored size was checked: a 4-bit file with 200 entries must have
        // room for 800 bytes, but its pixels can address 16. A shorter table keeps its own count.
        header.paletteEntries = std::min(stored, uint32_t{1} << header.depth);
    }
    // Above 8 bits there is no colour table to check, so this is what keeps the pixels from
    // starting inside the headers or the masks.
    if (pixelOffset < tableEnd)
        throw check.Corrupt("pixel offset " + std::to_string(pixelOffset) + " inside the header");
    // An offset equal to the file's size passes; ReadBmpColours then finds no complete row and
    // reports truncation.
    if (pixelOffset > file.size()) throw check.Truncated();
    header.pixelOffset = pixelOffset;
    return header;
}

// Does no bounds checks of its own, as ReadBmpHeader has placed the table inside the file. Above 8
// bits paletteEntries is 0 and the result is empty. The fourth byte of a 4-byte entry is skipped.
std::vector<BmpColour> ReadBmpPalette(const std::vector<uint8_t> &file, const BmpHeader &header) {
    const size_t entryBytes = header.os2 ? 3 : 4;
    std::vector<BmpColour> palette(header.paletteEntries);
    for (size_t i = 0; i < palette.size(); ++i) {
        const uint8_t *entry = &file[header.paletteStart + i * entryBytes];
        palette[i] = {entry[0], entry[1], entry[2]};
    }
    return palette;
}

}  // namespace vok::cli
