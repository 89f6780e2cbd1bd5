/*
 * Finds a picture's width and height in its header bytes without decoding it. ReadDeclaredSize
 * chooses a parser by the leading signature; the PNG and BMP parsers read fixed offsets, while the
 * JPEG one walks from segment to segment until it meets a frame header. The parsers rely on the
 * signature having been matched and compare offsets with the file size before reading. Zero or
 * huge sizes are returned as they stand, so the caller has to judge them.
 */
#include "declared_size.h"

#include <cstdlib>
#include <cstring>

namespace vok::cli {

namespace {

// PNG and JPEG store the high byte first and BMP the low byte first: 640 is 02 80 for Big16 and 80
// 02 for Little16.
uint32_t Big16(const uint8_t *p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Big32(const uint8_t *p) { return Big16(p) << 16 | Big16(p + 2); }
uint32_t Little16(const uint8_t *p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t Little32(const uint8_t *p) { return Little16(p + 2) << 16 | Little16(p); }

std::optional<DeclaredSize> PngSize(const std::vector<uint8_t> &file) {
    // Signature (8), chunk length (4), "IHDR", width, height.
    if (file.size() < 24 || std::memcmp(file.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    return DeclaredSize{Big32(file.data() + 16), Big32(file.data() + 20)};
}

// Frame headers are SOF0 to SOF15 but for DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameHeader(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<DeclaredSize> JpegSize(const std::vector<uint8_t> &file) {
    size_t at = 2;  // after SOI
    while (at + 4 <= file.size()) {
        if (file[at] != 0xFF) return std::nullopt;
        const uint8_t marker = file[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;  // markers without a length
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before the scan
        const size_t length = Big16(file.data() + at + 2);
        if (IsFrameHeader(marker)) {
            // Length (2), precision (1), height (2), width (2).
            if (length < 7 || at + 9 > file.size()) return std::nullopt;
            // The frame header puts the height before the width, hence the later offset comes
            // first here.
            return DeclaredSize{Big16(file.data() + at + 7), Big16(file.data() + at + 5)};
        }
        if (length < 2) return std::nullopt;
        // The length counts its own two bytes but not the two of the marker: a segment at 2 with
        // length 16 is followed by one at 20.
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<DeclaredSize> BmpSize(const std::vector<uint8_t> &file) {
    if (file.size() < 18) return std::nullopt;
    const uint32_t headerSize = Little32(file.data() + 14);
    if (headerSize == 12 && file.size() >= 26)  // OS/2 core header: 16-bit sizes
        return DeclaredSize{Little16(file.data() + 18), Little16(file.data() + 20)};
    if (headerSize < 16 || file.size() < 26) return std::nullopt;
    // The fields are signed, since a negative height means top-down rows. Widening to 64 bits
    // before taking the absolute value matters for -2147483648, whose positive counterpart does
    // not fit in 32 bits.
    const int32_t width = int32_t(Little32(file.data() + 18));
    const int32_t height = int32_t(Little32(file.data() + 22));
    return DeclaredSize{std::llabs(int64_t(width)), std::llabs(int64_t(height))};
}

}  // namespace

std::optional<DeclaredSize> ReadDeclaredSize(const std::vector<uint8_t> &file) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() >= 8 && std::memcmp(file.data(), kPng, 8) == 0) return PngSize(file);
    // The third byte already belongs to the next marker, which is why JpegSize starts at offset 2.
    if (file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF)
        return JpegSize(file);
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return BmpSize(file);
    return std::nullopt;
}

}  // namespace vok::cli
