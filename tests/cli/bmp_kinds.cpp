/*
 * Builds BMP files in memory by appending to one byte vector in file order: headers, masks, colour
 * table, pixel data. Headers leaves zeros where the file size, pixel offset and image size belong,
 * and Finish fills them in, so Finish has to run after the last byte is appended. The pixel offset
 * is the vector's length taken between the colour table and the first pixel byte. WriteBmpKind
 * derives palette and rows from a picture, while RawBmp puts the caller's pixel bytes in
 * unchanged.
 */
#include "bmp_kinds.h"

#include <algorithm>

namespace vok::test {

namespace {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes &out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutU32(Bytes &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
// Overwrites four existing bytes; the vector must already reach at + 3.
void SetU32(Bytes &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

uint32_t Stride(int32_t width, int32_t depth) {
    return (uint32_t(width) * uint32_t(depth) + 31) / 32 * 4;
}

// An 8-bit channel scaled to the bits of `mask`, rounded, and put in place.
uint32_t Scaled(uint32_t channel, uint32_t mask) {
    // Without this return the loop below would look for a set bit in an empty mask and never find
    // one.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const uint64_t max = mask >> shift;
    // Adding 127, about half of 255, rounds to nearest. Channel 128 with mask 0x07E0 has shift 5
    // and max 63: (8064 + 127) / 255 = 32, placed as 0x0400. The mask's bits must be adjacent, and
    // the 64-bit max keeps the product from overflowing with wide masks.
    return uint32_t((channel * max + 127) / 255) << shift;
}

// The file header and a 12- or 40-and-more-byte info header; the sizes and
// offset are set by Finish.
Bytes Headers(const BmpKind &kind, int32_t width, int32_t height, uint32_t entries) {
    Bytes b = {'B', 'M'};
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, kind.headerSize);
    // This layout has 16-bit sizes and no fields for compression, masks or colour count, so those
    // parts of the kind do not reach the file.
    if (kind.headerSize == 12) {
        PutU16(b, uint32_t(width));
        PutU16(b, uint32_t(height));
        PutU16(b, 1);
        PutU16(b, uint32_t(kind.depth));
        return b;
    }
    PutU32(b, uint32_t(width));
    // A negative height marks top-down rows; callers pass the height itself as positive.
    PutU32(b, uint32_t(kind.bottomUp ? height : -height));
    PutU16(b, 1);
    PutU16(b, uint32_t(kind.depth));
    PutU32(b, kind.compression);
    PutU32(b, 0);
    PutU32(b, 2835);
    PutU32(b, 2835);
    PutU32(b, entries);
    PutU32(b, 0);
    const bool masks = kind.compression == 3 || kind.compression == 6;
    // Headers above 40 bytes hold the masks inside themselves. 52 bytes leave room for red, green
    // and blue, 56 also for alpha, and the colour space field needs at least 60. Bytes not set
    // here stay zero.
    if (kind.headerSize > 40) {
        Bytes extra(kind.headerSize - 40, 0);
        if (masks && extra.size() >= 12) {
            SetU32(extra, 0, kind.red);
            SetU32(extra, 4, kind.green);
            SetU32(extra, 8, kind.blue);
            if (extra.size() >= 16) SetU32(extra, 12, kind.alpha);
        }
        if (extra.size() >= 20) SetU32(extra, 16, 0x73524742);  // 'sRGB'
        b.insert(b.end(), extra.begin(), extra.end());
    } else if (masks) {
        // After a 40-byte header the masks are separate data in front of the colour table, so they
        // push the pixel offset back by 12 or 16 bytes.
        PutU32(b, kind.red);
        PutU32(b, kind.green);
        PutU32(b, kind.blue);
        if (kind.compression == 6) PutU32(b, kind.alpha);
    }
    return b;
}

void Finish(Bytes &file, size_t pixelOffset) {
    SetU32(file, 2, uint32_t(file.size()));
    SetU32(file, 10, uint32_t(pixelOffset));
    // Offset 34 is the image size only in the longer headers. Behind a 12-byte header it falls in
    // the colour table or the pixels, which this write would damage.
    if (file.size() >= 54 && file[14] != 12) SetU32(file, 34, uint32_t(file.size() - pixelOffset));
}

// One row of indices as RLE8 or RLE4: runs of three or more equal indices
// encoded, the rest in absolute runs (or encoded runs when shorter than 3).
void EncodeRleRow(Bytes &out, const std::vector<uint8_t> &row, bool rle8) {
    size_t x = 0;
    // Length of the run starting at `at`, from 1 to 255 because the count is stored in one byte. A
    // longer run is continued by the next pass of the main loop.
    auto repeat = [&](size_t at) {
        size_t n = 1;
        while (at + n < row.size() && row[at + n] == row[at] && n < 255) ++n;
        return n;
    };
    while (x < row.size()) {
        size_t n = repeat(x);
        if (n >= 3) {
            out.push_back(uint8_t(n));
            // An RLE4 run alternates between the two halves of its byte, so both get the same
            // index: 5 becomes 0x55.
            out.push_back(rle8 ? row[x] : uint8_t(row[x] << 4 | row[x]));
            x += n;
            continue;
        }
        // Collects indices until a run of three starts. The run at x is shorter than that, so
        // literal is at least 1 and the outer loop always advances.
        size_t literal = 0;
        while (x + literal < row.size() && repeat(x + literal) < 3 && literal < 255) ++literal;
        // After a zero byte the values 0, 1 and 2 mean end of line, end of bitmap and move, so an
        // absolute run cannot be this short.
        if (literal < 3) {
            for (size_t i = 0; i < literal; ++i) {
                out.push_back(1);
                out.push_back(rle8 ? row[x + i] : uint8_t(row[x + i] << 4));
            }
        } else {
            out.push_back(0);
            out.push_back(uint8_t(literal));
            size_t start = out.size();
            for (size_t i = 0; i < literal; ++i) {
                // RLE4 puts the even positions in the high half of a new byte and the odd ones in
                // the low half: 1, 2, 3 become 0x12, 0x30.
                if (rle8)
                    out.push_back(row[x + i]);
                else if (i % 2 == 0)
                    out.push_back(uint8_t(row[x + i] << 4));
                else
                    out.back() |= row[x + i];
            }
            // An absolute run takes an even number of bytes, counted from its own start: three
            // RLE8 indices are followed by one zero.
            if ((out.size() - start) % 2) out.push_back(0);
        }
        x += literal;
    }
}

}  // namespace

std::vector<uint8_t> WriteBmpKind(const BmpKind &kind, const TestPicture &picture) {
    const int32_t w = picture.width, h = picture.height;
    const bool os2 = kind.headerSize == 12;
    // An OS/2 file cannot state a top-down order, so its rows are stored bottom-up whatever the
    // kind says.
    const bool bottomUp = os2 || kind.bottomUp;
    auto colourAt = [&](int32_t storedRow, int32_t x) {
        int32_t y = bottomUp ? h - 1 - storedRow : storedRow;
        return picture.colours[size_t(y) * size_t(w) + size_t(x)];
    };

    std::vector<uint32_t> palette;
    if (kind.depth <= 8) {
        std::vector<uint32_t> used;
        for (uint32_t c : picture.colours)
            if (std::find(used.begin(), used.end(), c) == used.end()) used.push_back(c);
        const size_t size = size_t(1) << kind.depth;
        // Fillers push the used colours to the end. Nine colours at 4 bits give 7 fillers and
        // indices 7 to 15.
        for (size_t i = 0; i + used.size() < size; ++i) palette.push_back(0x010203u * uint32_t(i));
        palette.insert(palette.end(), used.begin(), used.end());
    }
    Bytes file = Headers(kind, w, h, uint32_t(palette.size()));
    for (uint32_t c : palette) {
        file.push_back(uint8_t(c));
        file.push_back(uint8_t(c >> 8));
        file.push_back(uint8_t(c >> 16));
        if (!os2) file.push_back(0);
    }
    const size_t pixelOffset = file.size();
    // The first match wins. If a filler equals a picture colour the lower index is written, which
    // still reads back as the same colour.
    auto indexOf = [&](uint32_t c) {
        return uint8_t(std::find(palette.begin(), palette.end(), c) - palette.begin());
    };

    if (kind.compression == 1 || kind.compression == 2) {
        for (int32_t r = 0; r < h; ++r) {
            std::vector<uint8_t> row;
            for (int32_t x = 0; x < w; ++x) row.push_back(indexOf(colourAt(r, x)));
            EncodeRleRow(file, row, kind.compression == 1);
            file.push_back(0);
            // Code 0 0 ends a row and 0 1 ends the bitmap, so the last row gets only the second.
            file.push_back(r + 1 < h ? 0 : 1);
        }
        Finish(file, pixelOffset);
        return file;
    }

    // Masks for files that carry none: 8 bits a channel for 32-bit pixels, 5 bits a channel for
    // 16-bit ones.
    uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF;
    if (kind.compression == 3 || kind.compression == 6) {
        red = kind.red;
        green = kind.green;
        blue = kind.blue;
    } else if (kind.depth == 16) {
        red = 0x7C00;
        green = 0x03E0;
        blue = 0x001F;
    }
    const uint32_t stride = Stride(w, kind.depth);
    for (int32_t r = 0; r < h; ++r) {
        Bytes row(stride, 0);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = colourAt(r, x);
            if (kind.depth <= 8) {
                const size_t bit = size_t(x) * size_t(kind.depth);
                // The leftmost pixel takes the highest bits. At 4 bits, x = 1 gives bit 4, byte 0,
                // shift 0; at 1 bit, x = 9 gives byte 1, shift 6.
                row[bit / 8] |= uint8_t(indexOf(c) << (8 - kind.depth - bit % 8));
            } else if (kind.depth == 24) {
                row[size_t(x) * 3] = uint8_t(c);
                row[size_t(x) * 3 + 1] = uint8_t(c >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(c >> 16);
            } else {
                // The alpha mask is added whole, so every pixel has full alpha.
                uint32_t v = Scaled(c >> 16 & 0xFF, red) | Scaled(c >> 8 & 0xFF, green) |
                             Scaled(c & 0xFF, blue) | kind.alpha;
                for (int i = 0; i < kind.depth / 8; ++i)
                    row[size_t(x) * size_t(kind.depth / 8) + size_t(i)] = uint8_t(v >> (8 * i));
            }
        }
        file.insert(file.end(), row.begin(), row.end());
    }
    Finish(file, pixelOffset);
    return file;
}

std::vector<uint8_t> WriteBmp24(const TestPicture &picture, bool bottomUp) {
    return WriteBmpKind({"24-bit", 40, 24, 0, 0, 0, 0, 0, bottomUp}, picture);
}

std::vector<uint8_t> RawBmp(const BmpKind &kind, int32_t width, int32_t height, uint32_t entries,
                            const std::vector<uint8_t> &pixels) {
    // The pixels are not measured against width and height, so a caller can store rows or streams
    // that do not match the headers.
    Bytes file = Headers(kind, width, height, entries);
    for (uint32_t i = 0; i < entries; ++i) {
        for (int c = 0; c < 3; ++c) file.push_back(uint8_t(0x10 * i));
        if (kind.headerSize != 12) file.push_back(0);
    }
    const size_t pixelOffset = file.size();
    file.insert(file.end(), pixels.begin(), pixels.end());
    Finish(file, pixelOffset);
    return file;
}

}  // namespace vok::test
