// Writes a small picture as any kind of BMP file the command reads, field by
// field from the file format, for tests that compare each kind with the same
// picture saved as 24 bits.
#pragma once

#include <cstdint>
#include <vector>

namespace vok::test {

// Colours as 0xRRGGBB, the top row first.
struct TestPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> colours;
};

struct BmpKind {
    const char *name;
    uint32_t headerSize;  // 12 (OS/2), 40, 52, 56, 108 or 124
    int32_t depth;
    uint32_t compression;              // 0, 1 (RLE8), 2 (RLE4), 3 (bit masks), 6 (with alpha mask)
    uint32_t red, green, blue, alpha;  // the masks of 16 and 32 bits
    bool bottomUp;
};

// The file of `picture` as `kind`. A palette kind gets a full colour table
// whose used entries sit at its end (so high indices are read), a mask kind
// every channel scaled to its mask's bits, an RLE kind encoded and absolute
// runs closed by end of line and end of bitmap. REQUIRES: a palette kind's
// picture has at most 2^depth colours.
std::vector<uint8_t> WriteBmpKind(const BmpKind &kind, const TestPicture &picture);

// The picture as a plain 24-bit BMP with a 40-byte header.
std::vector<uint8_t> WriteBmp24(const TestPicture &picture, bool bottomUp);

// The headers of `kind` (masks included), `entries` colour table entries
// (entry i is 0x10 * i in every channel, for i below 16) and `pixels` as the
// file's pixel data, for hand-made rows and RLE streams.
std::vector<uint8_t> RawBmp(const BmpKind &kind, int32_t width, int32_t height, uint32_t entries,
                            const std::vector<uint8_t> &pixels);

}  // namespace vok::test
